// Starts the reference runtime the way the desktop shell does: the Node
// executable runs supervisor.mjs from a resource root, with the four
// KESTRIMO_DESKTOP_* variables pointing into a fresh temporary directory.
//
// KESTRIMO_TEST_RESOURCE_ROOT selects the tree under test (CTest passes the
// staged one); without it the sources in runtime/ are used. The Node
// executable is the tree's runtime/node when present, else this one.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { cp, mkdtemp, readFile, rm } from "node:fs/promises";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const sourceRoot = fileURLToPath(new URL("../../runtime/", import.meta.url));
export const resourceRoot = process.env.KESTRIMO_TEST_RESOURCE_ROOT ?? sourceRoot;
const bundledNode = path.join(resourceRoot, "runtime", "node");
export const nodeExecutable = existsSync(bundledNode) ? bundledNode : process.execPath;

export const READY_FILE_NAME = "desktop-runtime-ready.json";

// Every line of a log stream starts with an ISO timestamp and a level.
export function assertTimestampedLines(text) {
  assert.ok(text.endsWith("\n"), `log output must end with a line feed: ${JSON.stringify(text)}`);
  for (const line of text.slice(0, -1).split("\n")) {
    assert.match(line, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|error) \S/);
  }
}

export async function makeTempDir(t) {
  const dir = await mkdtemp(path.join(os.tmpdir(), "kestrimo-runtime-test-"));
  t.after(() => rm(dir, { recursive: true, force: true }));
  return dir;
}

// A private copy of the resource root, so a test can put files around and
// inside taskboard/ without touching the tree under test.
export async function copyResourceRoot(t) {
  const dir = await makeTempDir(t);
  for (const entry of ["supervisor.mjs", "pvk", "taskboard"]) {
    await cp(path.join(resourceRoot, entry), path.join(dir, entry), { recursive: true });
  }
  return dir;
}

export function desktopEnvironment(base, root = resourceRoot) {
  return {
    KESTRIMO_DESKTOP_RESOURCE_ROOT: root,
    KESTRIMO_DESKTOP_DATA_ROOT: base,
    KESTRIMO_DESKTOP_READY_FILE: path.join(base, READY_FILE_NAME),
    KESTRIMO_DESKTOP_WORKING_DIRECTORY: base,
  };
}

// Spawns the runtime with `environment` on top of a copy of this process's
// environment from which every KESTRIMO_DESKTOP_* variable was removed. A
// variable given as undefined stays absent.
export function spawnRuntime(t, environment, { root = resourceRoot } = {}) {
  const env = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => !name.startsWith("KESTRIMO_DESKTOP_")),
  );
  for (const [name, value] of Object.entries(environment)) {
    if (value !== undefined) env[name] = value;
  }
  const child = spawn(nodeExecutable, [path.join(root, "supervisor.mjs")], {
    cwd: environment.KESTRIMO_DESKTOP_WORKING_DIRECTORY ?? os.tmpdir(),
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  const runtime = {
    child,
    stdout: "",
    stderr: "",
    exited: new Promise((resolve) => {
      child.on("exit", (code, signal) => resolve({ code, signal, at: performance.now() }));
    }),
  };
  child.stdout.setEncoding("utf8").on("data", (text) => (runtime.stdout += text));
  child.stderr.setEncoding("utf8").on("data", (text) => (runtime.stderr += text));
  t.after(() => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  });
  return runtime;
}

export function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms waiting for ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// The runtime logs a request once its response is sent, so the line may
// arrive after the response itself.
export async function waitForOutput(runtime, stream, pattern, timeoutMs = 20_000) {
  const deadline = performance.now() + timeoutMs;
  while (!pattern.test(runtime[stream])) {
    if (performance.now() > deadline) {
      assert.fail(`no ${pattern} on ${stream} within ${timeoutMs} ms:\n${runtime[stream]}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// Polls for the ready file and calls `onAppear` with its text the moment it
// is first found, so the caller can test the server before any delay.
export async function waitForReadyFile(readyFile, runtime, { onAppear, timeoutMs = 30_000 } = {}) {
  const deadline = performance.now() + timeoutMs;
  let exited = false;
  runtime.exited.then(() => (exited = true));
  while (performance.now() < deadline) {
    let text;
    try {
      text = await readFile(readyFile, "utf8");
    } catch (error) {
      if (error.code !== "ENOENT") throw error;
    }
    if (text !== undefined) {
      await onAppear?.(text);
      return text;
    }
    if (exited) throw new Error(`runtime exited before publishing:\n${runtime.stderr}`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
  throw new Error(`no ready file after ${timeoutMs} ms:\n${runtime.stdout}\n${runtime.stderr}`);
}

// Starts a runtime in a fresh data root and waits until it is ready.
export async function startReadyRuntime(t, { root = resourceRoot } = {}) {
  const base = await makeTempDir(t);
  const environment = desktopEnvironment(base, root);
  const runtime = spawnRuntime(t, environment, { root });
  const descriptor = JSON.parse(await waitForReadyFile(environment.KESTRIMO_DESKTOP_READY_FILE, runtime));
  // Extends the object in place: its output fields keep growing.
  return Object.assign(runtime, { base, environment, url: new URL(descriptor.url) });
}

// One HTTP request with the target sent exactly as given (no normalisation).
export function request(url, target, { method = "GET", agent = false } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: url.hostname, port: url.port, method, path: target, agent },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () =>
          resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
        );
      },
    );
    req.on("error", reject);
    req.end();
  });
}
