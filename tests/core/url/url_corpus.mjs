// Seeded corpus of URL inputs for comparing KESTRIMO's parser with Node's
// URL: the web-platform-tests inputs as they are, URLs built from the shapes
// KESTRIMO meets (loopback addresses in every IPv4 notation, localhost, [::1],
// ports 0/80/443/65535/65536, credentials, percent-encoding, IDN hosts,
// backslashes, tabs and newlines), and random mutations of both.
//
// The same seed and count always give the same corpus: the only randomness
// is the PRNG below.
//
//   node url_corpus.mjs --wpt <urltestdata.json> --seed <n> --count <n>
// prints the corpus as JSON lines ("input" or [input, base]).

import { readFileSync } from "node:fs";

// mulberry32: small, fast and good enough to spread the mutations.
export function makeRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const SCHEMES = ["http", "https", "HTTP", "hTtPs", "file", "ws", "wss", "ftp", "sc", "blob",
  "data", "mailto", "javascript", "about", "kestrimo", "web+demo", "non-special", "git+ssh"];
const SEPARATORS = ["//", "//", "//", "/", "", "\\\\", "///", "/\\", "\\/", " //", "/\t/"];
const CREDENTIALS = ["", "", "", "user@", "user:pass@", ":@", ":pass@", "@", "us er:p@ss@",
  "a@b@", "user%40x:p%3Aw@", "\u00fc:\u00df@", "u:p:q@", "user:@"];
const LOOPBACK_HOSTS = ["127.0.0.1", "0x7f.1", "0x7f000001", "0X7F000001", "2130706433",
  "017700000001", "0177.0.0.1", "127.1", "127.0.1", "127.0.0.1.", "127.000.000.001",
  "%31%32%37.0.0.1", "\uff11\uff12\uff17.\uff10.\uff10.\uff11", "127.0.0.01", "0x7F.0.0.0x1",
  "127.0.0.256", "127.0.0.1.1", "4294967295", "4294967296", "0x", "0x.0x.0", "127.0.0.0x1g",
  "127.0.0.1%2e", "127%2E0.0.1", "1\u24f7.0.0.1", "0", "00", "09", "0x7f.0x0.0x0.0x1",
  "\u2460\u2461\u2466.0.0.1", "127.0.0.1\u3002"];
const NAME_HOSTS = ["localhost", "LOCALHOST", "localhost.", "LocalHost%2E", "example.com",
  "EXAMPLE.com", "ex%41mple.com", "a.b-c.d", "xn--bcher-kva.de", "b\u00fccher.de",
  "fa\u00df.de", "\u4f8b\u3048.\u30c6\u30b9\u30c8", "\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
  "\u2615.example", "\u2167.example", "\uff25\uff38\uff21\uff2d\uff30\uff2c\uff25.\uff43\uff4f\uff4d",
  "a\u3002b", "a\uff0eb", "a\u00adb", "xn--a.com", "xn--", "XN--LS8H.la", "auth.example.com",
  "sub.domain.co.uk", "_srv.example", "a..b", ".", "..", "a_b", "-a-.b", "\u00e9", "%C3%A9.fr",
  "caf\u00e9.fr", "cafe\u0301.fr", "\u0130stanbul.tr", "\u03c3\u03bf\u03c6\u03af\u03b1.gr",
  "\u0645\u062b\u0627\u0644.\u0625\u062e\u062a\u0628\u0627\u0631", "\u05d0\u05d1.\u05d2",
  "a\u200cb.example", "\u0dc1\u0dca\u200d\u0dbb\u0dd3.lk", "x%00y", "a%20b", "a b", "a<b", "a^b",
  "a|b", "a%7Cb", "host%2Fpath", "%", "%zz", "\ufdd0.example"];
const IPV6_HOSTS = ["[::1]", "[0:0:0:0:0:0:0:1]", "[::ffff:127.0.0.1]", "[::127.0.0.1]",
  "[1:2:3:4:5:6:7:8]", "[1::]", "[::]", "[fe80::1%25eth0]", "[::1", "[1:2::3::4]",
  "[0001:0:0:0:0:0:0:1]", "[ABCD::EF]", "[::1.2.3.4.5]", "[::1.2.3.04]", "[1:0:0:2:0:0:0:3]",
  "[::ffff:1.2.3]", "[:1]", "[1:2:3:4:5:6:7:8:9]", "[v1.x]", "[::%31]"];
