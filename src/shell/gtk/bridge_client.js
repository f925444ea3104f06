// window.__kestrimoIpc.invoke(command, args) -> Promise, in the top document
// of a webview with the command bridge: resolves with the command's JSON
// value or rejects with its message string. Talks to the shell's host
// script through DOM events on the document (bridge_host.js describes them).
(() => {
  "use strict";
  if (window.__kestrimoIpc) return;
  const pending = new Map();
  let lastId = 0;

  document.addEventListener("kestrimo-ipc-response", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    const id = detail.slice(0, space);
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const text = detail.slice(space + 2);
    if (detail[space + 1] !== "1") {
      call.reject(text);
      return;
    }
    let value;
    try {
      value = JSON.parse(text);
    } catch {
      call.reject("the command answered with text that is not JSON");
      return;
    }
    call.resolve(value);
  });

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
      const id = String(++lastId);
      const detail = `${id} ${command}\n${JSON.stringify(args)}`;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent("kestrimo-ipc-request", { detail }));
    });

  Object.defineProperty(window, "__kestrimoIpc", { value: Object.freeze({ invoke }) });
})();
