#pragma once

#include <cstddef>
#include <string>

namespace platform::mysql {

// Where and as whom the pool logs in. Values are used exactly as given.
struct Config {
  std::string user;
  std::string password;
  std::string host;
  std::string port;
  std::string database;
  // Prepared statements each connection keeps for reuse, by text; 0: each statement with
  // parameters is prepared, executed once and released.
  std::size_t statement_cache = 0;
  // Connections kept idle for the next statements; one handed back beyond this is closed.
  std::size_t max_idle = 2;
};

}  // namespace platform::mysql
