// Evaluates a script in a page of a running KESTRIMO from outside, through
// WebKit's remote inspector (KESTRIMO started with
// WEBKIT_INSPECTOR_HTTP_SERVER=<address>). The product needs nothing for
// this: the inspector server is WebKit's own, turned on by the environment
// of the test only.
//
//   node --experimental-websocket inspector_eval.mjs <address> <page URL> <script>
//
// Waits up to 20 s for a page at <page URL> to be listed, evaluates <script>
// in it and prints the completion value as JSON. Exits 1 when the page never
// shows up or the script throws.
const [address, pageUrl, script] = process.argv.slice(2);
if (!script) {
  console.error("usage: inspector_eval.mjs <address> <page URL> <script>");
  process.exit(2);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The inspector's target list is an HTML page: each target names its URL in
// a "targeturl" element and its socket in the Inspect button's handler.
async function findSocket() {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    try {
      const html = await (await fetch(`http://${address}/`)).text();
      for (const row of html.split("<tr>")) {
        const url = row.match(/class="targeturl">([^<]*)</)?.[1];
        const socket = row.match(/ws=' \+ window\.location\.host \+ '([^']+)'/)?.[1];
        if (url === pageUrl && socket) return `ws://${address}${socket}`;
      }
    } catch {
      // Not listening yet.
    }
    await sleep(200);
  }
  throw new Error(`no inspectable page at ${pageUrl}`);
}

// Pages are inspected through their page target: the first message names
// it, and commands travel wrapped in Target.sendMessageToTarget.
function evaluate(socketUrl) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(socketUrl);
    const timer = setTimeout(() => reject(new Error("the inspector did not answer")), 20000);
    const finish = (outcome) => {
      clearTimeout(timer);
      socket.close();
      outcome instanceof Error ? reject(outcome) : resolve(outcome);
    };
    socket.onerror = () => finish(new Error(`cannot connect to ${socketUrl}`));
    socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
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
    };
  });
}

try {
  console.log(JSON.stringify(await evaluate(await findSocket())));
} catch (error) {
  console.error(error.message);
  process.exit(1);
}
