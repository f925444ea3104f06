import http from "node:http";
import { logError, logInfo } from "./log.mjs";
import { onLoopback } from "./loopback.mjs";
import * as content from "./browser-pages-content.mjs";

// The in-app browser's test site, on a loopback port of its own so that it
// is a different origin from the product page. Every request is logged, so
// what a browser view fetched (and what the permission page reported) can
// be read from the runtime log.

const HTML = "text/html; charset=utf-8";

const STATIC_PAGES = new Map([
  ["/", content.INDEX],
  ["/links", content.LINKS],
  ["/title", content.TITLE],
  ["/popups", content.POPUPS],
  ["/redirects", content.REDIRECTS],
  ["/permissions", content.PERMISSIONS],
  ["/go", content.GO],
  ["/probe", content.PROBE],
]);

const DOWNLOAD_BODY = Buffer.from("KESTRIMO test download\n");

function send(request, response, status, headers, body = "") {
  response.writeHead(status, { "Cache-Control": "no-store", ...headers });
  response.end(request.method === "HEAD" ? undefined : body);
}

function redirectTarget(pathname, searchParams) {
  if (pathname === "/redirect") return searchParams.get("to");
  const name = pathname.slice("/redirect/".length);
  return Object.hasOwn(content.REDIRECT_TARGETS, name) ? content.REDIRECT_TARGETS[name] : null;
}

function handle(request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    send(request, response, 405, { Allow: "GET, HEAD" });
    return;
  }
  const { pathname, searchParams } = new URL(request.url, "http://127.0.0.1");
  const page = STATIC_PAGES.get(pathname);
  if (page !== undefined) {
    send(request, response, 200, { "Content-Type": HTML }, page);
    return;
  }
  const color = /^\/color\/([0-9a-f]{6})$/.exec(pathname);
  if (color) {
    send(request, response, 200, { "Content-Type": HTML }, content.colorPage(color[1]));
    return;
  }
  if (pathname === "/redirect" || pathname.startsWith("/redirect/")) {
    const target = redirectTarget(pathname, searchParams);
    if (target === null) send(request, response, 404, {});
    else send(request, response, 302, { Location: target });
    return;
  }
  if (pathname === "/download") {
    // `?name=` names the file, so that two downloads cannot overwrite (or
    // clear) each other's.
    const name = /^[a-z0-9-]{1,60}$/.test(searchParams.get("name") ?? "")
      ? searchParams.get("name")
      : "kestrimo-test-download";
    send(request, response, 200, {
      "Content-Type": "application/octet-stream",
      "Content-Disposition": `attachment; filename="${name}.bin"`,
      "Content-Length": DOWNLOAD_BODY.length,
    }, DOWNLOAD_BODY);
    return;
  }
  if (pathname === "/slow") {
    response.writeHead(200, { "Content-Type": HTML, "Cache-Control": "no-store" });
    response.write(content.SLOW_PAGE_HEAD);
    return; // never ends; the server's close drops the connection
  }
  if (pathname === "/report") {
    send(request, response, 204, {});
    return;
  }
  send(request, response, 404, { "Content-Type": "text/plain; charset=utf-8" }, "Not Found\n");
}

export function createBrowserPagesServer() {
  const server = http.createServer((request, response) => {
    // "close" rather than "finish": a slow page that is never finished is
    // logged too, when its connection goes.
    response.on("close", () => {
      logInfo(`browser-pages ${request.method} ${request.url} ${response.statusCode}`);
    });
    try {
      handle(request, response);
    } catch (error) {
      logError(`browser-pages ${request.method} ${request.url} failed: ${error.message}`);
      if (!response.headersSent) send(request, response, 500, {});
      else response.destroy();
    }
  });
  return onLoopback(server);
}
