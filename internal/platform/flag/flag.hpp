#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::flag {

enum class Parsed { kOptions, kHelp };

// A set of command-line options that take a text value. An option is written with one or two
// leading "-", its value after "=" or as the next argument; "--" or the first argument that
// is not an option ends the options, and the arguments after them are left alone.
class FlagSet {
 public:
  // The program name as invoked; it heads the usage text.
  explicit FlagSet(std::string program);

  // Registers the option `name` (without "-"), holding `default_value` until it is given.
  // The returned value lives as long as the set and follows what Parse() reads.
  const std::string& String(std::string name, std::string default_value, std::string help);

  // Parses the arguments that follow the program name. kHelp for -h / -help (with one or two
  // "-"); an error for bad syntax, an undefined option or a missing value. The last value
  // given for an option counts.
  platform::Result<Parsed> Parse(std::span<const std::string_view> args);

  // Parses argv[1..] the way a program's entry does: on a help request writes the usage text
  // to standard error and exits with status 0; on an error writes the error line, then the
  // usage text, to standard error and exits with status 2.
  void ParseOrExit(int argc, const char* const argv[]);

  // "Usage of <program>:" and two lines per option, in name order.
  std::string Usage() const;

 private:
  struct Option {
    std::string value;
    std::string default_value;
    std::string help;
  };

  std::string program_;
  std::map<std::string, Option, std::less<>> options_;
};

}  // namespace platform::flag
