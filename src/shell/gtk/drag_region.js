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
//
// A press in the resize band that the page's chrome declares (the gesture
// module's edge band) is no drag either: the chrome resizes the window from
// there, and a move on top of it would shift the whole window. This script
// listens from document start, before the chrome's own listener, so it has
// to keep off the band itself rather than rely on the chrome to stop it.
//
// Composed at build time after src/scripts/gesture/gesture.js, which holds
// what these presses share with the page scripts: the interactive elements,
// the edge band and the drag threshold.

const invoke = window.__kestrimoIpc?.invoke;
if (!invoke) return;
// A refused or failed gesture is simply not a gesture.
const startDragging = (args) => invoke("shell_start_dragging", args).catch(() => {});

// Whether a press whose composed path (target first) holds `elements` lies
// in a drag region. The nearest element carrying the attribute decides,
// walking outwards: "false" refuses; the target itself is a region with any
// other value; an ancestor only with "deep". Interactive elements below the
// region element keep the press for the page.
const inDragRegion = (elements) => {
  const attribute = gesture.dragRegionAttribute;
  for (let i = 0; i < elements.length; i++) {
    const element = elements[i];
    if (!element.hasAttribute(attribute)) continue;
    const value = element.getAttribute(attribute);
    if (value === "false") return false;
    if (i > 0 && value !== "deep") continue;
    return !gesture.onInteractive(elements.slice(0, i), gesture.pageInteractiveSelector);
  }
  return false;
};

const onEdgeBand = (event) =>
  gesture.edgeAt(event.clientX, event.clientY, gesture.declaredEdgeBand()) !== "";

let pending = null;  // {x, y} of a press in a region that has not moved yet

document.addEventListener("mousedown", (event) => {
  pending = null;
  if (!gesture.isPrimaryPress(event) || onEdgeBand(event)) return;
  if (!inDragRegion(gesture.pathElements(event))) return;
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
  if (distance < gesture.dragThresholdPixels) return;
  pending = null;
  startDragging({});
}, true);

document.addEventListener("mouseup", () => { pending = null; }, true);
