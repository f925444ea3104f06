import assert from "node:assert/strict";
import { mkdir, readFile, symlink, writeFile } from "node:fs/promises";
import path from "node:path";
import { test } from "node:test";
import {
  assertTimestampedLines,
  copyResourceRoot,
  request,
  startReadyRuntime,
  waitForOutput,
} from "./harness.mjs";

test("serves the product page", async (t) => {
  const runtime = await startReadyRuntime(t);

  await t.test("page, assets and health with their content types", async () => {
    const cases = [
      { target: "/", type: "text/html; charset=utf-8", contains: "<title>KESTRIMO</title>" },
      { target: "/index.html", type: "text/html; charset=utf-8", contains: 'lang="zh-CN"' },
      { target: "/app.css", type: "text/css; charset=utf-8", contains: "--surface" },
      { target: "/%61pp.css", type: "text/css; charset=utf-8", contains: "--surface" },
      { target: "/app.js?v=2", type: "text/javascript; charset=utf-8", contains: "/api/health" },
      { target: "/api/health", type: "application/json; charset=utf-8", contains: '"status":"ok"' },
    ];
    for (const { target, type, contains } of cases) {
      const response = await request(runtime.url, target);
      assert.equal(response.status, 200, target);
      assert.equal(response.headers["content-type"], type, target);
      assert.equal(Number(response.headers["content-length"]), response.body.length, target);
      assert.ok(response.body.toString("utf8").includes(contains), `${target} lacks ${contains}`);
    }
  });

  await t.test("every asset the page names is local and served", async () => {
    const page = (await request(runtime.url, "/")).body.toString("utf8");
    const references = [...page.matchAll(/\b(?:src|href)="([^"]*)"/g)].map((match) => match[1]);
    assert.ok(references.length >= 2, "the page links its style sheet and script");
    for (const reference of references) {
      const url = new URL(reference, runtime.url);
      assert.equal(url.origin, runtime.url.origin, `${reference} leaves the runtime`);
      const response = await request(runtime.url, url.pathname);
      assert.equal(response.status, 200, reference);
      assert.doesNotMatch(response.body.toString("utf8"), /https?:\/\//, `${reference} loads from outside`);
    }
  });

  await t.test("HEAD answers with the headers of GET and no body", async () => {
    const get = await request(runtime.url, "/app.css");
    const head = await request(runtime.url, "/app.css", { method: "HEAD" });
    assert.equal(head.status, 200);
    assert.equal(head.headers["content-type"], get.headers["content-type"]);
    assert.equal(head.headers["content-length"], String(get.body.length));
    assert.equal(head.body.length, 0);
  });

  await t.test("other methods are refused", async () => {
    for (const method of ["POST", "PUT", "DELETE", "OPTIONS"]) {
      const response = await request(runtime.url, "/index.html", { method });
      assert.equal(response.status, 405, method);
      assert.equal(response.headers.allow, "GET, HEAD", method);
    }
  });

  await t.test("unknown files are 404", async () => {
    for (const target of ["/missing.html", "/api/unknown", "/taskboard/index.html", "/index.html/"]) {
      assert.equal((await request(runtime.url, target)).status, 404, target);
    }
  });

  await t.test("requests are logged on standard output", async () => {
    await request(runtime.url, "/app.js");
    await waitForOutput(runtime, "stdout", /info GET \/app\.js 200 /);
    assertTimestampedLines(runtime.stdout);
    assert.equal(runtime.stderr, "");
  });
});

test("cannot be made to read outside taskboard/", async (t) => {
  // A private tree with a secret beside taskboard/, one in a sibling folder
  // whose name starts with "taskboard", and a link inside taskboard/ that
  // points at the first.
  const root = await copyResourceRoot(t);
  const secret = "SECRET-OUTSIDE-TASKBOARD";
  await writeFile(path.join(root, "secret.txt"), secret);
  await mkdir(path.join(root, "taskboard-private"));
  await writeFile(path.join(root, "taskboard-private", "secret.txt"), secret);
  await symlink(path.join(root, "secret.txt"), path.join(root, "taskboard", "linked-secret.txt"));
  const supervisorSource = await readFile(path.join(root, "supervisor.mjs"), "utf8");
  const runtime = await startReadyRuntime(t, { root });

  const targets = [
    "/../secret.txt",
    "/../supervisor.mjs",
    "/%2e%2e/secret.txt",
    "/%2E%2E/supervisor.mjs",
    "/..%2fsecret.txt",
    "/%2e%2e%2fsecret.txt",
    "/..%2F..%2F..%2F..%2F..%2F..%2Fetc%2Fpasswd",
    "/../../../../../../etc/passwd",
    "/%2fetc%2fpasswd",
    "//etc/passwd",
    "/pvk/../../secret.txt",
    "/../taskboard-private/secret.txt",
    "/%2e%2e/taskboard-private/secret.txt",
    "/index.html%00.txt",
    "/%E0%A4%A",
    "/linked-secret.txt",
  ];
  for (const target of targets) {
    const response = await request(runtime.url, target);
    const body = response.body.toString("utf8");
    assert.equal(response.status, 404, target);
    assert.ok(!body.includes(secret), `${target} leaked the secret`);
    assert.ok(!body.includes(supervisorSource.slice(0, 200)), `${target} leaked supervisor.mjs`);
    assert.ok(!body.includes("root:"), `${target} leaked /etc/passwd`);
  }
});
