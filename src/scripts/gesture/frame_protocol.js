// The protocol between the product page and the runtime's pages in its
// embedded frames. A press in a frame never reaches the product page, so the
// page tells each frame where it sits (a context message) and the frame
// passes on the presses that are window gestures (a press message); the page
// decides and calls the shell. Composed into the chrome script and the frame
// relay, after gesture.js. Fields keep the order written here.
const frameProtocol = "kestrimo.desktop-frame.v1";

// Whether `data` is a message of the protocol of the given type.
const isFrameMessage = (data, type) =>
  data !== null && typeof data === "object" && data.protocol === frameProtocol && data.type === type;

// Where the frame's box lies in the product page's viewport, the viewport's
// size, the resize band's width, whether the window can be resized, and the
// header band's height, all in the product page's CSS pixels.
const frameContextMessage = (box, viewport, inset, resizable, headerHeight) => ({
  protocol: frameProtocol,
  type: "context",
  left: box.left,
  top: box.top,
  width: box.width,
  height: box.height,
  viewportWidth: viewport.width,
  viewportHeight: viewport.height,
  inset,
  resizable,
  headerHeight,
});

// A press at (x, y) of the product page's viewport.
const framePressMessage = (x, y) => ({ protocol: frameProtocol, type: "press", x, y });
