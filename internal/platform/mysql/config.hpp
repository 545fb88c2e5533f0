#pragma once

#include <string>

namespace platform::mysql {

// Where and as whom the pool logs in. Values are used exactly as given.
struct Config {
  std::string user;
  std::string password;
  std::string host;
  std::string port;
  std::string database;
};

}  // namespace platform::mysql
