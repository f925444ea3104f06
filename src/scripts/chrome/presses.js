// Presses and pointer moves in the page: a press in the header band moves
// the window, a press in the edge band resizes it, and the pointer shows the
// resize cursor over that band. The band's width and the header's height,
// the cursors and which elements keep their presses are the gesture
// module's. Uses: invoke, startDragging (commands.js), zoom (zoom.js).

let resizable = true;  // the window mode last given by refresh
let resizeActive = false;  // a desktop_begin_resize call has not settled yet

// The page's own density factor: the computed zoom of its body.
const density = () => {
  const body = document.body;
  const value = body === null ? NaN : Number.parseFloat(getComputedStyle(body).zoom);
  return Number.isFinite(value) && value !== 0 ? value : 1;
};

const headerHeight = () => gesture.headerHeight(density());

// The resize band's width in CSS pixels: the same window points at every
// page zoom.
const edgeInset = (scale = zoom()) => gesture.edgeBandPoints / scale;

// The window edge at a viewport point, or "" when there is none.
const edgeAt = (clientX, clientY) => gesture.edgeAt(clientX, clientY, {
  resizable, inset: edgeInset(), width: window.innerWidth, height: window.innerHeight,
});

// Tells the shell's drag regions where the resize band lies, so that a
// press there resizes the window and never also moves it. Called whenever
// the window mode or the page scale changes.
const declareEdgeBand = () => {
  gesture.declareEdgeBand(resizable ? edgeInset() : null);
};

const clearCursor = () => {
  gesture.showEdgeCursor(document.documentElement, "");
};

const beginResize = (edge) => {
  resizeActive = true;
  invoke("desktop_begin_resize", { edge }).then(() => {
    resizeActive = false;
    clearCursor();
  });
};

const onPointerMove = (event) => {
  if (resizeActive) return;
  gesture.showEdgeCursor(document.documentElement, edgeAt(event.clientX, event.clientY));
};

const onMouseDown = (event) => {
  if (!gesture.isPrimaryPress(event) || resizeActive) return;
  const edge = edgeAt(event.clientX, event.clientY);
  if (edge !== "") {
    event.preventDefault();
    event.stopImmediatePropagation();
    beginResize(edge);
    return;
  }
  const path = gesture.pathElements(event);
  if (gesture.onInteractive(path, gesture.pageInteractiveSelector)) return;
  // The shell handles its own drag regions, double-clicks included.
  if (path.some((element) => element.hasAttribute(gesture.dragRegionAttribute))) return;
  if (!gesture.inHeaderBand(event.clientY, density())) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  startDragging();
};
