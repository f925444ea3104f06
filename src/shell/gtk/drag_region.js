// The window shell's drag regions. Runs at document start in the top frame of
// a webview with the command bridge, in the page's world, after the bridge's
// client (bridge_client.js), whose invoke it keeps from the start.
//
// An element carrying data-kestrimo-drag-region is a window-drag region; with
// the value "deep" its descendants are too, without it only the element
// itself. A primary press there that then moves by a few pixels asks for a
// native window move, a double press for a maximize toggle: the built-in
// command "shell_start_dragging" with {} or {"toggleMaximize": true}, which
// the application may refuse like any other command. A press that only
// clicks is left alone, so the page still gets its click and double-click
// stays recognisable. Presses on interactive elements inside a region (links,
// form controls, editable text, focusable and button-like elements) and on
// anything marked data-kestrimo-drag-region="false" stay with the page.
(() => {
  "use strict";
  const ATTRIBUTE = "data-kestrimo-drag-region";
  const INTERACTIVE = [
    "a", "button", "input", "select", "textarea", "label", "summary", "iframe", "canvas",
    '[contenteditable]:not([contenteditable="false"])',
    '[tabindex]:not([tabindex="-1"])',
    '[role="button"]', '[role="link"]', '[role="tab"]', '[role="menuitem"]', '[role="menu"]',
  ].join(",");
  // How far the pointer travels with the button held before a press counts
  // as a drag rather than a click.
  const DRAG_THRESHOLD_PX = 4;

  const invoke = window.__kestrimoIpc?.invoke;
  if (!invoke) return;
  // A refused or failed gesture is simply not a gesture.
  const startDragging = (args) => invoke("shell_start_dragging", args).catch(() => {});

  // Whether a press whose composed path (target first) is `path` lies in a
  // drag region. The nearest element carrying the attribute decides, walking
  // outwards: "false" refuses; the target itself is a region with any other
  // value; an ancestor only with "deep". Interactive elements below the
  // region element keep the press for the page.
  const inDragRegion = (path) => {
    const elements = path.filter((node) => node instanceof Element);
    for (let i = 0; i < elements.length; i++) {
      const element = elements[i];
      if (!element.hasAttribute(ATTRIBUTE)) continue;
      const value = element.getAttribute(ATTRIBUTE);
      if (value === "false") return false;
      if (i > 0 && value !== "deep") continue;
      return !elements.slice(0, i).some((below) => below.matches(INTERACTIVE));
    }
    return false;
  };

  let pending = null;  // {x, y} of a press in a region that has not moved yet

  document.addEventListener("mousedown", (event) => {
    pending = null;
    if (!event.isTrusted || event.button !== 0 || !inDragRegion(event.composedPath())) return;
    // No text selection or focus change starts on a drag region.
    event.preventDefault();
    if (event.detail === 2) {
      startDragging({ toggleMaximize: true });
      return;
    }
    pending = { x: event.screenX, y: event.screenY };
  }, true);

  document.addEventListener("mousemove", (event) => {
    if (pending === null) return;
    if (!event.isTrusted || (event.buttons & 1) === 0) {
      pending = null;
      return;
    }
    const distance = Math.hypot(event.screenX - pending.x, event.screenY - pending.y);
    if (distance < DRAG_THRESHOLD_PX) return;
    pending = null;
    startDragging({});
  }, true);

  document.addEventListener("mouseup", () => { pending = null; }, true);
})();
