#pragma once

#include <memory>

#include "internal/interfaces/env.hpp"
#include "internal/platform/error/error.hpp"

namespace blog::env {

// Loads the configuration named by the command line's -config option (default
// "../../config/.env", relative to the working directory). A help request ends the process
// with status 0 and a bad command line with status 2, both after writing to standard error;
// a file that can't be opened or read, or holds a line over 65,535 bytes, is an error.
platform::Result<std::shared_ptr<const IEnv>> Init(int argc, const char* const argv[]);

}  // namespace blog::env
