// Compares KESTRIMO's URL parser (through the urlparse tool) with Node's own
// URL, an independent implementation of the same standard, over the seeded
// corpus of url_corpus.mjs. Every component and every parse/failure outcome
// must agree, except for the known differences below.
//
//   node node_differential.mjs --urlparse <path> --wpt <urltestdata.json>
//                              --seed <n> --count <n>
//
// Known differences. Node 20.20 (its URL parser is ada 2.9.2) predates three
// changes of the URL Standard that KESTRIMO follows, and has bugs that the
// corpus reaches. A disagreement counts as known only when it is shown to be
// exactly that difference: either Node's answer, rewritten the way the rule
// in question rewrites it, equals KESTRIMO's answer; or the same URL without
// the trigger (a variant) gets the same answer from both parsers.
//
// Changes of the standard after ada 2.9.2:
//   caret-in-path       '^' in a (non-opaque) path is written "%5E"
//                       (whatwg/url 9bc33c3, March 2025). Rewrite.
//   opaque-path-space   a space ending an opaque path before '?' or '#' is
//                       written "%20" (whatwg/url 6c78200, 2025). Rewrite.
//   ascii-xn-domain     an all-ASCII host is kept lower-cased even when an
//                       "xn--" label fails IDNA ToASCII; Node rejects the URL
//                       (2026, web-platform-tests b63305b743). Variant: the
//                       host replaced by "example.com".
// Bugs of ada 2.9.2:
//   opaque-base-hash    a scheme-less input containing '#' (not first) is
//                       resolved against a base with an opaque path ("a#b"
//                       against "mailto:x" gives "mailto:x/a#b"); the standard
//                       fails at the first character. Checked from the input.
//   dot-dot-at-root     in a non-special URL a final ".." at the root leaves
//                       the path empty ("sc://h/.." gives "sc://h"); the
//                       standard appends an empty segment: "sc://h/". Rewrite.
//   dot-prefixed-segment a segment that starts with '.' without being a dot
//                       segment (".b", ".;.") stops ".." and "." from being
//                       resolved in the rest of the path ("http://h/a/.b/../c"
//                       stays as is; the standard gives "http://h/a/c").
//                       Rewrite: resolve the dot segments of Node's path.
//   file-drive-like     in a file URL, a first segment that starts with a
//                       letter and ':' but is longer than a drive letter
//                       ("u:p") is never removed by ".."; the standard removes
//                       it. Variant: that ':' written "%3A".
//   idna-bidi-joiner    Node accepts hosts that break the bidi rules (RFC
//                       5893: "١.com", "example.comا") or the joiner rules
//                       (RFC 5892 Appendix A) which UTS #46 CheckBidi and
//                       CheckJoiners apply; KESTRIMO (ICU) answers "invalid
//                       host". Checked: Node's host holds a right-to-left,
//                       Arabic-digit or joiner character, and a variant with
//                       the host replaced by "example.com" agrees. That ICU
//                       is the one right about such names is checked apart
//                       from Node: idna_conformance_test.cpp holds the same
//                       ToASCII step to the UTS #46 conformance data (its
//                       bidi and joiner lines included), and url_test.cpp
//                       pins right-to-left and joiner names that must parse.
// Any other disagreement fails the test and is printed.

import { spawnSync } from "node:child_process";
import { domainToUnicode } from "node:url";
import { corpusLine, generateCorpus } from "./url_corpus.mjs";

const COMPONENTS = ["href", "protocol", "username", "password", "host", "hostname", "port",
  "pathname", "search", "hash", "origin"];
const SPECIAL = new Set(["ftp:", "file:", "http:", "https:", "ws:", "wss:"]);

function nodeParse(input, base) {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    return Object.fromEntries(COMPONENTS.map((name) => [name, url[name]]));
  } catch {
    return null;
  }
}

function runUrlparse(path, requests) {
  const run = spawnSync(path, [], { input: requests.map(corpusLine).join("\n") + "\n", maxBuffer: 1 << 30 });
  if (run.status !== 0) throw new Error(`urlparse exited with ${run.status ?? run.signal}: ${run.stderr}`);
  const lines = run.stdout.toString("utf8").split("\n");
  lines.pop();
  if (lines.length !== requests.length) {
    throw new Error(`urlparse answered ${lines.length} lines for ${requests.length} requests`);
  }
  return lines.map((line) => JSON.parse(line));
}

