// The taskboard page: switching between the rail's views, showing whether
// the local runtime answers, the light and dark theme, and the activity panel.

const statusElement = document.querySelector("[data-runtime-status]");
const statusText = document.querySelector("[data-runtime-status-text]");

async function showRuntimeStatus() {
  try {
    const response = await fetch("/api/health", { cache: "no-store" });
    const health = response.ok ? await response.json() : null;
    const ok = health?.status === "ok";
    statusElement.dataset.state = ok ? "ok" : "error";
    statusText.textContent = ok ? "本地 Agent 运行中" : "本地 Agent 未响应";
  } catch {
    statusElement.dataset.state = "error";
    statusText.textContent = "无法连接本地 Agent";
  }
}

// Only the board has content so far; every other view shows an empty state
// under its own name.
function selectView(button) {
  for (const item of document.querySelectorAll("[data-view]")) {
    if (item === button) item.setAttribute("aria-current", "page");
    else item.removeAttribute("aria-current");
  }
  const label = button.textContent.trim();
  const isBoard = button.dataset.view === "board";
  document.querySelector("[data-page-title]").textContent = label;
  document.querySelector('[data-view-panel="board"]').hidden = !isBoard;
  const other = document.querySelector('[data-view-panel="other"]');
  other.hidden = isBoard;
  other.querySelector("[data-empty-title]").textContent = label;
}

document.querySelector(".rail").addEventListener("click", (event) => {
  const button = event.target.closest("[data-view]");
  if (button) selectView(button);
});

// The activity panel is a page of this runtime in a frame. Declaring the
// origin its document must have lets the desktop shell tell it where it sits
// and accept the window gestures it passes on.
const activityFrame = document.querySelector("[data-activity-frame]");
activityFrame.dataset.desktopFrameOrigin = location.origin;

// The theme lives on the body (data-qv-dark-theme), where the desktop shell
// also reads it to match the window's sidebar material.
const themeSwitch = document.querySelector("[data-theme-switch]");
const THEME_KEY = "kestrimo.taskboard.theme";

function storedDarkTheme() {
  try {
    return localStorage.getItem(THEME_KEY) === "dark";
  } catch {
    return false;
  }
}

function tellActivityPanel(dark) {
  activityFrame.contentWindow?.postMessage({ type: "taskboard-theme", dark }, location.origin);
}

function applyTheme(dark) {
  document.body.toggleAttribute("data-qv-dark-theme", dark);
  themeSwitch.setAttribute("aria-pressed", String(dark));
  tellActivityPanel(dark);
}

themeSwitch.addEventListener("click", () => {
  const dark = !document.body.hasAttribute("data-qv-dark-theme");
  applyTheme(dark);
  try {
    localStorage.setItem(THEME_KEY, dark ? "dark" : "light");
  } catch {
    // The choice holds for this page only.
  }
});

activityFrame.addEventListener("load", () => {
  tellActivityPanel(document.body.hasAttribute("data-qv-dark-theme"));
});

applyTheme(storedDarkTheme());
showRuntimeStatus();
