/*
 * Checks command-line parsing with a table of argument lists, then the usage text and both
 * outcomes of ParseOrExit. Value, Help and Bad build the table rows, and the parameterised test
 * runs each row on a fresh FlagSet with one option, -config. String hands out a reference that
 * parsing fills in later, so the tests register the option first, then parse, then read it.
 */
#include "internal/platform/flag/flag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::flag::FlagSet;
using platform::flag::Parsed;

// Compared as a whole, so the spaces, the tab and the final newline all count.
constexpr const char* kUsage =
    "Usage of ./app:\n"
    "  -config string\n"
    "    \tpath to .env config (default \"../../config/.env\")\n";

enum class Expect { kValue, kHelp, kError };

struct Case {
  // These are views, and gtest keeps the rows until the tests run, so build rows from string
  // literals.
  std::vector<std::string_view> args;
  Expect expect;
  // The value of -config, or the error text.
  std::string text;
};

Case Value(std::vector<std::string_view> args, std::string config) {
  return {std::move(args), Expect::kValue, std::move(config)};
}
Case Help(std::vector<std::string_view> args) { return {std::move(args), Expect::kHelp, ""}; }
Case Bad(std::vector<std::string_view> args, std::string error) {
  return {std::move(args), Expect::kError, std::move(error)};
}

class FlagParseTest : public testing::TestWithParam<Case> {};

TEST_P(FlagParseTest, Parses) {
  const Case& c = GetParam();
  FlagSet flags("./app");
  // Keep this a reference: a copy would still hold the default after Parse.
  const std::string& config = flags.String("config", "../../config/.env", "path to .env config");
  auto parsed = flags.Parse(c.args);
  if (c.expect == Expect::kError) {
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().Text(), c.text);
    return;
  }
  ASSERT_TRUE(parsed) << parsed.error().Text();
  // Asking for help is a successful parse with its own result, not an error. The value of -config
  // is left unchecked in that case.
  EXPECT_EQ(*parsed, c.expect == Expect::kHelp ? Parsed::kHelp : Parsed::kOptions);
  if (c.expect == Expect::kValue) {
    EXPECT_EQ(config, c.text);
  }
}

// An unknown or incomplete option is reported with one dash however it was typed, so "--nope=1"
// gives "-nope", while a syntax error repeats the argument as given. Names are case-sensitive:
// "-Config" is unknown.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FlagParseTest,
    testing::Values(Value({}, "../../config/.env"), Value({"-config", "a.env"}, "a.env"),
                    Value({"--config", "a.env"}, "a.env"), Value({"-config=a.env"}, "a.env"),
                    Value({"--config=a.env"}, "a.env"),
                    // The value keeps every "=" after the first, and may be empty.
                    Value({"-config=a=b"}, "a=b"), Value({"-config="}, ""),
                    // The next argument is the value whatever it looks like.
                    Value({"-config", "-h"}, "-h"), Value({"-config", "--"}, "--"),
                    // The last of several counts.
                    Value({"-config", "a", "--config=b"}, "b"),
                    // "--", a lone "-" and any non-option end the options; what follows is ignored.
                    Value({"--", "-config", "a"}, "../../config/.env"),
                    Value({"-", "-config", "a"}, "../../config/.env"),
                    Value({"x", "-config", "a"}, "../../config/.env"),
                    Value({"-config", "a", "x", "-nope"}, "a"), Help({"-h"}), Help({"-help"}),
                    Help({"--help"}), Help({"--h"}), Help({"-help=1"}),
                    Help({"-config", "a", "-h"}),
                    Bad({"-nope"}, "flag provided but not defined: -nope"),
                    Bad({"--nope=1"}, "flag provided but not defined: -nope"),
                    Bad({"-Config", "a"}, "flag provided but not defined: -Config"),
                    Bad({"-config"}, "flag needs an argument: -config"),
                    Bad({"--config"}, "flag needs an argument: -config"),
                    Bad({"---config", "a"}, "bad flag syntax: ---config"),
                    Bad({"-=a"}, "bad flag syntax: -=a"), Bad({"--=a"}, "bad flag syntax: --=a"),
                    // An error ends parsing before later help.
                    Bad({"-nope", "-h"}, "flag provided but not defined: -nope")));

TEST(FlagUsageTest, ListsEachOptionWithTypeHelpAndQuotedDefault) {
  FlagSet flags("./app");
  flags.String("config", "../../config/.env", "path to .env config");
  EXPECT_EQ(flags.Usage(), kUsage);
}

TEST(FlagDeathTest, ParseOrExitEndsWithUsageOnStandardError) {
  // Takes a whole argv with the program name first, unlike the table rows, which hold only what
  // follows it.
  auto run = [](std::vector<const char*> argv) {
    FlagSet flags(argv[0]);
    flags.String("config", "../../config/.env", "path to .env config");
    flags.ParseOrExit(static_cast<int>(argv.size()), argv.data());
  };
  // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test run, and
  // matches the pattern against standard error. Help exits with 0.
  EXPECT_EXIT(run({"./app", "-help"}), testing::ExitedWithCode(0),
              "^Usage of \\./app:\n  -config string\n");
  // A bad option exits with 2 and prints its error ahead of the usage.
  EXPECT_EXIT(run({"./app", "-x"}), testing::ExitedWithCode(2),
              "^flag provided but not defined: -x\nUsage of \\./app:\n");
}

TEST(FlagTest, ParseOrExitReturnsForValidOptions) {
  FlagSet flags("app");
  const std::string& config = flags.String("config", "d", "h");
  // The program name must be skipped: taken as an argument, "app" would be a non-option, end the
  // parsing and leave config at "d".
  const char* argv[] = {"app", "-config", "c"};
  flags.ParseOrExit(3, argv);
  EXPECT_EQ(config, "c");
}

}  // namespace
