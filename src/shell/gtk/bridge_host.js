// The command bridge's host. Runs at document start in the top frame of a
// webview with the bridge, in the shell's own script world: the only place
// where the native handler exists. The page's client (bridge_client.js)
// asks by a "kestrimo-ipc-request" event on the document whose detail is
// "<id> <JSON text of [command, arguments]>"; the answer goes back as a
// "kestrimo-ipc-response" event whose detail is "<id> 1<JSON text>" for a
// value or "<id> 0<message>" for a refusal. Only strings cross between the
// two script worlds, and the native side answers with the value's JSON text,
// so the value arrives exactly as the application wrote it.
(() => {
  "use strict";
  const handler = window.webkit?.messageHandlers?.kestrimoIpc;
  if (!handler) return;

  const send = (message) => handler.postMessage(message);
  // For the shell's own scripts in this world (the drag regions): a promise
  // of the answer's JSON text.
  globalThis.__kestrimoShellInvoke = (command, args) => send(JSON.stringify([command, args]));

  const respond = (detail) =>
    document.dispatchEvent(new CustomEvent("kestrimo-ipc-response", { detail }));
  const messageOf = (error) => (typeof error === "string" ? error : String(error?.message ?? error));

  document.addEventListener("kestrimo-ipc-request", (event) => {
    const detail = event.detail;
    if (typeof detail !== "string") return;
    const space = detail.indexOf(" ");
    if (space < 1) return;
    const id = detail.slice(0, space);
    send(detail.slice(space + 1)).then(
      (json) => respond(`${id} 1${json}`),
      (error) => respond(`${id} 0${messageOf(error)}`));
  });
})();
