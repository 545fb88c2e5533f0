#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blog::importer {

// What an import did: the counts, and one line for every item passed over or changed, with
// its reason.
struct Report {
  std::int64_t articles = 0;         // written now
  std::int64_t alreadyImported = 0;  // by an earlier run, passed over
  std::int64_t tags = 0;
  std::int64_t media = 0;
  std::int64_t redirects = 0;
  std::int64_t pages = 0;
  std::int64_t comments = 0;
  std::vector<std::string> lines;

  // The report as the command line and the admin page show it.
  std::string Text() const;
};

}  // namespace blog::importer
