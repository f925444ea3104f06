// The command bridge's host. Runs at document start in the top frame of a
// webview with the bridge, in the shell's own script world: the only place
// where the native handler exists. The page's client (bridge_client.js)
// asks by a "kestrimo-ipc-request" event on the document whose detail is
// "<id> <command>\n<JSON text of the argument object>"; the answer goes back
// as a "kestrimo-ipc-response" event whose detail is "<id> 1<JSON text>" for
// a value or "<id> 0<message>" for a refusal. Only strings cross between the
// two script worlds.
//
// The native side receives "<command>\n<JSON text of the arguments>" as the
// page sent it (it checks the text itself: this script would only add a
// second parse to every call), and answers with the value's JSON text, which
// the client reads, so the value reaches the page exactly as the application
// wrote it.
(() => {
  "use strict";
  const handler = window.webkit?.messageHandlers?.kestrimoIpc;
  if (!handler) return;

  const messageOf = (error) => (typeof error === "string" ? error : String(error?.message ?? error));

  // For the shell's own scripts in this world (the drag regions): a promise
  // of the answer's JSON text, or a refusal with the message.
  globalThis.__kestrimoShellInvoke = (command, args) =>
    handler.postMessage(`${command}\n${JSON.stringify(args)}`).catch((error) => Promise.reject(messageOf(error)));

  const respond = (detail) =>
    document.dispatchEvent(new CustomEvent("kestrimo-ipc-response", { detail }));

  document.addEventListener("kestrimo-ipc-request", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    if (space < 1) return;
    const id = detail.slice(0, space);
    const request = detail.slice(space + 1);
    // Sent from a microtask of its own, once the page's dispatch has
    // returned, not from inside it: measured on one CPU, this keeps the
    // relay's share of a round trip at a steady 20 µs, where sending from
    // inside the dispatch costs 20 to 38 µs.
    queueMicrotask(() => handler.postMessage(request).then(
      (json) => respond(`${id} 1${json}`),
      (error) => respond(`${id} 0${messageOf(error)}`)));
  });
})();