const PORTS = ["", "", "", ":", ":0", ":80", ":443", ":8080", ":65535", ":65536", ":00080",
  ":99999999999", ":8a", ":-1", ":21", ": 80", ":80\t80"];
const PATHS = ["", "", "/", "/", "/a/b", "/a/./b/../c", "/%2e%2E/x", "/..", "/a/..", "/a b",
  "/a^b", "/a|b", "/a\\b", "\\a\\b", "/C:/x", "/c|/x", "C|/x", "//double", "/\u00e9/\u65e5\u672c",
  "/%zz/%41", "/a%2fb", "/;p=1", "/{}`<>\"", "/.%2E/.%2e", "/./", "/a/b/c/../../..//d",
  "/\ud83d\ude00", "/%", "/ ", "/a b ", "/\u0000", "/index.html", "/app/", "/start"];
const QUERIES = ["", "", "", "?", "?a=1&b=2", "?q=a b", "?q='x'", "?q=%zz", "?\u00e9=\u00fc",
  "?a=1#f", "?#", "?client=desk&handoff=abc-_&challenge=x%2Dy", "?q=^`{}", "?q=\"<>\"", "?x y ",
  "?\t\n"];
const FRAGMENTS = ["", "", "", "#", "#f", "#a b", "#`x`", "#\u00e9", "#%20", "#?x", "##", "#\u0000"];
const OPAQUE_TAILS = ["x", "text/plain,a b", "someone@example.com", "blank", "alert(1)",
  "a b ?q", "a  #f", "a\u00e9", "%zz", "x ", "//x", "a\tb", " a", "https://example.com/p"];
const BASES = [null, null, null, "http://127.0.0.1:8080/app/page?q#f", "file:///C:/dir/file",
  "file://server/share/dir/", "sc://host/a/b", "mailto:x", "about:blank",
  "https://user:pw@example.com:8443/a/b/c", "data:text/plain,x", "http://[::1]/x/",
  "blob:https://example.com/uuid", "web+demo:/a/b", "http://example.com/\u00e9?\u00fc#\u00df"];
// Characters the mutations insert: every printable ASCII character, controls,
// and non-ASCII that IDNA, percent-encoding and UTF-16 treat specially.
const POOL = [
  ...Array.from({ length: 95 }, (_, i) => String.fromCharCode(0x20 + i)),
  "\u0000", "\u0001", "\u001f", "\u007f", "\t", "\n", "\r", "\u00a0", "\u0080",
  "\u00e9", "\u00df", "\u00fc", "\u0130", "\u0131", "\u03c3", "\u03c2", "\u4e2d", "\u65e5",
  "\ud55c", "\ud83d\udca9", "\u00ad", "\u200c", "\u200d", "\uff0e", "\u3002", "\uff61", "\uff10",
  "\uff11", "\uff19", "\u2460", "\u2167", "\u05d0", "\u0627", "\uff05", "\ufeff", "\ufffd",
  "\ud800", "\udc00", "\u2028", "\u0300", "\ufb00", "\u01c5", "\u1d2c", "\ud83d\ude00", "\ufdd0",
  "\uffff", "\u0661", "\u06f1", "\u2488", "\u0338", "\u2260", "\u226e"];

function pick(random, list) {
  return list[Math.floor(random() * list.length)];
}

function buildShape(random) {
  const scheme = pick(random, SCHEMES);
  const roll = random();
  if (roll < 0.12) return `${scheme}:${pick(random, OPAQUE_TAILS)}${pick(random, QUERIES)}${pick(random, FRAGMENTS)}`;
  const hostRoll = random();
  const host = hostRoll < 0.45 ? pick(random, LOOPBACK_HOSTS)
    : hostRoll < 0.85 ? pick(random, NAME_HOSTS) : pick(random, IPV6_HOSTS);
  const prefix = roll < 0.2 ? "" : `${scheme}:${pick(random, SEPARATORS)}`;
  return prefix + pick(random, CREDENTIALS) + host + pick(random, PORTS) + pick(random, PATHS) +
    pick(random, QUERIES) + pick(random, FRAGMENTS);
}

