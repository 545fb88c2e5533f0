#pragma once

#include <string>
#include <string_view>

#include "internal/platform/http/app.hpp"

namespace platform::http {

// Serves `input` as the bytes one client sends on one connection, followed by the end of its
// input, through the server's own request reading and answering, without a socket. Returns
// the bytes the server would send back (file bodies included whole). For tests and fuzzing.
std::string ServeBytes(const App& app, std::string_view input);

}  // namespace platform::http
