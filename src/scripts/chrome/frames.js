// The product page's side of the frame relay: it tells each participating
// frame where it sits, and acts on a frame's press only when it comes from
// that frame and lies inside its present box. Uses: gesture/frame_protocol.js,
// beginResize, edgeAt, edgeInset, headerHeight, density, resizable,
// resizeActive (presses.js), startDragging (commands.js), schedule (main.js).

const frameSelector = "iframe[data-desktop-frame-origin]";
const frameOriginAttribute = "data-desktop-frame-origin";

const frames = new WeakSet();  // frames that already have a load listener

// The browser drops the context when the frame's document is not of the
// origin the page declared for it.
const postFrameContext = (frame, scale) => {
  const target = frame.contentWindow;
  if (target === null) return;
  const context = frameContextMessage(
    frame.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight },
    edgeInset(scale), resizable, headerHeight());
  try {
    target.postMessage(context, frame.getAttribute(frameOriginAttribute));
  } catch {
    // Not an origin at all: this frame takes no part, the others still do.
  }
};

// Runs in every sync. A new document in a frame has no context yet, so each
// frame's loads bring a sync too.
const syncFrames = (scale) => {
  for (const frame of document.querySelectorAll(frameSelector)) {
    if (!frames.has(frame)) {
      frames.add(frame);
      frame.addEventListener("load", schedule);
    }
    postFrameContext(frame, scale);
  }
};

// The page tests the point itself: a stale context in the frame cannot make
// it act outside the frame's present box.
const onFrameMessage = (event) => {
  if (!isFrameMessage(event.data, "press") || resizeActive) return;
  const frame = Array.from(document.querySelectorAll(frameSelector)).find(
    (candidate) => candidate.contentWindow === event.source &&
      candidate.getAttribute(frameOriginAttribute) === event.origin);
  if (frame === undefined) return;
  const { x, y } = event.data;
  if (!Number.isFinite(x) || !Number.isFinite(y)) return;
  const box = frame.getBoundingClientRect();
  if (x < box.left || x > box.right || y < box.top || y > box.bottom) return;
  const edge = edgeAt(x, y);
  if (edge !== "") {
    beginResize(edge);
  } else if (gesture.inHeaderBand(y, density())) {
    startDragging();
  }
};
