// Evaluates a script in a page of a running KESTRIMO from outside, through
// WebKit's remote inspector (KESTRIMO started with
// WEBKIT_INSPECTOR_HTTP_SERVER=<address>). The product needs nothing for
// this: the inspector server is WebKit's own, turned on by the environment
// of the test only.
//
//   node inspector_eval.mjs <address> <page URL> <script>
//
// Waits up to 20 s for a page at <page URL> to be listed, evaluates <script>
// in it and prints the completion value as JSON. Exits 1 when the page never
// shows up or the script throws. Node's own modules only (Debian 12's Node
// has no WebSocket client, so the few frames needed are spoken here).
import { randomBytes } from "node:crypto";
import http from "node:http";

const [address, pageUrl, script] = process.argv.slice(2);
if (!script) {
  console.error("usage: inspector_eval.mjs <address> <page URL> <script>");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function get(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      let body = "";
      response.setEncoding("utf8");
      response.on("data", (chunk) => (body += chunk));
      response.on("end", () => resolve(body));
    }).on("error", reject);
  });
}

// The inspector's target list is an HTML page: each target names its URL in
// a "targeturl" element and its socket path in the Inspect button's handler.
async function findSocketPath() {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    try {
      const html = await get(`http://${address}/`);
      for (const row of html.split("<tr>")) {
        const url = row.match(/class="targeturl">([^<]*)</)?.[1];
        const path = row.match(/ws=' \+ window\.location\.host \+ '([^']+)'/)?.[1];
        if (url === pageUrl && path) return path;
      }
    } catch {
      // Not listening yet.
    }
    await sleep(200);
  }
  throw new Error(`no inspectable page at ${pageUrl}`);
}

// A WebSocket client for text messages: the handshake, masked frames out,
// unmasked frames in (RFC 6455).
function connect(path, onMessage) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: address.split(":")[0],
      port: Number(address.split(":")[1]),
      path,
      headers: {
        Connection: "Upgrade",
        Upgrade: "websocket",
        "Sec-WebSocket-Version": "13",
        "Sec-WebSocket-Key": randomBytes(16).toString("base64"),
      },
    });
    request.on("error", reject);
    request.on("response", (response) => reject(new Error(`no WebSocket at ${path}: ${response.statusCode}`)));
    request.on("upgrade", (response, socket, head) => {
      let buffer = head;
      let message = [];
      const drain = () => {
        for (;;) {
          if (buffer.length < 2) return;
          const fin = (buffer[0] & 0x80) !== 0;
          const opcode = buffer[0] & 0x0f;
          let length = buffer[1] & 0x7f;
          let offset = 2;
          if (length === 126) {
            if (buffer.length < 4) return;
            length = buffer.readUInt16BE(2);
            offset = 4;
          } else if (length === 127) {
            if (buffer.length < 10) return;
            length = Number(buffer.readBigUInt64BE(2));
            offset = 10;
          }
          if (buffer.length < offset + length) return;
          const payload = buffer.subarray(offset, offset + length);
          buffer = buffer.subarray(offset + length);
          if (opcode === 0x8) return socket.end();
          if (opcode === 0x1 || opcode === 0x0) {
            message.push(payload);
            if (fin) {
              onMessage(Buffer.concat(message).toString("utf8"));
              message = [];
            }
          }
        }
      };
      socket.on("data", (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        drain();
      });
      // Frames that came with the handshake, once the caller holds the socket.
      setImmediate(drain);
      resolve({
        send(text) {
          const payload = Buffer.from(text, "utf8");
          const mask = randomBytes(4);
          const header =
            payload.length < 126
              ? Buffer.from([0x81, 0x80 | payload.length])
              : payload.length < 65536
                ? Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 0xff])
                : Buffer.concat([Buffer.from([0x81, 0x80 | 127]), (() => {
                    const size = Buffer.alloc(8);
                    size.writeBigUInt64BE(BigInt(payload.length));
                    return size;
                  })()]);
          const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
          socket.write(Buffer.concat([header, mask, masked]));
        },
        close() {
          socket.destroy();
        },
      });
    });
    request.end();
  });
}

// Pages are inspected through their page target: the first message names
// it, and commands travel wrapped in Target.sendMessageToTarget.
async function evaluate(path) {
  let socket;
  const outcome = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the inspector did not answer")), 20000);
    const finish = (value) => {
      clearTimeout(timer);
      value instanceof Error ? reject(value) : resolve(value);
    };
    connect(path, (text) => {
      const message = JSON.parse(text);
      if (message.method === "Target.targetCreated") {
        const evaluation = { id: 1, method: "Runtime.evaluate", params: { expression: script, returnByValue: true } };
        socket.send(JSON.stringify({
          id: 1,
          method: "Target.sendMessageToTarget",
          params: { targetId: message.params.targetInfo.targetId, message: JSON.stringify(evaluation) },
        }));
      } else if (message.method === "Target.dispatchMessageFromTarget") {
        const reply = JSON.parse(message.params.message);
        if (reply.id !== 1) return;
        if (reply.error) return finish(new Error(reply.error.message));
        if (reply.result.wasThrown) return finish(new Error(reply.result.result.description));
        finish(reply.result.result.value ?? null);
      }
    }).then((connected) => (socket = connected), finish);
  });
  try {
    return await outcome;
  } finally {
    socket?.close();
  }
}

try {
  console.log(JSON.stringify(await evaluate(await findSocketPath())));
} catch (error) {
  console.error(error.message);
  process.exit(1);
}
