import http from "node:http";
import path from "node:path";
import { logError, logInfo } from "./log.mjs";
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

async function handle(taskboardRoot, request, response) {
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
// `taskboardRoot` and a small JSON health endpoint.
export function createRuntimeServer({ taskboardRoot }) {
  const root = path.resolve(taskboardRoot);
  const server = http.createServer((request, response) => {
    const startedAt = process.hrtime.bigint();
    response.on("finish", () => logRequest(request, response, startedAt));
    handle(root, request, response).catch((error) => {
      logError(`${request.method} ${request.url} failed: ${error.message}`);
      if (!response.headersSent) sendText(request, response, 500, "Internal Server Error");
      else response.destroy();
    });
  });

  return {
    // Resolves with the URL under which the server accepts connections.
    listen() {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen({ host: "127.0.0.1", port: 0 }, () => {
          server.off("error", reject);
          resolve(`http://127.0.0.1:${server.address().port}/`);
        });
      });
    },
    // Stops accepting and drops every open connection, idle keep-alive ones
    // included, so the close does not wait for clients to hang up.
    close() {
      return new Promise((resolve) => {
        server.close(() => resolve());
        server.closeAllConnections();
      });
    },
  };
}
