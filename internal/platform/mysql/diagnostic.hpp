#pragma once

#include <source_location>
#include <string_view>

namespace platform::mysql {

// Writes the client's own diagnostic line to standard error:
// "[mysql] YYYY/MM/DD HH:MM:SS file.cpp:123: message".
void Diagnose(std::string_view message,
              std::source_location where = std::source_location::current());

}  // namespace platform::mysql
