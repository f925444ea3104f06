// A scenario runtime for KESTRIMO's end-to-end tests, installed as
// supervisor.mjs in a test prefix (with probe.js beside it). What it does is
// read from scenario.json beside it:
//   readyDelayMs   wait this long before publishing the ready file (default 0)
//   neverReady     never publish it
//   ignoreSigterm  keep running on SIGTERM (the shell must kill the group)
//   child          start a child process in the runtime's process group
//   probe          publish the bridge probe's first page instead of the plain
//                  page (see "The bridge probe" below)
//   tls            {"key": file, "cert": file}: also serve the probe over
//                  https on 127.0.0.1
//   calls          [command, args] pairs the probe's product page sends
//                  besides its own
//   contexts       the probe pages to visit (default: all, in order)
//   exitOnRequest  GET /exit?code=N answers, then the runtime exits with N
//   failOnRun      on this run (1 is the first start in the data root), print
//                  a line that looks like markup and exit 1 before listening
//   page           "chrome": serve the page-script scenario page instead of
//                  the plain page; "window-chrome": serve chrome_page.html
//                  (window buttons' anchors, a transparent rail, a theme switch);
//                  "zoom": serve zoom_page.html (reports the page zoom, the zoom
//                  requests to the shell, marker keys and the focus)
// The plain page has a solid background (rgb(23, 140, 87)) and a script
// that calls back to /seen. What happens is recorded, one event a line, in
// e2e-events.log in the data root: "started <pid>", "child <pid>",
// "listening <http|other|https> <port>", "ready <epoch ms>",
// "request <path>", "sigterm", "exit <code>", "failing".
//
// The bridge probe. Every page of it loads probe.js, which calls the command
// bridge and reports what it saw by POST /report; each report line
// ("<context>\t<what>\t<outcome>") is appended to e2e-results.tsv in the data
// root. The pages visit, in the main webview, one after the other:
//   product         http://127.0.0.1:<port>/probe
//   localhost       http://localhost:<port>/probe
//   other-loopback  http://127.0.0.2:<other port>/probe
//   https           https://127.0.0.1:<https port>/probe  (with tls only)
// Each holds a same-origin frame and a cross-origin one, and goes on to the
// next page once its frames and itself have reported ("<context>\tcomplete\tyes").
import { spawn } from "node:child_process";
import { appendFileSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const scenario = JSON.parse(readFileSync(path.join(here, "scenario.json"), "utf8"));
const probeScript = readFileSync(path.join(here, "probe.js"), "utf8");
const dataRoot = process.env.KESTRIMO_DESKTOP_DATA_ROOT;
const readyFile = process.env.KESTRIMO_DESKTOP_READY_FILE;
const eventsFile = path.join(dataRoot, "e2e-events.log");
const resultsFile = path.join(dataRoot, "e2e-results.tsv");

function record(event) {
  appendFileSync(eventsFile, `${event}\n`);
}

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>E2E scenario</title></head>
<body style="margin:0;min-height:100vh;background:rgb(23, 140, 87)">
<h1 id="heading">E2E scenario page</h1>
<script>fetch("/seen?from=page");</script>
</body></html>`;

// The probe's pages, in visiting order; filled in once the servers listen.
const origins = {};
const stages = () =>
  [
    { context: "product", origin: origins.http, crossOrigin: origins.localhost },
    { context: "localhost", origin: origins.localhost, crossOrigin: origins.http },
    { context: "other-loopback", origin: origins.other, crossOrigin: origins.http },
    ...(origins.https ? [{ context: "https", origin: origins.https, crossOrigin: origins.httpsLocalhost }] : []),
  ].filter((stage) => !scenario.contexts || scenario.contexts.includes(stage.context));

function probePage(context) {
  const all = stages();
  const index = all.findIndex((stage) => stage.context === context);
  const stage = all[index];
  const next = all[index + 1];
  const config = {
    context,
    next: next ? `${next.origin}/probe?context=${next.context}` : null,
    calls: context === "product" ? scenario.calls ?? [] : [],
    frames: [`${stage.origin}/frame?context=${context}/same-origin-frame`,
             `${stage.crossOrigin}/frame?context=${context}/cross-origin-frame`],
  };
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>Bridge probe</title></head>
<body><h1>Bridge probe: ${context}</h1>
<script>window.__probe = ${JSON.stringify(config)};</script>
<script src="/probe.js"></script>
</body></html>`;
}

