// Where the window buttons belong: the page's anchors, measured in window
// points and published to the shell (desktop_sync_traffic_lights) only on
// request and only when the place changed, so the page's own re-rendering
// never starts a competing positioning loop. Uses: invoke (commands.js),
// density, resizeActive (presses.js).

const xAnchorSelector = "[data-native-traffic-light-x-anchor]";
const yAnchorSelector = "[data-native-traffic-light-y-anchor]";
const fallbackCloseButtonCentreX = 28;  // CSS pixels at density 1
const fallbackButtonCentreY = 22;  // CSS pixels at density 1
const buttonSpacingPoints = 23;  // at page scale 1

let lastTrafficLightGeometry = "";  // "x:y:spacing" last sent
let trafficLightSyncRequested = true;  // the next sync measures and sends

const requestTrafficLightSync = () => {
  trafficLightSyncRequested = true;
};

// After full screen the buttons come back at the system's place, so the
// geometry is sent again even when it is unchanged.
const forgetTrafficLightGeometry = () => {
  lastTrafficLightGeometry = "";
  requestTrafficLightSync();
};

// The nearest half point, so values land on device pixels at scale 2.
const snapToBackingPoint = (value) => Math.round(value * 2) / 2;

const anchorBox = (selector) => {
  const element = document.querySelector(selector);
  if (element === null) return null;
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0 ? box : null;
};

const syncTrafficLights = (scale) => {
  if (resizeActive || document.documentElement.dataset.pvkNativeFullscreen === "true") return;
  const yAnchor = anchorBox(yAnchorSelector);
  const xAnchor = anchorBox(xAnchorSelector);
  const x = snapToBackingPoint(
    (xAnchor !== null ? xAnchor.left + xAnchor.width / 2 : fallbackCloseButtonCentreX * density()) *
    scale);
  const y = snapToBackingPoint(
    (yAnchor !== null ? yAnchor.top + yAnchor.height / 2 : fallbackButtonCentreY * density()) *
    scale);
  const spacing = snapToBackingPoint(buttonSpacingPoints * scale);
  const key = `${x}:${y}:${spacing}`;
  if (key === lastTrafficLightGeometry) return;
  lastTrafficLightGeometry = key;
  invoke("desktop_sync_traffic_lights", { x, y, spacing });
};

// Runs in every sync: measures only when asked to, and drops a request that
// comes while a resize is outstanding or in full screen.
const syncTrafficLightsIfRequested = (scale) => {
  if (!trafficLightSyncRequested) return;
  trafficLightSyncRequested = false;
  syncTrafficLights(scale);
};
