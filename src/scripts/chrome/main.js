// The product page as the window's chrome. The main window has no title bar
// of its own: the page draws up to the top edge and the window buttons float
// over it. This script, evaluated after every finished product page load,
// makes presses in the header band drag the window and presses at the border
// resize it, tells the shell where the window buttons belong and which
// appearance the sidebar material takes, relays the same gestures for the
// page's embedded frames, and carries the page zoom with its floating
// control. It installs itself once per document.
//
// Everything reaches native code through window.__kestrimoIpc.invoke, the
// shell's command bridge; the shell checks who may call what.
(() => {
  "use strict";
  if (window.__kestrimoChrome) return;

  // ---- Constants -----------------------------------------------------------

  const frameProtocol = "kestrimo.desktop-frame.v1";
  // The window shell's own drag regions; it handles presses there itself.
  const dragRegionAttribute = "data-kestrimo-drag-region";
  const frameSelector = "iframe[data-desktop-frame-origin]";
  const xAnchorSelector = "[data-native-traffic-light-x-anchor]";
  const yAnchorSelector = "[data-native-traffic-light-y-anchor]";
  const darkThemeAttribute = "data-qv-dark-theme";
  const edgeBandPoints = 6;  // in window points, whatever the page zoom
  const headerBandHeight = 44;  // CSS pixels at density 1
  const fallbackCloseButtonCentreX = 28;  // CSS pixels at density 1
  const fallbackButtonCentreY = 22;  // CSS pixels at density 1
  const buttonSpacingPoints = 23;  // at page scale 1

  // A press on these, or inside one, is left to the page.
  const interactiveSelector = [
    "a", "button", "input", "select", "textarea", "label", "summary", "iframe", "canvas",
    '[contenteditable]:not([contenteditable="false"])',
    '[tabindex]:not([tabindex="-1"])',
    '[role="button"]', '[role="link"]', '[role="tab"]', '[role="menuitem"]', '[role="menu"]',
    `[${dragRegionAttribute}="false"]`,
  ].join(",");

  const cursors = {
    North: "ns-resize", South: "ns-resize",
    East: "ew-resize", West: "ew-resize",
    NorthWest: "nwse-resize", SouthEast: "nwse-resize",
    NorthEast: "nesw-resize", SouthWest: "nesw-resize",
  };

  const zoomStorageKey = "kestrimo.desktop.zoom.v1";
  const zoomMin = 50;
  const zoomMax = 200;
  const zoomStep = 10;
  const zoomControlHeight = 42;
  const zoomControlViewportTop = 1;
  // Tests shorten the delay by setting the hook before this script runs.
  const zoomHideDelayMs = (() => {
    const hook = window.__kestrimoTestZoomHideMs;
    return typeof hook === "number" && Number.isFinite(hook) && hook > 0 ? hook : 3200;
  })();
  // Page zoom belongs to the runtime's interface, served from 127.0.0.1. The
  // embedded startup page gets this script too but keeps its size: it has no
  // zoom control, the zoom keys pass it by, and the zoom entry points (which
  // the application menu calls) do nothing there.
  const zoomOffered = location.protocol === "http:" && location.hostname === "127.0.0.1";

  // ---- State ---------------------------------------------------------------

  let resizable = true;
  let scheduled = false;
  let resizeActive = false;
  let lastTrafficLightGeometry = "";
  let trafficLightSyncRequested = true;
  const frames = new WeakSet();
  let nativeAppearanceDark = null;

  let zoomPercent = 100;
  let appliedZoomPercent = 100;
  let zoomInFlight = null;
  let zoomPending = null;
  let zoomHideTimer = null;
  let zoomUi = null;

  // ---- Commands ------------------------------------------------------------

  // Sends a command through the bridge. A refusal is written to the console
  // and the returned promise resolves all the same, so callers move on as if
  // the call had succeeded.
  const invoke = (command, args) => {
    let call;
    try {
      call = Promise.resolve(window.__kestrimoIpc.invoke(command, args));
    } catch (error) {
      call = Promise.reject(error);
    }
    return call.then(
      () => undefined,
      (error) => { console.error(`KESTRIMO desktop: ${command}`, error); });
  };

  const startDragging = () => invoke("shell_start_dragging", {});

  // ---- Measures ------------------------------------------------------------

  // The page's own density factor: the computed zoom of its body.
  const density = () => {
    const body = document.body;
    const value = body === null ? NaN : Number.parseFloat(getComputedStyle(body).zoom);
    return Number.isFinite(value) && value !== 0 ? value : 1;
  };

  // The page zoom the shell has accepted; CSS pixels times this are points.
  const zoom = () => appliedZoomPercent / 100;

  const headerHeight = () => headerBandHeight * density();

  // The nearest half point, so values land on device pixels at scale 2.
  const snapToBackingPoint = (value) => Math.round(value * 2) / 2;

  // The window edge at a viewport point, or "" when there is none.
  const edgeAt = (clientX, clientY) => {
    if (!resizable) return "";
    const inset = edgeBandPoints / zoom();
    const horizontal =
      clientX <= inset ? "West" : clientX >= window.innerWidth - inset ? "East" : "";
    const vertical =
      clientY <= inset ? "North" : clientY >= window.innerHeight - inset ? "South" : "";
    return vertical + horizontal;
  };

  const clearCursor = () => {
    document.documentElement.style.removeProperty("cursor");
  };

  // ---- Presses -------------------------------------------------------------

  const beginResize = (edge) => {
    resizeActive = true;
    invoke("desktop_begin_resize", { edge }).then(() => {
      resizeActive = false;
      clearCursor();
    });
  };

  const onPointerMove = (event) => {
    if (resizeActive) return;
    const edge = edgeAt(event.clientX, event.clientY);
    if (edge !== "") {
      document.documentElement.style.setProperty("cursor", cursors[edge], "important");
    } else {
      clearCursor();
    }
  };

  const onMouseDown = (event) => {
    if (!event.isTrusted || event.button !== 0 || resizeActive) return;
    const edge = edgeAt(event.clientX, event.clientY);
    if (edge !== "") {
      event.preventDefault();
      event.stopImmediatePropagation();
      beginResize(edge);
      return;
    }
    const path = event.composedPath().filter((node) => node instanceof Element);
    if (path.some((element) => element.matches(interactiveSelector))) return;
    if (path.some((element) => element.hasAttribute(dragRegionAttribute))) return;
    if (event.clientY < 0 || event.clientY > headerHeight()) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    startDragging();
  };

  // ---- Embedded frames -----------------------------------------------------

  // Tells a frame where it sits. The browser drops the message when the
  // frame's document is not of the origin the page declared for it.
  const postFrameContext = (frame, scale) => {
    const target = frame.contentWindow;
    if (target === null) return;
    const box = frame.getBoundingClientRect();
    const context = {
      protocol: frameProtocol,
      type: "context",
      left: box.left,
      top: box.top,
      width: box.width,
      height: box.height,
      viewportWidth: window.innerWidth,
      viewportHeight: window.innerHeight,
      inset: edgeBandPoints / scale,
      resizable,
      headerHeight: headerHeight(),
    };
    try {
      target.postMessage(context, frame.getAttribute("data-desktop-frame-origin"));
    } catch {
      // Not an origin at all: this frame takes no part, the others still do.
    }
  };

  // A press relayed by a frame: accepted only from the frame declared for
  // that origin and only inside the frame's present box; the page decides
  // about edges and the header band itself.
  const onMessage = (event) => {
    const data = event.data;
    if (data === null || typeof data !== "object") return;
    if (data.protocol !== frameProtocol || data.type !== "press" || resizeActive) return;
    const frame = Array.from(document.querySelectorAll(frameSelector)).find(
      (candidate) => candidate.contentWindow === event.source &&
        candidate.getAttribute("data-desktop-frame-origin") === event.origin);
    if (frame === undefined) return;
    const { x, y } = data;
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    const box = frame.getBoundingClientRect();
    if (x < box.left || x > box.right || y < box.top || y > box.bottom) return;
    const edge = edgeAt(x, y);
    if (edge !== "") {
      beginResize(edge);
    } else if (y >= 0 && y <= headerHeight()) {
      startDragging();
    }
  };

  // ---- Window buttons and window mode --------------------------------------

  const requestTrafficLightSync = () => {
    trafficLightSyncRequested = true;
  };

  const anchorBox = (selector) => {
    const element = document.querySelector(selector);
    if (element === null) return null;
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 ? box : null;
  };

  // Publishes where the window buttons belong, in window points, unless that
  // is what was published last. Measured only on request, so the page's own
  // re-rendering never starts a competing positioning loop.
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

  // The window's mode, from the native side after each product page load and
  // each full-screen transition.
  const refresh = (canResize, fullscreen) => {
    const root = document.documentElement;
    const next = fullscreen ? "true" : "false";
    const previous = root.dataset.pvkNativeFullscreen;
    const changed = resizable !== Boolean(canResize) || previous !== next;
    resizable = Boolean(canResize);
    root.dataset.pvkNativeFullscreen = next;
    if (previous === "true" && next === "false") {
      // The buttons come back from full screen at the system's place.
      lastTrafficLightGeometry = "";
      requestTrafficLightSync();
    }
    if (changed) schedule();
  };

  const syncNativeSidebarAppearance = () => {
    const dark = document.body !== null && document.body.hasAttribute(darkThemeAttribute);
    if (dark === nativeAppearanceDark) return;
    nativeAppearanceDark = dark;
    invoke("desktop_set_sidebar_appearance", { dark });
  };

  // ---- Scheduling ----------------------------------------------------------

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
    if (trafficLightSyncRequested) {
      trafficLightSyncRequested = false;
      syncTrafficLights(scale);
    }
    for (const frame of document.querySelectorAll(frameSelector)) {
      if (!frames.has(frame)) {
        // A new document in the frame has no context yet.
        frames.add(frame);
        frame.addEventListener("load", schedule);
      }
      postFrameContext(frame, scale);
    }
  };

  // ---- Page zoom -----------------------------------------------------------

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

  // The floating control, built once per document at the window's top right.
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

  // Zoom requests go to the shell one at a time; targets chosen meanwhile
  // collapse into the newest. The page scale follows only what the shell has
  // answered, so the control and the window buttons never follow an
  // intermediate value. A refused request counts as applied.
  const flushNativeZoom = () => {
    if (zoomInFlight !== null || zoomPending === null) return;
    const requested = zoomPending;
    zoomPending = null;
    zoomInFlight = requested;
    invoke("shell_set_zoom", { label: "main", value: requested / 100 }).then(() => {
      appliedZoomPercent = requested;
      zoomInFlight = null;
      syncZoomUiGeometry();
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

  // ---- Start-up ------------------------------------------------------------

  if (zoomOffered) {
    zoomUi = createZoomUi();
    zoomPercent = readZoomPercent();
    updateZoomUi();
    syncZoomUiGeometry();
  }

  syncNativeSidebarAppearance();

  // A reload or a new document of the same origin starts from the remembered
  // zoom, without showing the control.
  if (zoomPercent !== 100) requestNativeZoom(zoomPercent);

  window.__kestrimoChrome = {
    zoomIn: () => setZoomPercent(zoomPercent + zoomStep),
    zoomOut: () => setZoomPercent(zoomPercent - zoomStep),
    resetZoom: () => setZoomPercent(100),
    getZoomPercent: () => zoomPercent,
    refresh,
  };

  window.addEventListener("message", onMessage);
  document.addEventListener("pointermove", onPointerMove, true);
  document.addEventListener("pointerleave", clearCursor);
  if (zoomOffered) document.addEventListener("keydown", zoomShortcut, true);
  document.addEventListener("mousedown", onMouseDown, true);
  window.addEventListener("resize", () => {
    syncZoomUiGeometry(zoom());
    schedule();
  });

  if (document.body !== null) {
    // Content changes only bring fresh context to the frames.
    new MutationObserver(schedule).observe(document.body, { childList: true, subtree: true });
    new MutationObserver((records) => {
      if (records.some((record) => record.attributeName === darkThemeAttribute)) {
        syncNativeSidebarAppearance();
      }
    }).observe(document.body, { attributes: true, attributeFilter: [darkThemeAttribute] });
  }

  schedule();
})();
