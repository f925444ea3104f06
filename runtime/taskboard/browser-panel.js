// The in-app browser panel: a drawer over the workspace that shows a
// browser view, a child webview of the desktop window placed by the shell
// over the drawer's viewport. The page drives the view through
// window.__kestrimoBrowser.invoke(request) and hears back from it through
// `kestrimo:browser` events. It starts on the runtime's browser test site,
// whose address /api/browser-origin gives.

const VIEW_ID = "browser-panel-view";

const QUICK_LINKS = [
  ["测试页", "/"],
  ["链接", "/links"],
  ["标题", "/title"],
  ["新窗口", "/popups"],
  ["重定向", "/redirects"],
  ["权限", "/permissions"],
];

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  node.append(...children);
  return node;
}

function button(label, action, title = label) {
  return element("button", { type: "button", "data-browser-action": action, title }, [label]);
}

const style = element("link", { rel: "stylesheet", href: "browser-panel.css" });
const launcher = element("button", { type: "button", class: "browser-launcher",
  "data-browser-launcher": "", "aria-expanded": "false" }, ["浏览器"]);
const address = element("input", { type: "text", class: "browser-address",
  "data-browser-address": "", "aria-label": "地址", spellcheck: "false" });
const reloadButton = button("刷新", "reload");
const toolbar = element("form", { class: "browser-toolbar" }, [
  button("‹", "back", "后退"),
  button("›", "forward", "前进"),
  reloadButton,
  address,
  element("button", { type: "submit", "data-browser-action": "go" }, ["打开"]),
  button("关闭", "close", "关闭页面"),
  button("×", "collapse", "收起"),
]);
const quickLinks = element("nav", { class: "browser-quick-links", "aria-label": "测试页" },
  QUICK_LINKS.map(([label, path]) => element("button", { type: "button", "data-path": path }, [label])));
const titleLine = element("p", { class: "browser-title", "data-browser-title": "" }, ["没有打开的页面"]);
const viewport = element("div", { class: "browser-viewport", "data-browser-viewport": "" }, [
  element("p", { class: "browser-placeholder" }, ["输入地址后按“打开”"]),
]);
const statusLine = element("p", { class: "browser-status", "data-browser-status": "", role: "status" });
const panel = element("section", { class: "browser-panel", "data-browser-panel": "",
  "data-state": "closed", "aria-label": "内置浏览器", hidden: "" },
  [toolbar, quickLinks, titleLine, viewport, statusLine]);

let origin = null;
let viewOpen = false;
let loading = false;

function showStatus(text) {
  statusLine.textContent = text;
}

async function invoke(request) {
  const browser = window.__kestrimoBrowser;
  if (!browser) {
    showStatus("内置浏览器只在 KESTRIMO 桌面程序中可用");
    return false;
  }
  try {
    await browser.invoke({ id: VIEW_ID, ...request });
    return true;
  } catch (error) {
    showStatus(`操作失败：${error?.message ?? error}`);
    return false;
  }
}

function setState(state) {
  panel.dataset.state = state;
  viewOpen = state !== "closed";
  lastPlacement = "";
}

// Places the view over the viewport element, in the page's CSS pixels; the
// shell scales them by the window's width over `viewportWidth`, so zoom
// needs no care here.
let lastPlacement = "";
function placeView() {
  if (!viewOpen) return Promise.resolve(true);
  const rect = viewport.getBoundingClientRect();
  const request = {
    action: "bounds",
    x: Math.max(0, rect.left),
    y: Math.max(0, rect.top),
    width: rect.width,
    height: rect.height,
    viewportWidth: window.innerWidth,
    visible: !panel.hidden,
  };
  const placement = JSON.stringify(request);
  if (placement === lastPlacement) return Promise.resolve(true);
  lastPlacement = placement;
  return invoke(request);
}

let placing = 0;
function placeSoon() {
  if (placing) return;
  placing = requestAnimationFrame(() => {
    placing = 0;
    placeView();
  });
}

async function go(url) {
  showStatus("");
  if (viewOpen) {
    await invoke({ action: "navigate", url });
    return;
  }
  // A view left by an earlier load of this page would make the open a
  // no-op on the old page; close it first (closing nothing succeeds).
  if ((await invoke({ action: "close" })) && (await invoke({ action: "open", url }))) {
    setState("open");
    await placeView();
  }
}

async function closeView() {
  if (await invoke({ action: "close" })) {
    setState("closed");
    loading = false;
    reloadButton.textContent = "刷新";
    titleLine.textContent = "没有打开的页面";
  }
}

function setExpanded(expanded) {
  panel.hidden = !expanded;
  launcher.setAttribute("aria-expanded", String(expanded));
  placeSoon();
}

function onBrowserEvent(event) {
  const detail = event.detail ?? {};
  if (detail.id !== VIEW_ID) return;
  if ("loading" in detail) {
    loading = detail.loading;
    reloadButton.textContent = loading ? "停止" : "刷新";
    panel.dataset.loading = String(loading);
    if (document.activeElement !== address) address.value = detail.url;
  }
  if ("title" in detail) titleLine.textContent = detail.title || "（无标题）";
  // One view only: a page's new window opens in its place.
  if ("newTab" in detail) {
    showStatus(`新窗口已在此打开：${detail.newTab}`);
    go(detail.newTab);
  }
}

toolbar.addEventListener("submit", (event) => {
  event.preventDefault();
  const url = address.value.trim();
  if (url) go(url);
});

toolbar.addEventListener("click", (event) => {
  const action = event.target.closest("button[data-browser-action]")?.dataset.browserAction;
  if (!action || action === "go") return;
  if (action === "collapse") setExpanded(false);
  else if (action === "close") closeView();
  else if (!viewOpen) showStatus("没有打开的页面");
  else if (action === "reload") invoke({ action: loading ? "stop" : "reload" });
  else invoke({ action });
});

quickLinks.addEventListener("click", (event) => {
  const path = event.target.closest("[data-path]")?.dataset.path;
  if (!path) return;
  if (origin) go(origin + path);
  else showStatus("测试页服务器不可用");
});

launcher.addEventListener("click", () => setExpanded(panel.hidden));
window.addEventListener("kestrimo:browser", onBrowserEvent);
window.addEventListener("resize", placeSoon);
new ResizeObserver(placeSoon).observe(viewport);

async function loadOrigin() {
  try {
    const response = await fetch("/api/browser-origin", { cache: "no-store" });
    origin = response.ok ? (await response.json()).origin : null;
  } catch {
    origin = null;
  }
  if (origin && !address.value) address.value = `${origin}/`;
}

document.head.append(style);
document.body.append(launcher, panel);
loadOrigin();
