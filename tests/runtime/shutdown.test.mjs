import assert from "node:assert/strict";
import { access } from "node:fs/promises";
import net from "node:net";
import { test } from "node:test";
import { startReadyRuntime, withTimeout } from "./harness.mjs";

// Opens a raw connection, sends `text` and resolves once `expect` has been
// received (or at once when there is nothing to wait for). The socket stays
// open; `closed` settles when the server drops it.
function openConnection(url, text, expect) {
  return new Promise((resolve, reject) => {
    const socket = net.connect({ host: url.hostname, port: Number(url.port) });
    const closed = new Promise((resolveClosed) => socket.once("close", resolveClosed));
    let received = "";
    socket.setEncoding("utf8");
    socket.on("data", (chunk) => {
      received += chunk;
      if (expect && expect.test(received)) resolve({ socket, closed });
    });
    socket.once("error", reject);
    socket.once("connect", () => {
      socket.write(text);
      if (!expect) resolve({ socket, closed });
    });
  });
}

for (const signal of ["SIGTERM", "SIGINT"]) {
  test(`ends cleanly and quickly on ${signal} with connections open`, async (t) => {
    const runtime = await startReadyRuntime(t);
    // An idle keep-alive connection after a full exchange, and one whose
    // request is still arriving: neither may hold the exit back.
    const idle = await openConnection(
      runtime.url,
      "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n",
      /"status":"ok"/,
    );
    const partial = await openConnection(runtime.url, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    t.after(() => {
      idle.socket.destroy();
      partial.socket.destroy();
    });

    runtime.child.kill(signal);
    // Left alone, Node's server would keep the half-sent request open for its
    // 60 s header timeout; this deadline lies well before that.
    const { code, signal: killedBy } = await withTimeout(runtime.exited, 30_000, "the runtime to exit");

    assert.equal(killedBy, null);
    assert.equal(code, 0);
    await withTimeout(Promise.all([idle.closed, partial.closed]), 20_000, "the connections to close");

    await assert.rejects(access(runtime.environment.KESTRIMO_DESKTOP_READY_FILE), { code: "ENOENT" });
    assert.match(runtime.stdout, new RegExp(`info received ${signal}, stopping\\n.*info stopped\\n$`));
    assert.equal(runtime.stderr, "");
  });
}
