// The test's eyes inside the page, injected at document start before the
// product's scripts. In the top document it records the input the page saw
// (in the window's capture phase, before any page script can stop it), the
// console errors, and every message of the frame protocol and of the frame
// probes. In a sub-frame it reports its input to the top document and
// answers the test's requests: send a raw press message, report its state.
(() => {
  "use strict";
  const isTop = window === window.top;
  const describe = (event) => ({
    type: event.type, trusted: event.isTrusted, x: event.clientX, y: event.clientY,
    button: event.button, key: event.key,
  });

  if (isTop) {
    const probe = { seen: [], consoleErrors: [], frameEvents: [], frameMessages: [], frameReports: [] };
    window.__probe = probe;
    for (const type of ["mousedown", "mouseup", "keydown", "click"]) {
      window.addEventListener(type, (event) => probe.seen.push(describe(event)), true);
    }
    const consoleError = console.error;
    console.error = (...args) => {
      probe.consoleErrors.push(args.map((arg) => String(arg)));
      consoleError.apply(console, args);
    };
    window.addEventListener("message", (event) => {
      const data = event.data;
      if (data === null || typeof data !== "object") return;
      if (data.probe === "event") probe.frameEvents.push({ ...data.entry, origin: event.origin });
      else if (data.probe === "report") probe.frameReports.push({ ...data.report, origin: event.origin });
      else if ("protocol" in data) probe.frameMessages.push({ ...data, origin: event.origin });
    }, true);
    return;
  }

  let lastContext = null;
  for (const type of ["mousedown", "mouseup"]) {
    window.addEventListener(type, (event) => {
      window.parent.postMessage({ probe: "event", entry: { ...describe(event), href: location.href } }, "*");
    }, true);
  }
  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window.parent || data === null || typeof data !== "object") return;
    if (data.type === "context") lastContext = data;
    if (data.probeCommand === "post-press") {
      window.parent.postMessage(
        { protocol: "kestrimo.desktop-frame.v1", type: "press", x: data.x, y: data.y }, "*");
    } else if (data.probeCommand === "report") {
      const style = document.documentElement.style;
      window.parent.postMessage({ probe: "report", report: {
        tag: data.tag, href: location.href, cursor: style.getPropertyValue("cursor"),
        priority: style.getPropertyPriority("cursor"), context: lastContext,
        innerWidth: window.innerWidth, innerHeight: window.innerHeight,
        darkTheme: document.body !== null && document.body.hasAttribute("data-qv-dark-theme"),
      } }, "*");
    }
  });
})();
