// Times Node's URL over the corpora of url_bench (see url_bench.cpp), for the
// comparison in the README.
//
//   node bench/url_bench_node.mjs <urltestdata.json> [seconds per corpus]

import { readFileSync } from "node:fs";

const here = new URL(".", import.meta.url);
const wptPath = process.argv[2] ?? "/usr/share/cargo/registry/url-2.3.1/tests/urltestdata.json";
const seconds = Number(process.argv[3] ?? 3);

const typical = readFileSync(new URL("typical_urls.txt", here), "utf8").split("\n")
  .filter((line) => line !== "").map((input) => ({ input, base: null }));
const wpt = JSON.parse(readFileSync(wptPath, "utf8")).filter((entry) => typeof entry === "object")
  .map((entry) => ({ input: entry.input, base: entry.base ?? null }));

let sink = 0;
function parseAll(corpus, serialize) {
  for (const { input, base } of corpus) {
    try {
      const url = base === null ? new URL(input) : new URL(input, base);
      sink += serialize ? url.href.length : 1;
    } catch {
      sink -= 1;
    }
  }
}

function time(name, corpus, serialize) {
  for (let i = 0; i < 200; i++) parseAll(corpus, serialize);  // warm up the JIT
  let rounds = 0;
  const start = process.hrtime.bigint();
  const budget = BigInt(Math.round(seconds * 1e9));
  let elapsed = 0n;
  while (elapsed < budget) {
    parseAll(corpus, serialize);
    rounds++;
    elapsed = process.hrtime.bigint() - start;
  }
  const perUrl = Number(elapsed) / (rounds * corpus.length);
  console.log(`${name.padEnd(28)} ${perUrl.toFixed(0).padStart(6)} ns/URL  ` +
    `${(1e9 / perUrl / 1e6).toFixed(2)} M URLs/s  (${corpus.length} URLs x ${rounds} rounds)`);
}

console.log(`Node ${process.version} (ada ${process.versions.ada})`);
time("Typical (new URL)", typical, false);
time("TypicalAndSerialize (href)", typical, true);
time("Wpt (new URL with base)", wpt, false);
if (sink === 0.5) console.log(sink);  // keeps the work observable
