// Page zoom in steps of 10 % from 50 to 200 %: the keys, the control and the
// application menu choose a percentage; requests go to the shell
// (shell_set_zoom) one at a time, the newest target winning; the choice is
// remembered in the tab's session storage. Uses: invoke (commands.js),
// requestTrafficLightSync (buttons.js), declareEdgeBand (presses.js),
// schedule (main.js), the control (zoom_control.js).

const zoomStorageKey = "kestrimo.desktop.zoom.v1";
const zoomMin = 50;
const zoomMax = 200;
const zoomStep = 10;
// Page zoom belongs to the runtime's interface, served from 127.0.0.1. The
// embedded startup page gets this script too but keeps its size: it has no
// zoom control, the zoom keys pass it by, and the zoom entry points (which
// the application menu calls) do nothing there.
const zoomOffered = location.protocol === "http:" && location.hostname === "127.0.0.1";

let zoomPercent = 100;  // chosen; what the control shows
let appliedZoomPercent = 100;  // what the shell has last applied
let zoomInFlight = null;
let zoomPending = null;

// The page zoom the shell has accepted; CSS pixels times this are points.
const zoom = () => appliedZoomPercent / 100;

// A multiple of the step between the limits; anything else is 100.
const normalizeZoomPercent = (value) => {
  if (!Number.isFinite(value)) return 100;
  return Math.min(zoomMax, Math.max(zoomMin, Math.round(value / zoomStep) * zoomStep));
};

const readZoomPercent = () => {
  try {
    return normalizeZoomPercent(Number.parseInt(sessionStorage.getItem(zoomStorageKey) ?? "", 10));
  } catch {
    return 100;
  }
};

const rememberZoomPercent = () => {
  try {
    sessionStorage.setItem(zoomStorageKey, String(zoomPercent));
  } catch {
    // Zoom still works in this document; it is only not remembered.
  }
};

// The page scale follows only what the shell has answered, so the control
// and the window buttons never follow an intermediate value. A refused
// request counts as applied.
const flushNativeZoom = () => {
  if (zoomInFlight !== null || zoomPending === null) return;
  const requested = zoomPending;
  zoomPending = null;
  zoomInFlight = requested;
  invoke("shell_set_zoom", { label: "main", value: requested / 100 }).then(() => {
    appliedZoomPercent = requested;
    zoomInFlight = null;
    syncZoomUiGeometry();
    declareEdgeBand();
    requestTrafficLightSync();
    schedule();
    flushNativeZoom();
  });
};

const requestNativeZoom = (percent) => {
  zoomPending = percent;
  flushNativeZoom();
};

// The control shows the chosen value at once, even before the shell has
// applied it; a request at a limit changes nothing but still shows it.
const setZoomPercent = (value, reveal = true) => {
  if (!zoomOffered) return;
  const next = normalizeZoomPercent(value);
  const changed = next !== zoomPercent;
  zoomPercent = next;
  rememberZoomPercent();
  updateZoomUi();
  if (changed) requestNativeZoom(zoomPercent);
  if (reveal) revealZoomUi();
};

// Ctrl or Command with minus, plus/equals or zero; never with Alt/Option.
const zoomShortcut = (event) => {
  if (!(event.metaKey || event.ctrlKey) || event.altKey) return;
  const { key, code } = event;
  const out = key === "-" || code === "Minus" || code === "NumpadSubtract";
  const into = key === "+" || key === "=" || code === "Equal" || code === "NumpadAdd";
  const reset = key === "0" || code === "Digit0" || code === "Numpad0";
  if (!out && !into && !reset) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  if (out) setZoomPercent(zoomPercent - zoomStep);
  else if (into) setZoomPercent(zoomPercent + zoomStep);
  else setZoomPercent(100);
};

// Builds the control and picks up the remembered percentage; a reload or a
// new document of the same origin re-applies it without showing the control
// (startZoom, after the chrome's other start-up work).
const createZoom = () => {
  if (!zoomOffered) return;
  zoomUi = createZoomUi();
  zoomPercent = readZoomPercent();
  updateZoomUi();
  syncZoomUiGeometry();
};

const startZoom = () => {
  if (zoomPercent !== 100) requestNativeZoom(zoomPercent);
};
