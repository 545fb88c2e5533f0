/*
 * Builds the whole line in memory, from the local time, the call site and the message, before
 * handing it to standard error.
 */
#include "internal/platform/mysql/diagnostic.hpp"

#include <cstdio>
#include <ctime>
#include <string>

namespace platform::mysql {

void Diagnose(std::string_view message, std::source_location where) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The _r form fills a local struct, so threads share no buffer.
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);

  std::string_view file = where.file_name();
  // "a/b/c.cpp" becomes "c.cpp"; a name without a slash stays whole.
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);

  std::string line = "[mysql] ";
  line += stamp;
  line += ' ';
  line += file;
  line += ':';
  line += std::to_string(where.line());
  line += ": ";
  line += message;
  line += '\n';
  // One write per line, so lines of concurrent statements never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace platform::mysql
