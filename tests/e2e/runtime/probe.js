// The bridge probe, run by every page of the scenario runtime's probe (and,
// through the web inspector, by the startup page). It reads its settings
// from window.__probe:
//   context    the name its report lines start with
//   frame      true in a sub-frame: it calls through parent.__kestrimoIpc
//   frames     (top pages) the sub-frames to load and wait for
//   next       (top pages) where to go once everything has reported
//   calls      extra [command, args] pairs to send, reported as
//              "<command> <JSON args>"
//   report     where to POST the report (default: /report of this origin)
// and reports one line per observation, "<context>\t<what>\t<outcome>",
// with outcomes "resolved <JSON>" or "rejected <message>".
(async () => {
  "use strict";
  const probe = window.__probe ?? {};
  const context = probe.context ?? "unnamed";
  const lines = [];
  const clean = (text) => String(text).replace(/[\t\n\r]/g, " ");
  const note = (what, outcome) => lines.push(`${context}\t${clean(what)}\t${clean(outcome)}`);
  const settle = (promise) =>
    promise.then(
      (value) => `resolved ${JSON.stringify(value)}`,
      (error) => `rejected ${error instanceof Error ? `${error.name}: ${error.message}` : error}`);
  const report = () =>
    fetch(probe.report ?? "/report", { method: "POST", mode: "no-cors", body: `${lines.splice(0).join("\n")}\n` });

  // Arguments the command layer refuses, so an allowed call is answered with
  // the argument error and does nothing; a refused one never gets that far.
  const MATRIX = [
    ["desktop_begin_resize", {}],
    ["desktop_browser", {}],
    ["desktop_open_external", {}],
    ["desktop_set_sidebar_appearance", {}],
    ["desktop_sync_traffic_lights", {}],
    ["shell_start_dragging", { toggleMaximize: "yes" }],
    ["shell_set_zoom", {}],
    ["desktop_no_such_command", {}],
  ];
  // Arguments each command takes, so an allowed call reaches the operation
  // and is answered by it. None leaves a mark that later calls would see:
  // the start-up button place, the light material of the window definition,
  // a resize with no button down, the page's own zoom, a URL that is not
  // the authorization entry, a browser view that does not exist.
  const OPERATIONS = [
    ["desktop_begin_resize", { edge: "SouthEast" }],
    ["desktop_browser", { request: { action: "close", id: "browser-probe" } }],
    ["desktop_open_external", { url: "https://example.invalid/" }],
    ["desktop_set_sidebar_appearance", { dark: false }],
    ["desktop_sync_traffic_lights", { x: 28, y: 22, spacing: 23 }],
    ["shell_set_zoom", { label: "main", value: 1 }],
  ];

  // Sub-frames are started first, so they call while this page does.
  const framesDone = new Promise((resolve) => {
    const expected = probe.frames?.length ?? 0;
    if (expected === 0) return resolve();
    let done = 0;
    window.addEventListener("message", (event) => {
      if (event.data === "probe frame done" && ++done === expected) resolve();
    });
    for (const src of probe.frames) {
      const frame = document.createElement("iframe");
      frame.src = src;
      document.body.append(frame);
    }
  });

  // Nothing native is in the page's reach, in any frame: WebKit's message
  // handlers do not exist, and the bridge's native function was taken away
  // by the client in the top frame and never given to a sub-frame.
  note("window.webkit", typeof window.webkit);
  note("native bridge function", typeof window.__kestrimoBridgePost);
  note("own __kestrimoIpc", typeof window.__kestrimoIpc);
  let ipc = window.__kestrimoIpc;
  if (probe.frame) {
    try {
      ipc = parent.__kestrimoIpc;
      note("parent __kestrimoIpc", typeof ipc);
    } catch (error) {
      note("parent __kestrimoIpc", error.name);
      ipc = undefined;
    }
    try {
      void parent.document.title;
      note("parent document", "reachable");
    } catch (error) {
      note("parent document", error.name);
    }
  }
  if (ipc) {
    for (const [command, args] of MATRIX) note(command, await settle(ipc.invoke(command, args)));
    for (const [command, args] of OPERATIONS) note(`${command} operation`, await settle(ipc.invoke(command, args)));
    for (const [command, args] of probe.calls ?? []) {
      note(`${command} ${JSON.stringify(args)}`, await settle(ipc.invoke(command, args)));
    }
  }
  await report();
  if (probe.frame) {
    parent.postMessage("probe frame done", "*");
    return;
  }
  await Promise.race([framesDone, new Promise((resolve) => setTimeout(resolve, 20000))]);
  note("complete", "yes");
  await report();
  if (probe.next) location.href = probe.next;
})();
