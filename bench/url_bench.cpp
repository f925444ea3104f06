// Parsing speed of the URL parser over two corpora that url_bench_node.mjs
// also times with Node's URL:
//   Typical: bench/typical_urls.txt, one URL per line, parsed without a base.
//   Wpt:     every input of the web-platform-tests URL data, with its base
//            (the base string is parsed each time, as `new URL(input, base)`
//            does).
// Items are URLs, so items_per_second is URLs per second.

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/url/url.h"
#include "tools/urlparse/url_json_lines.h"

namespace {

using kestrimo::urlparse::Request;

std::vector<Request> typical_corpus() {
  std::ifstream file(KESTRIMO_BENCH_TYPICAL);
  std::vector<Request> corpus;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) corpus.push_back(Request{line, std::nullopt});
  }
  return corpus;
}

std::vector<Request> wpt_corpus() {
  std::ifstream file(KESTRIMO_BENCH_WPT, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const nlohmann::json data =
      nlohmann::json::parse(kestrimo::urlparse::replace_lone_surrogate_escapes(text.str()));
  std::vector<Request> corpus;
  for (const nlohmann::json& entry : data) {
    if (!entry.is_object()) continue;
    Request request{entry["input"].get<std::string>(), std::nullopt};
    if (entry.contains("base") && entry["base"].is_string()) request.base = entry["base"].get<std::string>();
    corpus.push_back(std::move(request));
  }
  return corpus;
}

void parse_corpus(benchmark::State& state, const std::vector<Request>& corpus, bool serialize) {
  if (corpus.empty()) {
    state.SkipWithError("empty corpus");
    return;
  }
  for (auto _ : state) {
    for (const Request& request : corpus) {
      auto url = kestrimo::urlparse::parse_request(request);
      if (serialize && url) {
        std::string href = url->href();
        benchmark::DoNotOptimize(href);
      }
      benchmark::DoNotOptimize(url);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * corpus.size()));
}

void BM_ParseTypical(benchmark::State& state) {
  static const std::vector<Request> corpus = typical_corpus();
  parse_corpus(state, corpus, false);
}

void BM_ParseTypicalAndSerialize(benchmark::State& state) {
  static const std::vector<Request> corpus = typical_corpus();
  parse_corpus(state, corpus, true);
}

void BM_ParseWpt(benchmark::State& state) {
  static const std::vector<Request> corpus = wpt_corpus();
  parse_corpus(state, corpus, false);
}

BENCHMARK(BM_ParseTypical);
BENCHMARK(BM_ParseTypicalAndSerialize);
BENCHMARK(BM_ParseWpt);

}  // namespace

BENCHMARK_MAIN();
