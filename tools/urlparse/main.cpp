// urlparse: runs KESTRIMO's URL parser over JSON lines, for developers and
// for the comparison test against Node's URL.
//
//   stdin:  one JSON value per line: "input" or ["input", "base" | null]
//   stdout: one JSON object per line, in the same order:
//           {"href": ..., "protocol": ..., "username": ..., "password": ...,
//            "host": ..., "hostname": ..., "port": ..., "pathname": ...,
//            "search": ..., "hash": ..., "origin": ...}
//           or {"failure": "<the parser's text>"} (also when the base fails),
//           or {"error": "<why the line was not read>"} for a line that is
//           not one of the two request forms.
//
// Lone surrogate escapes ("\uD800") are read as U+FFFD, as JavaScript's URL
// does, and invalid UTF-8 bytes as U+FFFD.

#include <iostream>
#include <string>

#include "tools/urlparse/url_json_lines.h"

int main() {
  using namespace kestrimo::urlparse;
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    const kestrimo::Result<Request> request = read_request(line);
    if (!request) {
      out = nlohmann::ordered_json{{"error", request.error()}}.dump();
    } else {
      out = describe(parse_request(*request))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out.push_back('\n');
    std::cout << out;
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
