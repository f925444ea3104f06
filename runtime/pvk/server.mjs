import http from "node:http";
import path from "node:path";
import { logError, logInfo } from "./log.mjs";
import { onLoopback } from "./loopback.mjs";
import { loadStaticFile, resolveStaticFile } from "./static-files.mjs";

const COMMON_HEADERS = Object.freeze({
  "X-Content-Type-Options": "nosniff",
  "Cache-Control": "no-cache",
});

function send(request, response, status, contentType, body) {
  response.writeHead(status, {
    ...COMMON_HEADERS,
    "Content-Type": contentType,
    "Content-Length": body.length,
  });
  response.end(request.method === "HEAD" ? undefined : body);
}

function sendText(request, response, status, text, extraHeaders = {}) {
  for (const [name, value] of Object.entries(extraHeaders)) response.setHeader(name, value);
  send(request, response, status, "text/plain; charset=utf-8", Buffer.from(`${text}\n`));
}

function sendJson(request, response, value) {
  send(request, response, 200, "application/json; charset=utf-8", Buffer.from(JSON.stringify(value)));
}

async function handle({ taskboardRoot, browserOrigin }, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    sendText(request, response, 405, "Method Not Allowed", { Allow: "GET, HEAD" });
    return;
  }
  // Only origin-form targets ("/path?query"); anything else is not ours.
  if (!request.url.startsWith("/")) {
    sendText(request, response, 400, "Bad Request");
    return;
  }
  const requestPath = request.url.split(/[?#]/, 1)[0];
  if (requestPath === "/api/health") {
    sendJson(request, response, { status: "ok", name: "KESTRIMO" });
    return;
  }
  if (requestPath === "/api/browser-origin") {
    sendJson(request, response, { origin: browserOrigin() });
    return;
  }
  const filePath = await resolveStaticFile(taskboardRoot, requestPath);
  if (filePath === null) {
    sendText(request, response, 404, "Not Found");
    return;
  }
  const { body, contentType } = await loadStaticFile(filePath);
  send(request, response, 200, contentType, body);
}

function logRequest(request, response, startedAt) {
  const elapsed = Number(process.hrtime.bigint() - startedAt) / 1e6;
  logInfo(`${request.method} ${request.url} ${response.statusCode} ${elapsed.toFixed(1)}ms`);
}

// The runtime's HTTP server: the product page's static files from
// `taskboardRoot`, a small JSON health endpoint, and where the in-app
// browser's test site is (`browserOrigin()`, null while it is not serving).
export function createRuntimeServer({ taskboardRoot, browserOrigin = () => null }) {
  const settings = { taskboardRoot: path.resolve(taskboardRoot), browserOrigin };
  const server = http.createServer((request, response) => {
    const startedAt = process.hrtime.bigint();
    response.on("finish", () => logRequest(request, response, startedAt));
    handle(settings, request, response).catch((error) => {
      logError(`${request.method} ${request.url} failed: ${error.message}`);
      if (!response.headersSent) sendText(request, response, 500, "Internal Server Error");
      else response.destroy();
    });
  });

  const loopback = onLoopback(server);
  return {
    // Resolves with the URL of the product page.
    async listen() {
      return `${await loopback.listen()}/`;
    },
    close: loopback.close,
  };
}
