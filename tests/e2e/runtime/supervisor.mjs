// A scenario runtime for KESTRIMO's end-to-end tests, installed as
// supervisor.mjs in a test prefix. What it does is read from scenario.json
// beside it:
//   readyDelayMs   wait this long before publishing the ready file (default 0)
//   neverReady     never publish it
//   ignoreSigterm  keep running on SIGTERM (the shell must kill the group)
//   child          start a child process in the runtime's process group
//   page           "chrome": serve the page-script scenario page instead
//   page           "window-chrome": serve chrome_page.html (window buttons' anchors,
//                  a transparent rail, a theme switch) instead of the plain page
// It serves a page with a solid background (rgb(23, 140, 87)) whose script
// calls back to /seen, and records what happens, one event a line, in
// e2e-events.log in the data root: "started <pid>", "child <pid>",
// "ready <epoch ms>", "request <path>", "sigterm".
import { spawn } from "node:child_process";
import { appendFileSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const scenario = JSON.parse(readFileSync(path.join(here, "scenario.json"), "utf8"));
const dataRoot = process.env.KESTRIMO_DESKTOP_DATA_ROOT;
const readyFile = process.env.KESTRIMO_DESKTOP_READY_FILE;
const eventsFile = path.join(dataRoot, "e2e-events.log");

function record(event) {
  appendFileSync(eventsFile, `${event}\n`);
}

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>E2E scenario</title></head>
<body style="margin:0;min-height:100vh;background:rgb(23, 140, 87)">
<h1 id="heading">E2E scenario page</h1>
<script>fetch("/seen?from=page");</script>
</body></html>`;

// The product-page scenario: a dark-themed page that reports to /seen the
// document flags and bridge objects once the chrome script is in, every
// command the page sends over the shell's bridge with its outcome (read from
// the bridge's DOM events on the document: "<id> <command>\n<args>" out,
// "<id> 1<value>" or "<id> 0<message>" back), and its viewport width.
const CHROME_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>E2E chrome scenario</title><script>
  const report = (query) => fetch("/seen?" + new URLSearchParams(query), { cache: "no-store" });
  const commands = new Map();
  document.addEventListener("kestrimo-ipc-request", (event) => {
    const [id, command] = event.detail.split("\\n", 1)[0].split(" ");
    commands.set(id, command);
  });
  document.addEventListener("kestrimo-ipc-response", (event) => {
    const space = event.detail.indexOf(" ");
    const command = commands.get(event.detail.slice(0, space));
    const outcome = event.detail[space + 1] === "1" ? "resolved" : "rejected";
    report({ call: command, outcome, answer: event.detail.slice(space + 2) });
  });
  const waitForChrome = setInterval(() => {
    const flags = document.documentElement.dataset;
    if (!window.__kestrimoChrome || flags.pvkNativeFullscreen === undefined) return;
    clearInterval(waitForChrome);
    report({ titlebar: flags.pvkNativeTitlebar, glass: flags.pvkNativeGlass,
             fullscreen: flags.pvkNativeFullscreen, browser: typeof window.__kestrimoBrowser?.invoke,
             external: typeof window.__kestrimoExternal?.open });
  }, 50);
  window.addEventListener("resize", () => report({ innerWidth }));
</script></head>
<body data-qv-dark-theme style="margin:0;min-height:100vh;background:rgb(23, 140, 87)">
<h1 style="margin:0;padding:200px 40px">E2E chrome scenario page</h1>
</body></html>`;

record(`started ${process.pid}`);

let child = null;
if (scenario.child) {
  child = spawn(process.execPath, ["-e", "setInterval(() => {}, 1000)"], { stdio: "ignore" });
  record(`child ${child.pid}`);
}

process.on("SIGTERM", () => {
  record("sigterm");
  if (scenario.ignoreSigterm) return;
  child?.kill("SIGKILL");
  process.exit(0);
});

const server = http.createServer((request, response) => {
  record(`request ${request.url}`);
  if (request.url === "/") {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(scenario.page === "chrome" ? CHROME_PAGE
      : scenario.page === "window-chrome" ? readFileSync(path.join(here, "chrome_page.html")) : PAGE);
  } else {
    response.writeHead(204);
    response.end();
  }
});

server.listen({ host: "127.0.0.1", port: 0 }, () => {
  if (scenario.neverReady) return;
  const url = `http://127.0.0.1:${server.address().port}/`;
  setTimeout(() => {
    const temporary = `${readyFile}.tmp`;
    writeFileSync(temporary, JSON.stringify({ version: 1, url }));
    renameSync(temporary, readyFile);
    record(`ready ${Date.now()}`);
  }, scenario.readyDelayMs ?? 0);
});
