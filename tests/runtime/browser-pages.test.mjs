import assert from "node:assert/strict";
import http from "node:http";
import { test } from "node:test";
import { request, startReadyRuntime, waitForOutput, withTimeout } from "./harness.mjs";

async function browserOrigin(runtime) {
  const response = await request(runtime.url, "/api/browser-origin");
  assert.equal(response.status, 200);
  assert.equal(response.headers["content-type"], "application/json; charset=utf-8");
  return new URL(JSON.parse(response.body.toString("utf8")).origin);
}

test("serves the in-app browser's test site on a second loopback port", async (t) => {
  const runtime = await startReadyRuntime(t);
  const site = await browserOrigin(runtime);

  await t.test("its origin is another port of 127.0.0.1", () => {
    assert.equal(site.protocol, "http:");
    assert.equal(site.hostname, "127.0.0.1");
    assert.match(site.port, /^\d+$/);
    assert.notEqual(site.port, runtime.url.port);
    assert.equal(site.pathname, "/");
  });

  await t.test("pages with their titles and what they exercise", async () => {
    const cases = [
      { target: "/", contains: ["<title>Browser test pages</title>", 'href="/links"'] },
      { target: "/links", contains: ['href="mailto:', 'href="file:', 'href="data:', "createObjectURL"] },
      { target: "/title?title=Third", contains: ["<title>First title</title>", "Second title"] },
      { target: "/popups", contains: ['target="_blank"', "https://example.org/", "mailto:"] },
      { target: "/permissions", contains: ["getCurrentPosition", "getUserMedia", "requestPointerLock"] },
      { target: "/color/1e90ff", contains: ["background: #1e90ff"] },
      { target: "/go?to=mailto:x@example.com", contains: ["location.href"] },
      { target: "/probe", contains: ["__kestrimoIpc", "/report?"] },
    ];
    for (const { target, contains } of cases) {
      const response = await request(site, target);
      assert.equal(response.status, 200, target);
      assert.equal(response.headers["content-type"], "text/html; charset=utf-8", target);
      const body = response.body.toString("utf8");
      for (const text of contains) assert.ok(body.includes(text), `${target} lacks ${text}`);
    }
  });

  await t.test("redirects to schemes a browser view refuses", async () => {
    const cases = [
      ["/redirect/file", "file:///etc/hostname"],
      ["/redirect/data", /^data:text\/html,/],
      ["/redirect/javascript", /^javascript:/],
      ["/redirect/blob", /^blob:/],
      ["/redirect/about", "about:blank"],
      ["/redirect/custom", "kestrimo-test://redirected"],
      ["/redirect/page", "/color/2f5d8a"],
      ["/redirect?to=mailto%3Ax%40example.com", "mailto:x@example.com"],
    ];
    for (const [target, location] of cases) {
      const response = await request(site, target);
      assert.equal(response.status, 302, target);
      if (typeof location === "string") assert.equal(response.headers.location, location, target);
      else assert.match(response.headers.location, location, target);
    }
    assert.equal((await request(site, "/redirect/unknown")).status, 404);
  });

  await t.test("a download, a report sink and unknown paths", async () => {
    const download = await request(site, "/download");
    assert.equal(download.status, 200);
    assert.equal(download.headers["content-disposition"], 'attachment; filename="kestrimo-test-download.bin"');
    const named = await request(site, "/download?name=other-name");
    assert.equal(named.headers["content-disposition"], 'attachment; filename="other-name.bin"');
    const unsafe = await request(site, "/download?name=" + encodeURIComponent('../x"; y'));
    assert.equal(unsafe.headers["content-disposition"], 'attachment; filename="kestrimo-test-download.bin"');
    assert.equal((await request(site, "/report?what=x&outcome=y")).status, 204);
    assert.equal((await request(site, "/nothing-here")).status, 404);
    assert.equal((await request(site, "/", { method: "POST" })).status, 405);
  });

  await t.test("its requests are logged with the runtime's", async () => {
    await request(site, "/report?what=geolocation&outcome=denied");
    await waitForOutput(runtime, "stdout", /info browser-pages GET \/report\?what=geolocation&outcome=denied 204\n/);
  });
});

// Resolves once the response's head has arrived; `body` settles when the
// body ends (resolved) or the connection is dropped first (rejected).
function startRequest(url, target) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: url.hostname, port: url.port, path: target, agent: false }, (response) => {
      const body = new Promise((resolveBody, rejectBody) => {
        response.on("data", () => {});
        response.on("end", resolveBody);
        response.on("error", rejectBody);
        response.on("aborted", () => rejectBody(new Error("aborted")));
      });
      body.catch(() => {}); // judged later by the test; not unhandled meanwhile
      resolve({ status: response.statusCode, body });
    });
    req.on("error", reject);
  });
}

test("the slow page stays in progress until the runtime stops", async (t) => {
  const runtime = await startReadyRuntime(t);
  const site = await browserOrigin(runtime);
  const slow = await startRequest(site, "/slow");
  assert.equal(slow.status, 200);
  runtime.child.kill("SIGTERM");
  const { code } = await withTimeout(runtime.exited, 5000, "the runtime to exit");
  assert.equal(code, 0);
  // The body never ends: the connection is dropped at exit.
  await assert.rejects(withTimeout(slow.body, 5000, "the slow response to be dropped"), /aborted/);
  await assert.rejects(request(site, "/"), { code: "ECONNREFUSED" });
  assert.match(runtime.stdout, /info browser-pages GET \/slow 200\n/);
});