function sameComponents(a, b) {
  return a != null && b != null && COMPONENTS.every((name) => a[name] === b[name]);
}

// Where the path of a non-opaque href ends: credentials encode '?' and '#'
// and hosts refuse them, so the first one starts the query or fragment.
function pathEnd(href) {
  const cut = href.search(/[?#]/);
  return cut < 0 ? href.length : cut;
}

function withPath(result, pathname) {
  const end = pathEnd(result.href);
  const start = end - result.pathname.length;
  if (result.href.slice(start, end) !== result.pathname) return null;
  return { ...result, href: result.href.slice(0, start) + pathname + result.href.slice(end), pathname };
}

// The rewrites by the standard's rules, applied to Node's answer.
function encodeCaretInPath(result) {
  if (!result.pathname.startsWith("/") || !result.pathname.includes("^")) return null;
  return withPath(result, result.pathname.replaceAll("^", "%5E"));
}

function encodeOpaquePathSpace(result) {
  const path = result.pathname;
  if (path === "" || path.startsWith("/") || !path.endsWith(" ")) return null;
  const end = result.protocol.length + path.length;  // no host: href = protocol + path + rest
  if (end >= result.href.length) return null;
  return { ...result, href: result.href.slice(0, end - 1) + "%20" + result.href.slice(end),
    pathname: path.slice(0, -1) + "%20" };
}

function addRootPath(result) {
  if (SPECIAL.has(result.protocol) || result.pathname !== "") return null;
  const end = pathEnd(result.href);
  return { ...result, href: result.href.slice(0, end) + "/" + result.href.slice(end), pathname: "/" };
}

const isSingleDot = (s) => /^(\.|%2e)$/i.test(s);
const isDoubleDot = (s) => /^(\.|%2e)(\.|%2e)$/i.test(s);

// The standard's dot-segment handling over a path whose segments are already
// encoded, as Node leaves them when it skips it.
function resolveDotSegments(result) {
  if (!result.pathname.startsWith("/")) return null;
  const segments = result.pathname.split("/").slice(1);
  if (!segments.some((s) => isSingleDot(s) || isDoubleDot(s))) return null;
  const out = [];
  segments.forEach((segment, i) => {
    const last = i === segments.length - 1;
    if (isDoubleDot(segment)) {
      const keepsDrive = result.protocol === "file:" && out.length === 1 && /^[a-zA-Z]:$/.test(out[0]);
      if (!keepsDrive) out.pop();
      if (last) out.push("");
    } else if (isSingleDot(segment)) {
      if (last) out.push("");
    } else {
      out.push(segment);
    }
  });
  return withPath(result, out.map((s) => "/" + s).join(""));
}

function rewrites(theirs) {
  const steps = [
    ["caret-in-path", encodeCaretInPath], ["opaque-path-space", encodeOpaquePathSpace],
    ["dot-dot-at-root", addRootPath], ["dot-prefixed-segment", resolveDotSegments]];
  // Every combination of the rewrites, in this order; named after the last one.
  let candidates = [{ reason: null, result: theirs }];
  for (const [reason, rewrite] of steps) {
    const more = [];
    for (const candidate of candidates) {
      const rewritten = rewrite(candidate.result);
      if (rewritten) more.push({ reason, result: rewritten });
    }
    candidates = candidates.concat(more);
  }
  return candidates.slice(1);
}

function replaceHost(result, host) {
  const credentials = result.username || result.password
    ? result.username + (result.password ? ":" + result.password : "") + "@" : "";
  const start = result.protocol.length + 2 + credentials.length;
  if (result.href.slice(start, start + result.host.length) !== result.host) return null;
  return result.href.slice(0, start) + host + (result.port ? ":" + result.port : "") +
    result.href.slice(start + result.host.length);
}

const RTL_OR_JOINER = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\u200c\u200d]/u;

// Returns a reason, {reason, variant} to be confirmed by both parsers agreeing
// on the variant, or null.
function classify({ input, base }, answer, ours, theirs) {
  if (ours !== null && theirs !== null) {
    for (const { reason, result } of rewrites(theirs)) {
      if (sameComponents(result, ours)) return reason;
    }
    const segment = theirs.pathname.split("/")[1] ?? "";
    if (theirs.protocol === "file:" && /^[a-zA-Z]:./.test(segment) && !/^[a-zA-Z]:/.test(ours.pathname.split("/")[1] ?? "")) {
      const at = input.indexOf(segment.slice(0, 2));
      if (at >= 0) {
        const variant = input.slice(0, at + 1) + "%3A" + input.slice(at + 2);
        return { reason: "file-drive-like", variant: { input: variant, base }, expect: ours };
      }
    }
    return null;
  }
  if (ours !== null) {  // Node rejects
    if (!SPECIAL.has(ours.protocol) || !/(^|\.)xn--/.test(ours.hostname)) return null;
    const variant = replaceHost(ours, "example.com");
    return variant && { reason: "ascii-xn-domain", variant: { input: variant, base: null } };
  }
  // KESTRIMO rejects, Node accepts.
  const stripped = input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "").replace(/[\t\n\r]/g, "");
  const base_ = base === null ? null : nodeParse(base, null);
  const opaqueBase = base_ !== null && !base_.pathname.startsWith("/") &&
    !base_.href.startsWith(base_.protocol + "//");  // "a:" has an empty opaque path
  if (answer.failure === "relative URL without a base" && opaqueBase && stripped.includes("#") &&
      !stripped.startsWith("#") && !/^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(stripped)) {
    return "opaque-base-hash";
  }
  if (answer.failure === "invalid host" && SPECIAL.has(theirs.protocol) &&
      RTL_OR_JOINER.test(domainToUnicode(theirs.hostname))) {
    const variant = replaceHost(theirs, "example.com");
    return variant && { reason: "idna-bidi-joiner", variant: { input: variant, base: null } };
  }
  return null;
}