function percentEncode(random, character) {
  const hex = Array.from(new TextEncoder().encode(character), (byte) => {
    const digits = byte.toString(16).padStart(2, "0");
    return "%" + (random() < 0.5 ? digits.toUpperCase() : digits);
  });
  return hex.join("");
}

function mutate(random, input, others) {
  const chars = Array.from(input);  // code points; a lone surrogate stays one element
  const at = Math.floor(random() * (chars.length + 1));
  switch (Math.floor(random() * 11)) {
    case 0: chars.splice(at, 0, pick(random, POOL)); break;
    case 1: chars.splice(at, 1); break;
    case 2: chars.splice(at, 1, pick(random, POOL)); break;
    case 3: {  // duplicate a stretch
      const end = Math.min(chars.length, at + 1 + Math.floor(random() * 6));
      chars.splice(at, 0, ...chars.slice(at, end));
      break;
    }
    case 4: chars.splice(at, 0, pick(random, ["\t", "\n", "\r", "\r\n", " "])); break;
    case 5: for (let i = 0; i < chars.length; i++) {
      if (chars[i] === "/" && random() < 0.5) chars[i] = "\\";
      else if (chars[i] === "\\" && random() < 0.5) chars[i] = "/";
    } break;
    case 6: if (at < chars.length) {
      const c = chars[at];
      chars[at] = c === c.toUpperCase() ? c.toLowerCase() : c.toUpperCase();
    } break;
    case 7: if (at < chars.length) chars[at] = percentEncode(random, chars[at]); break;
    case 8: {  // decode one %XX
      const text = chars.join("");
      const index = text.indexOf("%", Math.floor(random() * text.length));
      if (index >= 0 && /^[0-9a-fA-F]{2}$/.test(text.slice(index + 1, index + 3))) {
        const byte = parseInt(text.slice(index + 1, index + 3), 16);
        return text.slice(0, index) + String.fromCharCode(byte < 0x80 ? byte : 0xfffd) + text.slice(index + 3);
      }
      return text;
    }
    case 9: {  // splice with another input
      const other = Array.from(pick(random, others));
      return chars.slice(0, at).join("") + other.slice(Math.floor(random() * (other.length + 1))).join("");
    }
    default: {  // surrounding controls and spaces
      const edge = pick(random, [" ", "\u0000", "\u001f", "\t", "\n", "\u00a0"]);
      return random() < 0.5 ? edge + chars.join("") : chars.join("") + edge;
    }
  }
  return chars.join("");
}

// Returns [{input, base}] with base a string or null.
export function generateCorpus({ wptPath, seed, count }) {
  const random = makeRandom(seed);
  const wpt = JSON.parse(readFileSync(wptPath, "utf8"))
    .filter((entry) => typeof entry === "object")
    .map((entry) => ({ input: entry.input, base: entry.base ?? null }));
  const corpus = wpt.slice(0, count);
  const shapeCount = Math.floor(count * 0.35);
  const shapes = [];
  for (let i = 0; i < shapeCount && corpus.length < count; i++) {
    const entry = { input: buildShape(random), base: pick(random, BASES) };
    shapes.push(entry);
    corpus.push(entry);
  }
  const seeds = [...wpt, ...shapes];
  const inputs = seeds.map((entry) => entry.input);
  while (corpus.length < count) {
    const source = pick(random, seeds);
    let input = source.input;
    const rounds = 1 + Math.floor(random() * 3);
    for (let i = 0; i < rounds; i++) input = mutate(random, input, inputs);
    const base = random() < 0.7 ? source.base : pick(random, BASES);
    corpus.push({ input, base });
  }
  return corpus;
}

export function corpusLine({ input, base }) {
  return JSON.stringify(base === null ? input : [input, base]);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = Object.fromEntries(process.argv.slice(2).flatMap((arg, i, all) =>
    arg.startsWith("--") ? [[arg.slice(2), all[i + 1]]] : []));
  const corpus = generateCorpus({ wptPath: args.wpt, seed: Number(args.seed ?? 1), count: Number(args.count ?? 1000) });
  process.stdout.write(corpus.map(corpusLine).join("\n") + "\n");
}