function framePage(context) {
  return `<!doctype html>
<html><head><meta charset="utf-8"></head><body>
<script>window.__probe = ${JSON.stringify({ context, frame: true })};</script>
<script src="/probe.js"></script>
</body></html>`;
}

function handle(request, response) {
  const url = new URL(request.url, "http://runtime.invalid");
  record(`request ${request.url}`);
  const send = (status, type, body) => {
    response.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
    response.end(body);
  };
  if (request.method === "POST" && url.pathname === "/report") {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", () => {
      appendFileSync(resultsFile, body.endsWith("\n") || body === "" ? body : `${body}\n`);
      send(204, "text/plain", "");
    });
    return;
  }
  if (url.pathname === "/") {
    const pageFiles = { "window-chrome": "chrome_page.html", zoom: "zoom_page.html" };
    const page = scenario.page === "chrome" ? CHROME_PAGE
      : scenario.page in pageFiles ? readFileSync(path.join(here, pageFiles[scenario.page])) : PAGE;
    return send(200, "text/html; charset=utf-8", page);
  }
  if (scenario.exitOnRequest && url.pathname === "/exit") {
    const code = Number(url.searchParams.get("code") ?? 0);
    record(`exit ${code}`);
    response.writeHead(204);
    response.end(() => process.exit(code));
    return;
  }
  if (url.pathname === "/probe") return send(200, "text/html; charset=utf-8", probePage(url.searchParams.get("context")));
  if (url.pathname === "/frame") return send(200, "text/html; charset=utf-8", framePage(url.searchParams.get("context")));
  if (url.pathname === "/probe.js") return send(200, "text/javascript; charset=utf-8", probeScript);
  send(204, "text/plain", "");
}

// The product-page scenario: a dark-themed page that reports to /seen the
// document flags and bridge objects once the chrome script is in, and its
// viewport width (the program traces the bridge calls the page makes).
const CHROME_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>E2E chrome scenario</title><script>
  const report = (query) => fetch("/seen?" + new URLSearchParams(query), { cache: "no-store" });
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

const runsFile = path.join(dataRoot, "e2e-runs");
appendFileSync(runsFile, "run\n");
const run = readFileSync(runsFile, "utf8").split("\n").filter(Boolean).length;
if (scenario.failOnRun === run) {
  record("failing");
  console.log("<b>failing</b> & <i>gone</i>");
  process.exit(1);
}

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

function listen(server, host) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen({ host, port: 0 }, () => resolve(server.address().port));
  });
}

async function serve() {
  const port = await listen(http.createServer(handle), "127.0.0.1");
  record(`listening http ${port}`);
  origins.http = `http://127.0.0.1:${port}`;
  origins.localhost = `http://localhost:${port}`;
  if (scenario.probe) {
    // Another loopback address: Linux answers on all of 127.0.0.0/8.
    const other = await listen(http.createServer(handle), "127.0.0.2");
    record(`listening other ${other}`);
    origins.other = `http://127.0.0.2:${other}`;
  }
  if (scenario.tls) {
    const options = { key: readFileSync(scenario.tls.key), cert: readFileSync(scenario.tls.cert) };
    const secure = await listen(https.createServer(options, handle), "127.0.0.1");
    record(`listening https ${secure}`);
    origins.https = `https://127.0.0.1:${secure}`;
    origins.httpsLocalhost = `https://localhost:${secure}`;
  }
  if (scenario.neverReady) return;
  const url = scenario.probe ? `${origins.http}/probe?context=product` : `${origins.http}/`;
  setTimeout(() => {
    const temporary = `${readyFile}.tmp`;
    writeFileSync(temporary, JSON.stringify({ version: 1, url }));
    renameSync(temporary, readyFile);
    record(`ready ${Date.now()}`);
  }, scenario.readyDelayMs ?? 0);
}

serve().catch((error) => {
  record(`failed ${error.message}`);
  process.exit(1);
});