const args = Object.fromEntries(process.argv.slice(2).flatMap((arg, i, all) =>
  arg.startsWith("--") ? [[arg.slice(2), all[i + 1]]] : []));
const seed = Number(args.seed ?? 1);
const count = Number(args.count ?? 100000);
const started = Date.now();
const corpus = generateCorpus({ wptPath: args.wpt, seed, count });
const answers = runUrlparse(args.urlparse, corpus);

const known = {};
const unexplained = [];
const pending = [];
let failures = 0;
corpus.forEach((request, i) => {
  const answer = answers[i];
  if ("error" in answer) {
    unexplained.push({ ...request, ours: answer, theirs: "(request not read)" });
    return;
  }
  const ours = "failure" in answer ? null : answer;
  if (ours === null) failures++;
  const theirs = nodeParse(request.input, request.base);
  if (ours === null && theirs === null) return;
  if (sameComponents(ours, theirs)) return;
  const verdict = classify(request, answer, ours, theirs);
  if (typeof verdict === "string") {
    known[verdict] = (known[verdict] ?? 0) + 1;
  } else if (verdict) {
    pending.push({ request, answer, theirs, ...verdict });
  } else {
    unexplained.push({ ...request, ours: answer, theirs: theirs ?? "failure" });
  }
});

// Variants: both parsers must agree on them (up to the rewrites above), and a
// variant that stands for the original URL must give KESTRIMO's answer.
const variantAnswers = pending.length ? runUrlparse(args.urlparse, pending.map((p) => p.variant)) : [];
pending.forEach((item, i) => {
  const oursVariant = "failure" in variantAnswers[i] ? null : variantAnswers[i];
  const theirsVariant = nodeParse(item.variant.input, item.variant.base);
  const agree = oursVariant !== null && theirsVariant !== null &&
    (sameComponents(oursVariant, theirsVariant) ||
     rewrites(theirsVariant).some(({ result }) => sameComponents(result, oursVariant)));
  const standsFor = item.expect === undefined || sameComponents(oursVariant, item.expect);
  if (agree && standsFor) {
    known[item.reason] = (known[item.reason] ?? 0) + 1;
  } else {
    unexplained.push({ ...item.request, ours: item.answer, theirs: item.theirs ?? "failure",
      variant: item.variant, oursVariant, theirsVariant });
  }
});

const seconds = ((Date.now() - started) / 1000).toFixed(1);
console.log(`seed ${seed}: ${corpus.length} inputs (${failures} failures) compared with Node ` +
  `${process.version} in ${seconds} s`);
console.log(`known differences: ${JSON.stringify(known)}`);
console.log(`unexplained disagreements: ${unexplained.length}`);
for (const item of unexplained.slice(0, 40)) console.log(JSON.stringify(item));
process.exit(unexplained.length === 0 ? 0 : 1);
