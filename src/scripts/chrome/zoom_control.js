// The floating zoom control at the window's top right: built once per
// document, it shows the chosen percentage and its three buttons, shows
// itself on every zoom and hides again a while later unless hovered or
// focused. Uses: zoomPercent, zoomMin, zoomMax, zoomStep, setZoomPercent,
// zoom (zoom.js).

const zoomControlHeight = 42;
const zoomControlViewportTop = 1;
// Tests shorten the delay by setting the hook before this script runs.
const zoomHideDelayMs = (() => {
  const hook = window.__kestrimoTestZoomHideMs;
  return typeof hook === "number" && Number.isFinite(hook) && hook > 0 ? hook : 3200;
})();

let zoomHideTimer = null;
let zoomUi = null;  // the control's elements once built

const zoomStyleSheet = `
[data-kestrimo-zoom-anchor] { position: fixed; z-index: calc(var(--pvk-layer-overlay, 10003) + 20); top: var(--kestrimo-zoom-control-top, 1px); right: calc(20px * var(--kestrimo-zoom-compensation, 1)); display: flex; width: max-content; pointer-events: none; transform: scale(var(--kestrimo-zoom-compensation, 1)); transform-origin: right top; transition: none; }
[data-kestrimo-zoom-control] { display: inline-flex; height: ${zoomControlHeight}px; box-sizing: border-box; align-items: center; gap: 0; padding: 0 7px 0 14px; border: 1px solid rgba(74, 68, 58, 0.12); border-color: color-mix(in oklch, var(--pvk-edge-subtle, rgba(74, 68, 58, 0.18)) 72%, transparent); border-radius: ${zoomControlHeight / 2}px; background: rgba(255, 255, 255, 0.94); background: color-mix(in oklch, var(--pvk-surface-floating, #fff) 94%, transparent); box-shadow: 0 10px 30px rgba(24, 28, 32, 0.10), inset 0 1px rgba(255, 255, 255, 0.58); color: var(--qvw-alias-label-secondary, #68717a); font-family: var(--pvk-font-body, -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif); font-size: 14px; line-height: 1; opacity: 0; pointer-events: none; transform: translateY(-4px) scale(0.985); transform-origin: right top; transition: opacity 160ms ease, transform 220ms cubic-bezier(0.16, 1, 0.3, 1), visibility 0s linear 220ms; -webkit-backdrop-filter: blur(20px) saturate(1.08); backdrop-filter: blur(20px) saturate(1.08); user-select: none; visibility: hidden; }
body[data-qv-dark-theme] [data-kestrimo-zoom-control] { border-color: rgba(255, 255, 255, 0.12); background: rgba(39, 39, 37, 0.92); background: color-mix(in oklch, var(--pvk-surface-floating, #272725) 92%, transparent); box-shadow: 0 12px 32px rgba(0, 0, 0, 0.28), inset 0 1px rgba(255, 255, 255, 0.08); }
[data-kestrimo-zoom-control][data-visible='true'] { opacity: 1; pointer-events: auto; transform: translateY(0) scale(1); transition-delay: 0s; visibility: visible; }
[data-kestrimo-zoom-percent] { display: inline-flex; min-width: 42px; justify-content: flex-start; color: var(--qvw-alias-label-primary, #56616b); font-size: 16px; font-variant-numeric: tabular-nums; font-weight: 620; letter-spacing: -0.02em; }
[data-kestrimo-zoom-control] button { display: inline-grid; width: 32px; height: 32px; box-sizing: border-box; place-items: center; padding: 0; border: 0; border-radius: 16px; background: transparent; color: inherit; cursor: pointer; font: inherit; transition: background-color 160ms ease, color 160ms ease, transform 120ms cubic-bezier(0.16, 1, 0.3, 1); }
[data-kestrimo-zoom-control] button:hover:not(:disabled) { background: var(--pvk-surface-hover, rgba(86, 83, 75, 0.08)); color: var(--qvw-alias-label-primary, #30363b); }
[data-kestrimo-zoom-control] button:active:not(:disabled) { transform: scale(0.94); }
[data-kestrimo-zoom-control] button:focus-visible { outline: 2px solid var(--pvk-edge-strong, rgba(75, 85, 94, 0.48)); outline-offset: 1px; }
[data-kestrimo-zoom-control] button:disabled { cursor: default; opacity: 0.32; }
[data-kestrimo-zoom-action='out'], [data-kestrimo-zoom-action='in'] { font-family: ui-rounded, -apple-system, BlinkMacSystemFont, sans-serif; font-size: 22px; font-weight: 350; }
[data-kestrimo-zoom-divider] { width: 1px; height: 20px; margin: 0 2px; background: var(--pvk-edge-subtle, rgba(74, 68, 58, 0.16)); }
[data-kestrimo-zoom-action='reset'] { width: auto !important; min-width: 48px; padding: 0 6px !important; font-size: 14px !important; font-weight: 550 !important; }
@media (max-width: 640px) { [data-kestrimo-zoom-anchor] { right: calc(12px * var(--kestrimo-zoom-compensation, 1)); } }
@media (prefers-reduced-motion: reduce) { [data-kestrimo-zoom-control], [data-kestrimo-zoom-control] button { transition-duration: 1ms; } }
`;

