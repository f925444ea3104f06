// The pages of the in-app browser's test site. They exercise what a browser
// view must handle: links, a title that changes, new-window requests to web
// and non-web targets, navigations and redirects to schemes a browser view
// refuses, permission prompts, a download and a slow page.
//
// Big blocks rather than small links: a test can hit each one by position.

const STYLE = `
  html, body { margin: 0; height: 100%; font: 16px/1.4 system-ui, sans-serif; }
  body { display: flex; flex-direction: column; }
  .block { flex: 1; display: flex; align-items: center; justify-content: center;
           color: #fff; text-decoration: none; border: 0; font: inherit; cursor: pointer; }
  .block:nth-child(odd) { background: #2f5d8a; }
  .block:nth-child(even) { background: #3f7a4f; }
`;

function page(title, body, { script = "", style = STYLE } = {}) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>${title}</title>
<style>${style}</style></head>
<body>${body}${script ? `\n<script>${script}</script>` : ""}</body></html>
`;
}

function block(label, attributes) {
  return `<a class="block" ${attributes}>${label}</a>`;
}

export const INDEX = page(
  "Browser test pages",
  [
    block("Links", 'href="/links"'),
    block("Changing title", 'href="/title"'),
    block("New windows", 'href="/popups"'),
    block("Redirects", 'href="/redirects"'),
    block("Permissions", 'href="/permissions"'),
    block("Download", 'href="/download"'),
    block("Download by attribute", 'href="/download?name=kestrimo-test-download-by-attribute" download'),
  ].join("\n"),
);

// Each target but the first is one that a browser view must not follow.
export const LINKS = page(
  "Links",
  [
    block("Another page", 'href="/color/3f7a4f"'),
    block("Mail", 'href="mailto:someone@example.com"'),
    block("Local file", 'href="file:///etc/hostname"'),
    block("Data", 'href="data:text/html,%3Ch1%3Edata%3C/h1%3E"'),
    block("Custom scheme", 'href="kestrimo-test://open"'),
    block("Blank page", 'href="about:blank"'),
    block("Blob", 'href="#" data-blob'),
  ].join("\n"),
  {
    script: `document.querySelector("[data-blob]").href = URL.createObjectURL(
  new Blob(["<h1>blob</h1>"], { type: "text/html" }));`,
  },
);

// "First title" at once, "Second title" shortly after; `?title=` adds a
// third one on a click anywhere.
export const TITLE = page(
  "First title",
  block("The title changes", 'href="#"'),
  {
    script: `setTimeout(() => { document.title = "Second title"; }, 300);
const third = new URLSearchParams(location.search).get("title");
document.addEventListener("click", (event) => {
  event.preventDefault();
  if (third) document.title = third;
});`,
  },
);

// Each asks for a new window: by a link with a target and by window.open.
export const POPUPS = page(
  "New windows",
  [
    block("Link to https in a new window", 'href="https://example.com/from-link" target="_blank"'),
    block("window.open to https", "href=\"#\" data-open=\"https://example.org/from-script?q=1\""),
    block("window.open to mailto", 'href="#" data-open="mailto:someone@example.com"'),
    block("Link to mailto in a new window", 'href="mailto:other@example.com" target="_blank"'),
  ].join("\n"),
  {
    script: `for (const element of document.querySelectorAll("[data-open]")) {
  element.addEventListener("click", (event) => {
    event.preventDefault();
    window.open(element.dataset.open, "_blank");
  });
}`,
  },
);

export const REDIRECT_TARGETS = Object.freeze({
  file: "file:///etc/hostname",
  data: "data:text/html,%3Ch1%3Eredirected%3C/h1%3E",
  javascript: "javascript:document.title='redirected'",
  blob: "blob:http://127.0.0.1/00000000-0000-0000-0000-000000000000",
  about: "about:blank",
  custom: "kestrimo-test://redirected",
  page: "/color/2f5d8a",
});

export const REDIRECTS = page(
  "Redirects",
  Object.keys(REDIRECT_TARGETS)
    .map((name) => block(`Redirect to ${name}`, `href="/redirect/${name}"`))
    .join("\n"),
);

// Asks for every permission a page can ask for and reports each outcome to
// /report, so the answers show in the runtime's request log.
export const PERMISSIONS = page(
  "Permissions",
  block("Ask again", 'href="#" data-ask'),
  {
    script: `function report(what, outcome) {
  fetch("/report?" + new URLSearchParams({ what, outcome: String(outcome) }));
}
function settle(what, promise) {
  promise.then(() => report(what, "granted"), (error) => report(what, "denied:" + error.name));
}
function ask() {
  if (navigator.geolocation) {
    navigator.geolocation.getCurrentPosition(
      () => report("geolocation", "granted"),
      (error) => report("geolocation", "denied:" + error.code));
  } else report("geolocation", "unavailable");
  if (window.Notification) settle("notifications", Notification.requestPermission().then(
      (state) => state === "granted" ? undefined : Promise.reject(new Error(state))));
  else report("notifications", "unavailable");
  if (navigator.mediaDevices) {
    settle("camera", navigator.mediaDevices.getUserMedia({ video: true }));
    settle("microphone", navigator.mediaDevices.getUserMedia({ audio: true }));
  } else report("media", "unavailable");
  document.addEventListener("pointerlockchange", () => report("pointer-lock", "granted"));
  document.addEventListener("pointerlockerror", () => report("pointer-lock", "denied:error"));
}
document.querySelector("[data-ask]").addEventListener("click", (event) => {
  event.preventDefault();
  document.body.requestPointerLock();
  ask();
});
ask();`,
  },
);

// A solid page of one colour, for finding the view on the screen.
export function colorPage(hex) {
  return page(`Colour ${hex}`, "", {
    style: `html, body { margin: 0; height: 100%; background: #${hex}; }`,
  });
}

// The first half at once, the rest never: the load stays in progress until
// it is stopped or the connection goes.
export const SLOW_PAGE_HEAD = `<!doctype html><html lang="en"><head><meta charset="utf-8">
<title>Slow page</title></head><body><p>Still loading…</p>
`;

// Reports which of the desktop's page objects and document flags this page
// can see; a browser view must see none of them.
export const PROBE = page("Probe", "", {
  script: `const seen = {};
for (const name of ["__kestrimoIpc", "__kestrimoBrowser", "__kestrimoExternal", "__kestrimoChrome", "webkit"]) {
  seen[name] = typeof window[name];
}
for (const flag of ["data-pvk-native-titlebar", "data-pvk-native-glass"]) {
  seen[flag] = document.documentElement.hasAttribute(flag) ? "set" : "undefined";
}
fetch("/report?" + new URLSearchParams({ what: "globals", outcome: JSON.stringify(seen) }));`,
});

// Navigates itself to `?to=` by script, then, if it is still there (the
// navigation was refused), to `?then=`.
export const GO = page("Going", "", {
  script: `const query = new URLSearchParams(location.search);
location.href = query.get("to");
if (query.get("then")) setTimeout(() => { location.href = query.get("then"); }, 500);`,
});
