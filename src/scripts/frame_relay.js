// Window gestures from inside embedded frames. A press in a frame never
// reaches the product page's listeners, so a frame covering the header or the
// window's border would neither drag nor resize the window. This script runs
// at document start in every frame; in frames served from the loopback
// address it learns from the product page where the frame sits (a context
// message) and reports presses that fall into the header band or the edge
// band (a press message). The product page checks the point again and calls
// the shell; the frame itself never does.
(() => {
  "use strict";
  if (window === window.top || location.hostname !== "127.0.0.1") return;

  const frameProtocol = "kestrimo.desktop-frame.v1";
  // Presses on these stay with the frame unless they fall into the edge band.
  const interactiveSelector = [
    "a", "button", "input", "select", "textarea", "label", "summary", "canvas",
    '[contenteditable]:not([contenteditable="false"])',
    '[tabindex]:not([tabindex="-1"])',
    '[role="button"]', '[role="link"]', '[role="tab"]', '[role="menuitem"]', '[role="menu"]',
  ].join(",");
  const cursors = {
    North: "ns-resize", South: "ns-resize",
    East: "ew-resize", West: "ew-resize",
    NorthWest: "nwse-resize", SouthEast: "nwse-resize",
    NorthEast: "nesw-resize", SouthWest: "nesw-resize",
  };

  let host = null;  // the last context from the product page
  let targetOrigin = null;  // the origin it came from

  window.addEventListener("message", (event) => {
    const data = event.data;
    if (event.source !== window.parent || data === null || typeof data !== "object") return;
    if (data.protocol !== frameProtocol || data.type !== "context") return;
    host = data;
    targetOrigin = event.origin;
  });

  // The pointer on the product page, mapped proportionally from this frame's
  // viewport onto the frame's box there (the frame's content may be zoomed or
  // the frame transformed), and the window edge it falls on.
  const hit = (event) => {
    if (host === null) return null;
    const x = host.left + (event.clientX / window.innerWidth) * host.width;
    const y = host.top + (event.clientY / window.innerHeight) * host.height;
    let edge = "";
    if (host.resizable === true) {
      const horizontal =
        x <= host.inset ? "West" : x >= host.viewportWidth - host.inset ? "East" : "";
      const vertical =
        y <= host.inset ? "North" : y >= host.viewportHeight - host.inset ? "South" : "";
      edge = vertical + horizontal;
    }
    return { x, y, edge };
  };

  document.addEventListener("pointermove", (event) => {
    const root = document.documentElement;
    if (root === null) return;
    const result = hit(event);
    if (result !== null && result.edge !== "") {
      root.style.setProperty("cursor", cursors[result.edge], "important");
    } else {
      root.style.removeProperty("cursor");
    }
  }, true);

  document.addEventListener("mousedown", (event) => {
    if (!event.isTrusted || event.button !== 0) return;
    const result = hit(event);
    if (result === null) return;
    if (result.edge === "") {
      if (result.y > host.headerHeight) return;
      const onInteractive = event.composedPath().some(
        (node) => node instanceof Element && node.matches(interactiveSelector));
      if (onInteractive) return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    window.parent.postMessage(
      { protocol: frameProtocol, type: "press", x: result.x, y: result.y }, targetOrigin);
  }, true);
})();
