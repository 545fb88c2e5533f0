/*
 * Passes all the documents to a Python script in one temporary JSON file and turns the JSON array
 * it prints into one SeenHtml per document, in order.
 */
#include "tests/support/html/parsed_html.hpp"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace test_support {

std::expected<std::vector<SeenHtml>, std::string> ParsedHtml(
    const std::vector<std::string>& documents) {
  const char* dir = getenv("BLOG_TEST_WORK");
  std::string path = std::string(dir ? dir : "/tmp") + "/parsed-html.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return std::unexpected("mkstemp failed");
  close(fd);
  // The unnamed stream is flushed and closed at the end of this statement, before the script opens
  // the file.
  std::ofstream(path, std::ios::binary) << nlohmann::json(documents).dump();

  const std::string command = "/usr/bin/python3 tests/support/html/parse_html.py " + path;
  std::string out;
  // Stays -1 when popen fails, so that case is reported below like a failed script.
  int status = -1;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    status = pclose(p);
  }
  unlink(path.c_str());
  if (status != 0) return std::unexpected(command + " failed: " + out);

  // With exceptions off, bad JSON gives a discarded value, which the is_array() check rejects.
  const nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
  if (!parsed.is_array() || parsed.size() != documents.size()) {
    return std::unexpected("unexpected parser output: " + out);
  }
  std::vector<SeenHtml> seen;
  for (const nlohmann::json& d : parsed) {
    seen.push_back({d.at("text").get<std::string>(), d.at("tags").get<std::vector<std::string>>()});
  }
  return seen;
}

}  // namespace test_support