const createElement = (tag, attributes, text) => {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (text !== undefined) element.textContent = text;
  return element;
};

const createZoomUi = () => {
  if (document.querySelector("[data-kestrimo-zoom-style]") === null) {
    const style = createElement("style", { "data-kestrimo-zoom-style": "" }, zoomStyleSheet);
    (document.head ?? document.documentElement).append(style);
  }
  const anchor = createElement("div", { "data-kestrimo-zoom-anchor": "" });
  const control = createElement("div", {
    "data-kestrimo-zoom-control": "",
    "data-visible": "false",
    role: "toolbar",
    "aria-label": "页面缩放",
    "aria-hidden": "true",
  });
  const percent = createElement("output", { "data-kestrimo-zoom-percent": "", "aria-live": "polite" });
  const button = (action, label, text) =>
    createElement("button", { type: "button", "data-kestrimo-zoom-action": action, "aria-label": label }, text);
  const zoomOutButton = button("out", "缩小 10%", "\u2212");
  const zoomInButton = button("in", "放大 10%", "+");
  const divider = createElement("span", { "data-kestrimo-zoom-divider": "", "aria-hidden": "true" });
  const resetButton = button("reset", "重置为 100%", "重置");
  control.append(percent, zoomOutButton, zoomInButton, divider, resetButton);
  anchor.append(control);
  (document.body ?? document.documentElement).append(anchor);

  control.addEventListener("pointerenter", clearZoomHideTimer);
  control.addEventListener("focusin", clearZoomHideTimer);
  control.addEventListener("pointerleave", queueZoomHide);
  control.addEventListener("focusout", queueZoomHide);
  const onClick = (element, action) => {
    element.addEventListener("click", (event) => {
      event.preventDefault();
      event.stopPropagation();
      action();
    });
  };
  onClick(zoomOutButton, () => setZoomPercent(zoomPercent - zoomStep));
  onClick(zoomInButton, () => setZoomPercent(zoomPercent + zoomStep));
  onClick(resetButton, () => setZoomPercent(100));

  return { anchor, control, percent, zoomOutButton, zoomInButton, resetButton };
};

const updateZoomUi = () => {
  const text = `${zoomPercent}%`;
  zoomUi.percent.value = text;
  zoomUi.percent.textContent = text;
  zoomUi.zoomOutButton.disabled = zoomPercent <= zoomMin;
  zoomUi.zoomInButton.disabled = zoomPercent >= zoomMax;
  zoomUi.resetButton.disabled = zoomPercent === 100;
};

// Undoes the page zoom on the control, so it keeps its physical size and
// place at every zoom. Never animated: the webview changes zoom and
// viewport together, and an animated correction would make the control
// visibly recoil before it settles.
const syncZoomUiGeometry = (pageScale = zoom()) => {
  if (zoomUi === null) return;
  const compensation = 1 / Math.max(0.01, pageScale);
  zoomUi.anchor.style.setProperty("--kestrimo-zoom-compensation", String(compensation));
  zoomUi.anchor.style.setProperty(
    "--kestrimo-zoom-control-top", `${zoomControlViewportTop * compensation}px`);
};

const clearZoomHideTimer = () => {
  if (zoomHideTimer !== null) clearTimeout(zoomHideTimer);
  zoomHideTimer = null;
};

// Under the pointer or with the focus inside, the control stays; leaving
// it queues the hide again.
const hideZoomUi = () => {
  if (zoomUi.control.contains(document.activeElement) || zoomUi.control.matches(":hover")) return;
  zoomUi.control.setAttribute("data-visible", "false");
  zoomUi.control.setAttribute("aria-hidden", "true");
};

const queueZoomHide = () => {
  clearZoomHideTimer();
  zoomHideTimer = setTimeout(() => {
    zoomHideTimer = null;
    hideZoomUi();
  }, zoomHideDelayMs);
};

const revealZoomUi = () => {
  zoomUi.control.setAttribute("data-visible", "true");
  zoomUi.control.setAttribute("aria-hidden", "false");
  queueZoomHide();
};
