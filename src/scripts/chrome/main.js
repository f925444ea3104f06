// The product page as the window's chrome. The main window has no title bar
// of its own: the page draws up to the top edge and the window buttons float
// over it. This script, evaluated after every finished product page load,
// makes presses in the header band drag the window and presses at the border
// resize it, tells the shell where the window buttons belong and which
// appearance the sidebar material takes, relays the same gestures for the
// page's embedded frames, and carries the page zoom with its floating
// control. It installs itself once per document.
//
// Composed after the gesture module and the concerns (src/scripts/README.md);
// they only declare, and this part starts them.

if (window.__kestrimoChrome) return;

let scheduled = false;

// Any number of triggers within one animation frame make one sync.
const schedule = () => {
  if (scheduled) return;
  scheduled = true;
  requestAnimationFrame(sync);
};

const sync = () => {
  scheduled = false;
  const scale = zoom();
  syncZoomUiGeometry(scale);
  syncTrafficLightsIfRequested(scale);
  syncFrames(scale);
};

// The window's mode, from the native side after each product page load and
// each full-screen transition.
const refresh = (canResize, fullscreen) => {
  const root = document.documentElement;
  const next = fullscreen ? "true" : "false";
  const previous = root.dataset.pvkNativeFullscreen;
  const changed = resizable !== Boolean(canResize) || previous !== next;
  resizable = Boolean(canResize);
  root.dataset.pvkNativeFullscreen = next;
  declareEdgeBand();
  if (previous === "true" && next === "false") forgetTrafficLightGeometry();
  if (changed) schedule();
};

createZoom();
syncNativeSidebarAppearance();
startZoom();
declareEdgeBand();

window.__kestrimoChrome = {
  zoomIn: () => setZoomPercent(zoomPercent + zoomStep),
  zoomOut: () => setZoomPercent(zoomPercent - zoomStep),
  resetZoom: () => setZoomPercent(100),
  getZoomPercent: () => zoomPercent,
  refresh,
};

window.addEventListener("message", onFrameMessage);
document.addEventListener("pointermove", onPointerMove, true);
document.addEventListener("pointerleave", clearCursor);
if (zoomOffered) document.addEventListener("keydown", zoomShortcut, true);
document.addEventListener("mousedown", onMouseDown, true);
window.addEventListener("resize", () => {
  syncZoomUiGeometry(zoom());
  schedule();
});

// Content changes only bring fresh context to the frames.
if (document.body !== null) {
  new MutationObserver(schedule).observe(document.body, { childList: true, subtree: true });
}
watchSidebarAppearance();

schedule();
