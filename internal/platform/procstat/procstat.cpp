/*
 * Splits the stat line of the running process into fields that keep the numbers proc(5) gives
 * them, from 1, with index 0 left empty.
 */
#include "internal/platform/procstat/procstat.hpp"

#include <fstream>
#include <sstream>

namespace platform::procstat {

std::vector<std::string> Parse(std::string_view line) {
  const std::size_t open = line.find('(');
  // The command name may itself hold spaces and parentheses, so it runs to the last one: 7 (a) b)
  // S gives 7, then a) b, then S.
  const std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return {};
  }
  std::vector<std::string> fields(1);
  std::istringstream pid{std::string(line.substr(0, open))};
  fields.emplace_back();
  pid >> fields.back();
  fields.emplace_back(line.substr(open + 1, close - open - 1));
  std::istringstream rest{std::string(line.substr(close + 1))};
  for (std::string field; rest >> field;) fields.push_back(std::move(field));
  return fields;
}

std::vector<std::string> ReadSelf() {
  std::ifstream in("/proc/self/stat");
  // Stays empty when the file cannot be read, and Parse then returns an empty list.
  std::string line;
  std::getline(in, line);
  return Parse(line);
}

}  // namespace platform::procstat
