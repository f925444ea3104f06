// window.__kestrimoIpc.invoke(command, args) -> Promise, in the top document
// of a webview with the command bridge: resolves with the command's JSON
// value or rejects with its message string.
//
// Runs at document start in the page's world, top frame only, before any
// page script. The shell's web-process extension has just put the native
// function __kestrimoBridgePost on this window, and only here (never in a
// sub-frame or another webview); this script takes it and deletes it, so
// page code only ever sees the frozen __kestrimoIpc. A same-origin frame
// reaches its parent's __kestrimoIpc as the web allows; a cross-origin one
// cannot.
(() => {
  "use strict";
  if (window.__kestrimoIpc) return;
  const post = window.__kestrimoBridgePost;
  delete window.__kestrimoBridgePost;
  const unavailable = "the command bridge is not available";

  const parsed = (resolve, reject) => (json) => {
    let value;
    try {
      value = JSON.parse(json);
    } catch {
      reject("the command answered with text that is not JSON");
      return;
    }
    resolve(value);
  };

  const invoke = (command, args = {}) =>
    new Promise((resolve, reject) => {
      if (typeof command !== "string" || command.includes("\n")) {
        reject("the command name must be a string");
        return;
      }
      if (args === null || typeof args !== "object" || Array.isArray(args)) {
        reject("the arguments of a command must be one object");
        return;
      }
      if (typeof post !== "function") {
        reject(unavailable);
        return;
      }
      post(`${command}\n${JSON.stringify(args)}`, parsed(resolve, reject), reject);
    });

  Object.defineProperty(window, "__kestrimoIpc", { value: Object.freeze({ invoke }) });
})();
