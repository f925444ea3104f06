// Window gestures from inside embedded frames. A press in a frame never
// reaches the product page's listeners, so a frame covering the header or the
// window's border would neither drag nor resize the window. This script runs
// at document start in every frame; in frames served from the loopback
// address it learns from the product page where the frame sits (a context
// message) and reports presses that fall into the header band or the edge
// band (a press message). The product page checks the point again and calls
// the shell; the frame itself never does.
//
// Composed after gesture/gesture.js and gesture/frame_protocol.js.
if (window === window.top || location.hostname !== "127.0.0.1") return;

let host = null;  // the last context from the product page
let targetOrigin = null;  // the origin it came from

window.addEventListener("message", (event) => {
  if (event.source !== window.parent || !isFrameMessage(event.data, "context")) return;
  host = event.data;
  targetOrigin = event.origin;
});

// The pointer on the product page, mapped proportionally from this frame's
// viewport onto the frame's box there (the frame's content may be zoomed or
// the frame transformed), and the window edge it falls on.
const hit = (event) => {
  if (host === null) return null;
  const x = host.left + (event.clientX / window.innerWidth) * host.width;
  const y = host.top + (event.clientY / window.innerHeight) * host.height;
  const edge = gesture.edgeAt(x, y, {
    resizable: host.resizable === true,
    inset: host.inset,
    width: host.viewportWidth,
    height: host.viewportHeight,
  });
  return { x, y, edge };
};

document.addEventListener("pointermove", (event) => {
  const root = document.documentElement;
  if (root === null) return;
  const result = hit(event);
  gesture.showEdgeCursor(root, result === null ? "" : result.edge);
}, true);

document.addEventListener("mousedown", (event) => {
  if (!gesture.isPrimaryPress(event)) return;
  const result = hit(event);
  if (result === null) return;
  if (result.edge === "") {
    if (result.y > host.headerHeight) return;
    if (gesture.onInteractive(gesture.pathElements(event), gesture.frameInteractiveSelector)) return;
  }
  event.preventDefault();
  event.stopImmediatePropagation();
  window.parent.postMessage(framePressMessage(result.x, result.y), targetOrigin);
}, true);
