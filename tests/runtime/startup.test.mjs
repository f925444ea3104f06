import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import {
  assertTimestampedLines,
  desktopEnvironment,
  makeTempDir,
  spawnRuntime,
  waitForReadyFile,
  withTimeout,
} from "./harness.mjs";

function connect(url) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: url.hostname, port: Number(url.port) });
    socket.once("connect", () => {
      socket.destroy();
      resolve();
    });
    socket.once("error", reject);
  });
}

test("publishes the ready descriptor once it accepts connections", async (t) => {
  const base = await makeTempDir(t);
  const environment = desktopEnvironment(base);
  const runtime = spawnRuntime(t, environment);

  // Connect the moment the file is first seen: a descriptor written before
  // the server listens would be refused here.
  const text = await waitForReadyFile(environment.KESTRIMO_DESKTOP_READY_FILE, runtime, {
    onAppear: async (firstText) => connect(new URL(JSON.parse(firstText).url)),
  });

  const descriptor = JSON.parse(text);
  assert.deepEqual(Object.keys(descriptor).sort(), ["url", "version"]);
  assert.equal(descriptor.version, 1);
  assert.match(descriptor.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  const url = new URL(descriptor.url);
  assert.notEqual(url.port, "", "the URL must carry an explicit port");
  assert.notEqual(url.port, "80");

  // Written through a temporary sibling and renamed: nothing else is left.
  assert.deepEqual(await readdir(base), [path.basename(environment.KESTRIMO_DESKTOP_READY_FILE)]);

  assertTimestampedLines(runtime.stdout);
  assert.ok(
    runtime.stdout.split("\n").some((line) => line.includes("ready") && line.includes(descriptor.url)),
    `no ready line naming ${descriptor.url} in:\n${runtime.stdout}`,
  );
  assert.equal(runtime.stderr, "");
});

test("refuses to start without its desktop environment", async (t) => {
  const variables = [
    "KESTRIMO_DESKTOP_RESOURCE_ROOT",
    "KESTRIMO_DESKTOP_DATA_ROOT",
    "KESTRIMO_DESKTOP_READY_FILE",
    "KESTRIMO_DESKTOP_WORKING_DIRECTORY",
  ];
  const cases = [
    ...variables.map((name) => ({ name: `${name} missing`, variable: name, value: undefined })),
    { name: "empty ready file", variable: "KESTRIMO_DESKTOP_READY_FILE", value: "" },
    { name: "relative data root", variable: "KESTRIMO_DESKTOP_DATA_ROOT", value: "data" },
  ];
  for (const { name, variable, value } of cases) {
    await t.test(name, async (t) => {
      const base = await makeTempDir(t);
      const environment = { ...desktopEnvironment(base), [variable]: value };
      const runtime = spawnRuntime(t, environment);
      const { code } = await withTimeout(runtime.exited, 30_000, "the runtime to exit");

      assert.notEqual(code, 0);
      assertTimestampedLines(runtime.stderr);
      assert.ok(runtime.stderr.includes(variable), `stderr does not name ${variable}:\n${runtime.stderr}`);
      assert.equal(runtime.stdout, "");
      assert.deepEqual(await readdir(base), [], "nothing may be published");
    });
  }
});

test("fails loudly when the ready file cannot be written", async (t) => {
  const base = await makeTempDir(t);
  const environment = {
    ...desktopEnvironment(base),
    KESTRIMO_DESKTOP_READY_FILE: path.join(base, "no-such-directory", "desktop-runtime-ready.json"),
  };
  const runtime = spawnRuntime(t, environment);
  const { code } = await withTimeout(runtime.exited, 30_000, "the runtime to exit");

  assert.notEqual(code, 0);
  assert.match(runtime.stderr, /ready file .*no-such-directory/);
  assert.deepEqual(await readdir(base), []);
});
