// The scenario runtime of the in-app browser's end-to-end tests, installed
// as supervisor.mjs in a test prefix beside the reference runtime's pvk/ (for
// the browser test site). It serves:
// - on its own port, a product page that the test remote-controls: the test
//   POSTs {"invoke": request} or {"eval": "async function body"} to /control
//   and gets back {"ok": value} or {"error": message} once the page has
//   carried it out through window.__kestrimoBrowser (or the bare bridge);
// - the browser test site on a second port.
// It records, one a line, in e2e-events.log in the data root:
// "started <pid>", "site <origin>", "browser <detail JSON>" for every
// kestrimo:browser event the page hears, "page <url>" when a page starts
// polling, and "sigterm".
import { appendFileSync, renameSync, writeFileSync } from "node:fs";
import http from "node:http";
import { createBrowserPagesServer } from "./pvk/browser-pages.mjs";

const dataRoot = process.env.KESTRIMO_DESKTOP_DATA_ROOT;
const readyFile = process.env.KESTRIMO_DESKTOP_READY_FILE;
const eventsFile = `${dataRoot}/e2e-events.log`;

function record(event) {
  appendFileSync(eventsFile, `${event}\n`);
}

const PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>Browser scenario</title></head>
<body style="margin:0;height:100vh;background:rgb(240, 240, 240)">
<h1>Browser scenario</h1>
<script>
function browser() {
  if (window.__kestrimoBrowser) return window.__kestrimoBrowser;
  if (window.__kestrimoIpc) {
    return { invoke: (request) => window.__kestrimoIpc.invoke("desktop_browser", { request }) };
  }
  throw new Error("no bridge in this page");
}
// Posted one after another, so the runtime records them in the order heard.
let posting = Promise.resolve();
window.addEventListener("kestrimo:browser", (event) => {
  const body = JSON.stringify(event.detail);
  posting = posting.then(() => fetch("/event", { method: "POST", body })).catch(() => {});
});
const AsyncFunction = (async () => {}).constructor;
async function carryOut(command) {
  try {
    if ("invoke" in command) return { ok: await browser().invoke(command.invoke) };
    return { ok: await new AsyncFunction("invoke", command.eval)((request) => browser().invoke(request)) };
  } catch (error) {
    return { error: typeof error === "string" ? error : String(error?.message ?? error) };
  }
}
async function poll() {
  for (;;) {
    let command;
    try {
      const response = await fetch("/next?page=" + encodeURIComponent(location.href), { cache: "no-store" });
      if (response.status !== 200) continue;
      command = await response.json();
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 200));
      continue;
    }
    const result = await carryOut(command);
    await fetch("/result?seq=" + command.seq, { method: "POST", body: JSON.stringify(result ?? null) });
  }
}
poll();
</script>
</body></html>`;

const queue = []; // commands not yet taken by a page
const waiters = []; // pages polling for a command
const pending = new Map(); // seq -> the test's /control response
let nextSeq = 1;

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

function sendJson(response, status, value) {
  response.writeHead(status, { "Content-Type": "application/json", "Cache-Control": "no-store" });
  response.end(JSON.stringify(value));
}

// Hands queued commands to polling pages; a command whose page went away
// before it was sent goes back to the queue.
function dispatch() {
  while (queue.length > 0 && waiters.length > 0) {
    const waiter = waiters.shift();
    if (waiter.destroyed) continue;
    const command = queue.shift();
    waiter.response.on("close", () => {
      if (!waiter.response.writableFinished) queue.unshift(command);
    });
    sendJson(waiter.response, 200, command);
  }
}

async function handle(request, response) {
  const url = new URL(request.url, "http://127.0.0.1");
  if (url.pathname === "/" && request.method === "GET") {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(PAGE);
  } else if (url.pathname === "/next") {
    record(`page ${url.searchParams.get("page")}`);
    const waiter = { response, destroyed: false };
    response.on("close", () => (waiter.destroyed = true));
    waiters.push(waiter);
    dispatch();
  } else if (url.pathname === "/result" && request.method === "POST") {
    const seq = Number(url.searchParams.get("seq"));
    const body = await readBody(request);
    pending.get(seq)?.end(body);
    pending.delete(seq);
    response.writeHead(204);
    response.end();
  } else if (url.pathname === "/control" && request.method === "POST") {
    const command = { seq: nextSeq++, ...JSON.parse(await readBody(request)) };
    response.writeHead(200, { "Content-Type": "application/json" });
    pending.set(command.seq, response);
    queue.push(command);
    dispatch();
  } else if (url.pathname === "/control-download") {
    // What the product page itself downloads: the clock the download
    // checks of browser views are read against.
    response.writeHead(200, {
      "Content-Type": "application/octet-stream",
      "Content-Disposition": 'attachment; filename="kestrimo-control-download.bin"',
    });
    response.end("control\n");
  } else if (url.pathname === "/event" && request.method === "POST") {
    record(`browser ${await readBody(request)}`);
    response.writeHead(204);
    response.end();
  } else {
    response.writeHead(404);
    response.end();
  }
}

record(`started ${process.pid}`);
process.on("SIGTERM", () => {
  record("sigterm");
  process.exit(0);
});

const site = createBrowserPagesServer();
const server = http.createServer((request, response) => {
  handle(request, response).catch((error) => {
    response.writeHead(500);
    response.end(String(error));
  });
});
const origin = await site.listen();
record(`site ${origin}`);
server.listen({ host: "127.0.0.1", port: 0 }, () => {
  const url = `http://127.0.0.1:${server.address().port}/`;
  writeFileSync(`${readyFile}.tmp`, JSON.stringify({ version: 1, url }));
  renameSync(`${readyFile}.tmp`, readyFile);
  record(`ready ${Date.now()}`);
});
