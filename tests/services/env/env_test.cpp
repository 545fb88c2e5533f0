/*
 * Checks how blog::env::Init turns a command line and a .env file into settings. A test writes a
 * file into a temporary directory, passes its path through InitWith as the -config option, and
 * compares the getters of the returned IEnv or the text of the error. The plain keys go through
 * Load, Read and With, so that a case lists just the fields that differ from the defaults, while
 * the optional settings are asked getter by getter. Cases that end the process or give up root run
 * in death-test children, and the command-line fixture moves the working directory, which the
 * whole process shares.
 */
#include "internal/services/env/env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Fields = std::map<std::string, std::string>;

// A temporary directory removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "env_test.XXXXXX").string();
    // mkdtemp replaces the six X characters inside the buffer it is given, so it needs the
    // writable data() of a string, and pattern holds the real directory name only after the call.
    // A throw here means the object never existed, so the destructor does not run on an empty
    // path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A copy would name the same directory, and whichever of the two was destroyed first would
  // delete it under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The overload taking an error code reports failures there instead of throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

  // Creates or overwrites the file and returns its full path. The name may contain directories:
  // "config/.env" makes config first. Callers pass the c_str() of the result on to InitWith, so
  // they must keep the string alive until that call is done.
  std::string Write(const std::string& name, const std::string& content) const {
    fs::path file = path_ / name;
    fs::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a reader gets the path. Binary mode keeps carriage returns and line feeds exactly as the
    // case wrote them.
    std::ofstream(file, std::ios::binary) << content;
    return file.string();
  }

 private:
  fs::path path_;
};

platform::Result<std::shared_ptr<const blog::IEnv>> InitWith(std::vector<const char*> args) {
  // Init gets an argv in the usual form, with the program name first. The same word comes back in
  // the help text as "Usage of app:", which the death test below compares.
  args.insert(args.begin(), "app");
  return blog::env::Init(static_cast<int>(args.size()), args.data());
}

// Every getter by its key, GA_ENABLED as "true" or "false".
Fields Read(const blog::IEnv& env) {
  return {
      {"ADMIN_EMAIL", env.GetAdminEmail()},
      {"ADMIN_PASSWORD", env.GetAdminPassword()},
      {"ADMIN_USER", env.GetAdminUser()},
      {"APP_PORT", env.GetAppPort()},
      {"DB_HOST", env.GetDBHost()},
      {"DB_NAME", env.GetDBName()},
      {"DB_PASSWORD", env.GetDBPassword()},
      {"DB_PORT", env.GetDBPort()},
      {"DB_USER", env.GetDBUser()},
      {"GA_ENABLED", env.IsGAEnabled() ? "true" : "false"},
      {"SMTP_HOST", env.GetSMTPHost()},
      {"SMTP_PASSWORD", env.GetSMTPPassword()},
      {"SMTP_PORT", env.GetSMTPPort()},
      {"SMTP_USER", env.GetSMTPUser()},
      {"STATIC_VERSION", env.GetStaticVersion()},
  };
}

// The record with the given fields set and every other one at its default.
Fields With(const Fields& set) {
  // The keys here must stay the same fifteen as in Read: the tests compare whole maps, so a key
  // added in just one of the two would fail every file case.
  Fields all = {{"ADMIN_EMAIL", ""},     {"ADMIN_PASSWORD", ""}, {"ADMIN_USER", ""},
                {"APP_PORT", ""},        {"DB_HOST", ""},        {"DB_NAME", ""},
                {"DB_PASSWORD", ""},     {"DB_PORT", ""},        {"DB_USER", ""},
                {"GA_ENABLED", "false"}, {"SMTP_HOST", ""},      {"SMTP_PASSWORD", ""},
                {"SMTP_PORT", ""},       {"SMTP_USER", ""},      {"STATIC_VERSION", ""}};
  // at() throws for a key that is not in the table, so a misspelt key in a case shows up as a
  // failure instead of as an extra field.
  for (const auto& [key, value] : set) all.at(key) = value;
  return all;
}

// Runs one file through Init and returns its plain fields. If Init fails, the failure is recorded
// with its text and an empty map comes back, which can never equal a result of With, as that has
// all fifteen keys. The map owns its strings, so it outlives both the settings and the directory.
Fields Load(const std::string& content) {
  TempDir dir;
  std::string path = dir.Write(".env", content);
  auto env = InitWith({"-config", path.c_str()});
  if (!env) {
    ADD_FAILURE() << env.error().Text();
    return {};
  }
  return Read(**env);
}

// The name becomes the suffix of the test's name, so it must be unique in the suite and consist of
// letters and digits. The expected map lists just the fields that are not at their default; an
// empty one means that the file sets nothing.
struct FileCase {
  const char* name;
  std::string content;
  Fields expected;
};

class EnvFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(EnvFileTest, Reads) { EXPECT_EQ(Load(GetParam().content), With(GetParam().expected)); }

// The last line deliberately has no line feed, so this case also covers a final line that ends
// with the file.
const std::string kAllKeys =
    "APP_PORT=8080\nDB_HOST=db\nDB_PORT=3306\nDB_NAME=blog\nDB_USER=u\nDB_PASSWORD=p\n"
    "SMTP_HOST=mx\nSMTP_PORT=587\nSMTP_USER=me@x\nSMTP_PASSWORD=sp\nSTATIC_VERSION=7\n"
    "GA_ENABLED=true\nADMIN_EMAIL=a@x\nADMIN_USER=admin\nADMIN_PASSWORD=secret";

// The line is trimmed as a whole, but the parts around the equals sign are not: "DB_USER =x" sets
// an unknown key ending in a blank, and "DB_NAME= x" gives " x". A plain value stops at the second
// equals sign, so "a=b=c" gives "a". Trimming knows Unicode spaces, yet a byte order mark is not
// one of them: it stays part of the first key, and APP_PORT is then unknown. A later line replaces
// an earlier one even with an empty value, as DB_NAME shows.
INSTANTIATE_TEST_SUITE_P(
    Files, EnvFileTest,
    testing::Values(
        FileCase{"EveryKeyToItsGetter",
                 kAllKeys,
                 {{"APP_PORT", "8080"},
                  {"DB_HOST", "db"},
                  {"DB_PORT", "3306"},
                  {"DB_NAME", "blog"},
                  {"DB_USER", "u"},
                  {"DB_PASSWORD", "p"},
                  {"SMTP_HOST", "mx"},
                  {"SMTP_PORT", "587"},
                  {"SMTP_USER", "me@x"},
                  {"SMTP_PASSWORD", "sp"},
                  {"STATIC_VERSION", "7"},
                  {"GA_ENABLED", "true"},
                  {"ADMIN_EMAIL", "a@x"},
                  {"ADMIN_USER", "admin"},
                  {"ADMIN_PASSWORD", "secret"}}},
        FileCase{"CrLfLikeLf",
                 "APP_PORT=1\r\nDB_HOST=h\r\nGA_ENABLED=true\r\n",
                 {{"APP_PORT", "1"}, {"DB_HOST", "h"}, {"GA_ENABLED", "true"}}},
        FileCase{"EmptyFile", "", {}},
        FileCase{"ValueCutAtSecondEquals", "DB_PASSWORD=a=b=c\n", {{"DB_PASSWORD", "a"}}},
        FileCase{"EmptyValueAndEmptyKey", "DB_HOST=\n=x\n", {}},
        FileCase{"BlanksAroundEqualsKept", "DB_USER =x\nDB_NAME= x\n", {{"DB_NAME", " x"}}},
        FileCase{"CommentOnlyAtLineStart",
                 "#DB_HOST=a\n \t# DB_NAME=b\nDB_USER=x#y\n",
                 {{"DB_USER", "x#y"}}},
        FileCase{"QuotesKept",
                 "DB_PASSWORD=\"p w\"\nDB_USER='u'\n",
                 {{"DB_PASSWORD", "\"p w\""}, {"DB_USER", "'u'"}}},
        FileCase{"GaOnlyForLowerTrue", "GA_ENABLED=True\n", {}},
        FileCase{"GaUpper", "GA_ENABLED=TRUE\n", {}}, FileCase{"GaOne", "GA_ENABLED=1\n", {}},
        FileCase{"GaYes", "GA_ENABLED=yes\n", {}},
        FileCase{"GaLaterLineTurnsOff", "GA_ENABLED=true\nGA_ENABLED=no\n", {}},
        FileCase{
            "LaterLineWins", "DB_HOST=a\nDB_HOST=b\nDB_NAME=n\nDB_NAME=\n", {{"DB_HOST", "b"}}},
        FileCase{"ByteOrderMarkJoinsFirstKey",
                 "\xEF\xBB\xBF"
                 "APP_PORT=1\nDB_HOST=h\n",
                 {{"DB_HOST", "h"}}},
        FileCase{"KeysAreCaseSensitive", "db_host=h\nDb_Host=h\n", {}},
        FileCase{"LinesWithoutEqualsAndUnknownKeysIgnored", "DB_HOST\nNOPE=1\n\n\n", {}},
        FileCase{"UnicodeSpaceTrimmedAtEndsOnly",
                 "\xC2\xA0\xE3\x80\x80\x0B"
                 "DB_HOST=a\xC2\xA0"
                 "b \xE2\x80\x83\xC2\x85\f\n",
                 {{"DB_HOST",
                   "a\xC2\xA0"
                   "b"}}},
        FileCase{"BlanksAfterValueTrimmedWithLine", "  DB_HOST=h \t\n", {{"DB_HOST", "h"}}},
        FileCase{"LastLineWithoutLineFeedAndTrailingCr",
                 "DB_NAME=n\nDB_HOST=h\r",
                 {{"DB_NAME", "n"}, {"DB_HOST", "h"}}},
        // Many lines, far past the first buffer, must all be seen.
        FileCase{"LongFileOfShortLines",
                 std::string(9000, '\n') + "DB_HOST=h\n" + std::string(70000, '\n') + "DB_NAME=n",
                 {{"DB_HOST", "h"}, {"DB_NAME", "n"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing or empty key means off, and the last line wins. Unlike GA_ENABLED, where any other
// spelling quietly means false, a value such as "On" or "true" makes Init fail.
TEST(EnvResponseKeysTest, StaticCacheIsOnOrOff) {
  for (const auto& [content, on] : std::vector<std::pair<std::string, bool>>{
           {"", false},
           {"STATIC_CACHE=on\n", true},
           {"STATIC_CACHE=off\n", false},
           {"STATIC_CACHE=\n", false},
           {"STATIC_CACHE=on\nSTATIC_CACHE=off\n", false},
       }) {
    TempDir dir;
    const std::string path = dir.Write(".env", content);
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_TRUE(env) << env.error().Text();
    EXPECT_EQ((*env)->IsStaticCacheEnabled(), on) << content;
  }
  for (const char* bad : {"STATIC_CACHE=On\n", "STATIC_CACHE=yes\n", "STATIC_CACHE=true\n"}) {
    TempDir dir;
    const std::string path = dir.Write(".env", bad);
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_FALSE(env) << bad;
    EXPECT_TRUE(env.error().Text().starts_with("STATIC_CACHE: ")) << env.error().Text();
  }
}

// Runs the same checks over six keys, each paired with a pointer to the IEnv getter that must
// answer for it, so a key wired to the wrong getter fails on its "=on" line. A new on/off key
// needs just one more pair here.
TEST(EnvCacheKeysTest, OnOffKeysAreReadAndChecked) {
  for (const auto& [key, getter] :
       std::vector<std::pair<std::string, bool (blog::IEnv::*)() const>>{
           {"CACHE_SINGLE_FLIGHT", &blog::IEnv::IsCacheSingleFlight},
           {"CACHE_SHARED_PARTS", &blog::IEnv::IsCacheSharedParts},
           {"ARTICLE_TOC", &blog::IEnv::IsArticleTocEnabled},
           {"READING_TIME", &blog::IEnv::IsReadingTimeEnabled},
           {"TYPOGRAPHY", &blog::IEnv::IsTypographyEnabled},
           {"SCHEDULED_PUBLISHING", &blog::IEnv::IsScheduledPublishingEnabled},
       }) {
    for (const auto& [content, on] : std::vector<std::pair<std::string, bool>>{
             {"", false},
             {key + "=on\n", true},
             {key + "=off\n", false},
             {key + "=\n", false},
         }) {
      TempDir dir;
      const std::string path = dir.Write(".env", content);
      auto env = InitWith({"-config", path.c_str()});
      ASSERT_TRUE(env) << env.error().Text();
      // The first star takes the shared_ptr out of the result and the second reaches the IEnv, on
      // which the member pointer is then called.
      EXPECT_EQ(((**env).*getter)(), on) << content;
    }
    TempDir dir;
    const std::string path = dir.Write(".env", key + "=yes\n");
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_FALSE(env);
    // The whole text is compared, quotes included; for READING_TIME it is: READING_TIME: "yes" is
    // neither on nor off.
    EXPECT_EQ(env.error().Text(), key + ": \"yes\" is neither on nor off");
  }
}

TEST(EnvCacheKeysTest, CacheFlushIsAllOrAffected) {
  for (const auto& [content, affected] : std::vector<std::pair<std::string, bool>>{
           {"", false},
           {"CACHE_FLUSH=\n", false},
           {"CACHE_FLUSH=all\n", false},
           {"CACHE_FLUSH=affected\n", true},
       }) {
    TempDir dir;
    const std::string path = dir.Write(".env", content);
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_TRUE(env) << env.error().Text();
    EXPECT_EQ((*env)->IsCacheFlushAffected(), affected) << content;
  }
  TempDir dir;
  // The capital letter alone makes the value unknown: the words are compared by case.
  const std::string path = dir.Write(".env", "CACHE_FLUSH=Affected\n");
  auto env = InitWith({"-config", path.c_str()});
  ASSERT_FALSE(env);
  EXPECT_EQ(env.error().Text(), "CACHE_FLUSH: \"Affected\" is neither all nor affected");
}

// A good list comes back exactly as written: "gzip, br" is accepted and keeps its blank. Two
// commas in a row leave an empty name between them, which is reported as the unknown encoding "",
// while a wholly empty value is fine.
TEST(EnvResponseKeysTest, CompressionIsReadAndChecked) {
  struct Case {
    std::string content;
    std::string compression;  // or the error's text
  };
  for (const Case& c : std::vector<Case>{
           {"", ""},
           {"COMPRESSION=br,gzip\n", "br,gzip"},
           {"COMPRESSION=gzip, br\n", "gzip, br"},
           {"COMPRESSION=\n", ""},
           {"COMPRESSION=deflate\n", "COMPRESSION: unknown encoding \"deflate\" (known: br, gzip)"},
           {"COMPRESSION=br,,gzip\n", "COMPRESSION: unknown encoding \"\" (known: br, gzip)"},
           {"COMPRESSION=identity\n",
            "COMPRESSION: unknown encoding \"identity\" (known: br, gzip)"},
           {"COMPRESSION=br,br\n", "COMPRESSION: encoding \"br\" is named twice"},
       }) {
    TempDir dir;
    const std::string path = dir.Write(".env", c.content);
    auto env = InitWith({"-config", path.c_str()});
    // One field serves both outcomes, so the case does not say which it expects. An unexpected
    // error still fails, because its text differs from the list, and an unexpected success fails
    // the comparison below.
    if (!env) {
      EXPECT_EQ(env.error().Text(), c.compression) << c.content;
      continue;
    }
    EXPECT_EQ((*env)->GetCompression(), c.compression) << c.content;
  }
}

// A line of `bytes` bytes before its line feed, setting STATIC_VERSION.
std::string LineOf(std::size_t bytes) {
  // The key with its equals sign takes 15 bytes, so LineOf(65535) holds 65520 letters. The
  // argument must be at least 15, or the unsigned subtraction wraps round to a huge length.
  const std::string key = "STATIC_VERSION=";
  return key + std::string(bytes - key.size(), 'v');
}

// The limit is 65535 bytes, not counting the line feed. The long line is tried between two short
// ones, to show that reading goes on correctly after it, and alone as an unfinished last line.
TEST(EnvLineLimitTest, LongestLineIsReadWithOrWithoutLineFeed) {
  const std::string longest = LineOf(65535);
  // Drops the 15 bytes of "STATIC_VERSION=" and leaves the value.
  const std::string value = longest.substr(15);
  EXPECT_EQ(Load("DB_HOST=h\n" + longest + "\nDB_NAME=n\n"),
            With({{"DB_HOST", "h"}, {"STATIC_VERSION", value}, {"DB_NAME", "n"}}));
  EXPECT_EQ(Load(longest), With({{"STATIC_VERSION", value}}));
}

TEST(EnvLineLimitTest, OneByteMoreIsAnError) {
  TempDir dir;
  // 65536 bytes are refused with and without a line feed. In the last case 65535 bytes plus the
  // carriage return again make 65536.
  const std::vector<std::string> contents = {
      "DB_HOST=h\n" + LineOf(65536) + "\n",
      LineOf(65536),
      // The carriage return counts: it is only removed once the line has been read.
      LineOf(65535) + "\r\n",
  };
  for (const std::string& content : contents) {
    // Each round overwrites the same file, so the path in the expected text stays the same.
    std::string path = dir.Write(".env", content);
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_FALSE(env) << content.size();
    EXPECT_EQ(env.error().Text(), "read " + path + ": line too long");
  }
}

// The first word of the text tells which step failed. "-config=" gives an empty path, hence the
// gap in "open :". A directory can be opened and fails only when it is read, so its error starts
// with "read".
TEST(EnvErrorTest, OpenAndReadErrorsNameThePathAndTheReason) {
  TempDir dir;
  // Both strings are named variables because the cases keep raw pointers into them until the loop
  // has run.
  std::string missing = (dir.path() / "missing.env").string();
  std::string directory = dir.path().string();
  struct Case {
    std::vector<const char*> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"-config", missing.c_str()}, "open " + missing + ": no such file or directory"},
      {{"-config="}, "open : no such file or directory"},
      {{"-config", directory.c_str()}, "read " + directory + ": is a directory"},
  };
  for (const Case& c : cases) {
    auto env = InitWith(c.args);
    ASSERT_FALSE(env) << c.error;
    EXPECT_EQ(env.error().Text(), c.error);
  }
}

TEST(EnvDeathTest, UnreadableFileIsPermissionDenied) {
  TempDir dir;
  // mkdtemp makes the directory accessible to its owner alone. The child may run as another user,
  // who needs the execute bit to get through the directory; without it the refusal would come from
  // the directory and not from the file's own mode.
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::string path = dir.Write(".env", "DB_HOST=h\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root reads any file, so the child gives up root before it tries.
  auto attempt = [&] {
    // Exit code 3 keeps a failed change of user apart from the expected 0, so the test cannot pass
    // while still running as root. When the tests are not started by root, the call is skipped.
    if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(3);
    auto env = InitWith({"-config", path.c_str()});
    // The parent matches what the child writes to stderr. That stream is not held back in a
    // buffer, which matters because _Exit need not flush anything.
    std::fputs(env ? "no error" : env.error().Text().c_str(), stderr);
    std::_Exit(0);
  };
  // The statement runs in a child process, so neither the change of user nor the exit touches the
  // test program. The path is used as part of a regular expression, where its dots match any
  // character.
  EXPECT_EXIT(attempt(), testing::ExitedWithCode(0), "^open " + path + ": permission denied$");
}

// Runs with the working directory inside a tree laid out like the deployed one, whose
// default config sets DB_HOST=default.
class EnvCommandLineTest : public testing::Test {
 protected:
  // From cmd/app the default path "../../config/.env" leads to the file written here. The old
  // working directory must be saved before the change, as TearDown goes back to it.
  void SetUp() override {
    dir_.Write("config/.env", "DB_HOST=default\n");
    fs::create_directories(dir_.path() / "cmd" / "app");
    previous_ = fs::current_path();
    fs::current_path(dir_.path() / "cmd" / "app");
  }
  // Runs before the members are destroyed, so the process has left the tree by the time dir_
  // deletes it. Without this, later tests would start in a directory that no longer exists.
  void TearDown() override { fs::current_path(previous_); }

  // An error is turned into a string starting with "error: ", so a failed Init shows its reason in
  // the comparison instead of stopping the test.
  std::string DbHost(std::vector<const char*> args) {
    auto env = InitWith(std::move(args));
    return env ? (*env)->GetDBHost() : "error: " + env.error().Text();
  }

  TempDir dir_;
  fs::path previous_;
};

// One and two dashes, and a separate or attached value, mean the same, and the last option wins.
// The first argument that is not an option ends the search: after "serve" the -config is not
// looked at and the default file is read. A relative path counts from the working directory, here
// cmd/app.
TEST_F(EnvCommandLineTest, PathComesFromTheLastOptionBeforeAnyOtherArgument) {
  std::string a = dir_.Write("a.env", "DB_HOST=a\n");
  std::string b = dir_.Write("b.env", "DB_HOST=b\n");
  EXPECT_EQ(DbHost({}), "default");
  EXPECT_EQ(DbHost({"-config", a.c_str(), "--config", b.c_str()}), "b");
  // The joined string is a temporary that lives until the end of the whole expression, long enough
  // for the call to read its pointer.
  EXPECT_EQ(DbHost({("-config=" + b).c_str()}), "b");
  EXPECT_EQ(DbHost({"serve", "-config", a.c_str()}), "default");
  EXPECT_EQ(DbHost({"-config", "../../a.env"}), "a");
}

// The path given before -h does not exist, yet the exit code is 0 with just the help on stderr, so
// the command line is dealt with before any file is opened. The second pattern has no end mark,
// because the rest of the usage text follows it.
TEST(EnvDeathTest, HelpExitsZeroAndBadCommandLineExitsTwoBeforeAnyFileIsOpened) {
  EXPECT_EXIT(InitWith({"-config", "/nonexistent/.env", "-h"}), testing::ExitedWithCode(0),
              "^Usage of app:\n  -config string\n    \tpath to \\.env config \\(default "
              "\"\\.\\./\\.\\./config/\\.env\"\\)\n$");
  EXPECT_EXIT(InitWith({"-config"}), testing::ExitedWithCode(2),
              "^flag needs an argument: -config\nUsage of app:\n");
}

}  // namespace

// The optional settings are checked once the file is read.
TEST(EnvOptionalSettingsTest, GoodValuesReachTheirGetters) {
  // The initial values 0 and 2 are what the getters return for a missing or empty key, so a case
  // names these fields only when its file changes them.
  struct Case {
    std::string content;
    std::string siteURL;
    std::size_t pageSize;
    std::size_t statementCache = 0;
    std::size_t idleConnections = 2;
  };
  // An empty value counts as missing, which is not the same as zero: DB_IDLE_CONNECTIONS gives 2
  // when empty and 0 when set to 0. One trailing slash is dropped from SITE_URL, and "007" is read
  // as the decimal number 7. The values 1000 and 1048576 are the largest accepted; the next test
  // refuses each plus one.
  const std::vector<Case> cases = {
      {"", "", 0},
      {"SITE_URL=\nPAGE_SIZE=\nDB_STATEMENT_CACHE=\n", "", 0},
      {"SITE_URL=https://blog.example.ru\nPAGE_SIZE=10\nDB_STATEMENT_CACHE=64\n",
       "https://blog.example.ru", 10, 64},
      {"SITE_URL=http://localhost:8080/\nPAGE_SIZE=0\nDB_STATEMENT_CACHE=0\n"
       "DB_IDLE_CONNECTIONS=0\n",
       "http://localhost:8080", 0, 0, 0},
      {"DB_IDLE_CONNECTIONS=64\n", "", 0, 0, 64},
      {"DB_IDLE_CONNECTIONS=\n", "", 0, 0, 2},
      {"SITE_URL=http://127.0.0.1:1\nPAGE_SIZE=1000\nDB_STATEMENT_CACHE=1048576\n",
       "http://127.0.0.1:1", 1000, 1048576},
      {"SITE_URL=http://[::1]:8080\nPAGE_SIZE=007\n", "http://[::1]:8080", 7},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The author is added to every case, to show that text outside ASCII arrives unchanged next to
    // any of the other settings.
    std::string path = dir.Write(".env", c.content + "SITE_AUTHOR=Автор Блога\n");
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_TRUE(env) << c.content << env.error().Text();
    EXPECT_EQ((*env)->GetSiteURL(), c.siteURL) << c.content;
    EXPECT_EQ((*env)->GetPageSize(), c.pageSize) << c.content;
    EXPECT_EQ((*env)->GetDBStatementCache(), c.statementCache) << c.content;
    EXPECT_EQ((*env)->GetDBIdleConnections(), c.idleConnections) << c.content;
    EXPECT_EQ((*env)->GetSiteAuthor(), "Автор Блога");
  }
  TempDir dir;
  std::string path = dir.Write(".env", "ADMIN_ALLOW=127.0.0.1,10.0.0.0/8,::1\n");
  auto env = InitWith({"-config", path.c_str()});
  ASSERT_TRUE(env) << env.error().Text();
  EXPECT_EQ((*env)->GetAdminAllow(), "127.0.0.1,10.0.0.0/8,::1");
  EXPECT_EQ((*env)->GetSearchIndexDir(), "../../.local/search") << "the default";
  EXPECT_EQ((*env)->GetRelatedArticles(), 0u) << "the default";

  // A second directory leaves env and its file alone, as env is asked again below for the defaults
  // of the ActivityPub keys.
  TempDir search;
  auto set =
      InitWith({"-config",
                search.Write(".env", "SEARCH_INDEX_DIR=/srv/index\nRELATED_ARTICLES=3\n").c_str()});
  ASSERT_TRUE(set) << set.error().Text();
  EXPECT_EQ((*set)->GetSearchIndexDir(), "/srv/index");
  EXPECT_EQ((*set)->GetRelatedArticles(), 3u);
  EXPECT_FALSE((*env)->IsActivityPubEnabled());
  EXPECT_EQ((*env)->GetActivityPubUser(), "blog");

  // Replaces the first file, then env is loaded anew from the same path. SITE_URL has to be there:
  // ACTIVITYPUB=on without it is an error, as the next test shows.
  path = dir.Write(".env",
                   "SITE_URL=https://blog.example.ru\nACTIVITYPUB=on\nACTIVITYPUB_USER=notes\n"
                   "ACTIVITYPUB_ALLOW_PRIVATE=on\n");
  env = InitWith({"-config", path.c_str()});
  ASSERT_TRUE(env) << env.error().Text();
  EXPECT_TRUE((*env)->IsActivityPubEnabled());
  EXPECT_EQ((*env)->GetActivityPubUser(), "notes");
  EXPECT_TRUE((*env)->IsActivityPubPrivateAllowed());
}

TEST(EnvOptionalSettingsTest, BadValuesAreAnErrorNamingTheKey) {
  // Several values lie just past a limit: port 65536, page size 1001, 1048577 statements, 100001
  // connections, prefix length 33, 21 related articles and a user name of 65 characters. The
  // number of 23 digits does not fit in 64 bits and must be refused, not wrapped. A blank after
  // the equals sign stays in the value and spoils it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SITE_URL=blog.example.ru", "SITE_URL"},
      {"SITE_URL=ftp://blog.example.ru", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru/blog", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru?x=1", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru#top", "SITE_URL"},
      {"SITE_URL=https://", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru:0", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru:65536", "SITE_URL"},
      {"SITE_URL=https://blog.example.ru:", "SITE_URL"},
      {"SITE_URL=https://user@blog.example.ru", "SITE_URL"},
      {"SITE_URL=https://blog..ru", "SITE_URL"},
      {"SITE_URL= https://blog.example.ru", "SITE_URL"},
      {"PAGE_SIZE=-1", "PAGE_SIZE"},
      {"PAGE_SIZE=+5", "PAGE_SIZE"},
      {"PAGE_SIZE=ten", "PAGE_SIZE"},
      {"PAGE_SIZE=5 5", "PAGE_SIZE"},
      {"PAGE_SIZE=1.5", "PAGE_SIZE"},
      {"PAGE_SIZE=1001", "PAGE_SIZE"},
      {"PAGE_SIZE=99999999999999999999999", "PAGE_SIZE"},
      {"DB_STATEMENT_CACHE=-1", "DB_STATEMENT_CACHE"},
      {"DB_STATEMENT_CACHE=on", "DB_STATEMENT_CACHE"},
      {"DB_STATEMENT_CACHE= 64", "DB_STATEMENT_CACHE"},
      {"DB_STATEMENT_CACHE=1048577", "DB_STATEMENT_CACHE"},
      {"DB_IDLE_CONNECTIONS=-1", "DB_IDLE_CONNECTIONS"},
      {"DB_IDLE_CONNECTIONS=many", "DB_IDLE_CONNECTIONS"},
      {"DB_IDLE_CONNECTIONS=100001", "DB_IDLE_CONNECTIONS"},
      {"ADMIN_ALLOW=localhost", "ADMIN_ALLOW"},
      {"ADMIN_ALLOW=10.0.0.0/33", "ADMIN_ALLOW"},
      {"RELATED_ARTICLES=-1", "RELATED_ARTICLES"},
      {"RELATED_ARTICLES=three", "RELATED_ARTICLES"},
      {"RELATED_ARTICLES=21", "RELATED_ARTICLES"},
      {"ACTIVITYPUB=yes", "ACTIVITYPUB"},
      {"ACTIVITYPUB=on", "ACTIVITYPUB, SITE_URL"},
      {"ACTIVITYPUB_ALLOW_PRIVATE=1", "ACTIVITYPUB_ALLOW_PRIVATE"},
      {"ACTIVITYPUB_USER=blog@example.ru", "ACTIVITYPUB_USER"},
      {"ACTIVITYPUB_USER=" + std::string(65, 'a'), "ACTIVITYPUB_USER"},
  };
  for (const auto& [line, key] : cases) {
    TempDir dir;
    std::string path = dir.Write(".env", line + "\n");
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_FALSE(env) << line;
    // The colon belongs to the comparison: it tells "ACTIVITYPUB: " from "ACTIVITYPUB, SITE_URL:
    // ", the text that blames both keys.
    EXPECT_TRUE(env.error().Text().starts_with(key + ": ")) << env.error().Text();
  }
}

// "password" with the salt "somesalt" at m=64 MiB, t=2, p=1.
constexpr const char* kAdminHash =
    "$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc";

// The hash has equals signs of its own, so this key is exempt from the cut that plain values get;
// with it, only "$argon2id$v" would be left. The empty ADMIN_PASSWORD line counts as not set, so
// the two keys do not clash.
TEST(EnvAdminPasswordHashTest, HashIsReadWholeWithItsEqualSigns) {
  TempDir dir;
  std::string path = dir.Write(".env", "ADMIN_USER=admin\nADMIN_PASSWORD=\nADMIN_PASSWORD_HASH=" +
                                           std::string(kAdminHash) + "\n");
  auto env = InitWith({"-config", path.c_str()});
  ASSERT_TRUE(env) << env.error().Text();
  EXPECT_EQ((*env)->GetAdminPasswordHash(), kAdminHash);
  EXPECT_EQ((*env)->GetAdminPassword(), "");
}

TEST(EnvAdminPasswordHashTest, BothPasswordsOrABadHashAreAnErrorNamingTheKeys) {
  const std::string hash = kAdminHash;
  // The clash is found in either order of the lines, so it is not tied to reading one key before
  // the other. Cutting 30 characters leaves 13 of the 43 in the hash's last part. The last case
  // changes only the memory cost, from 65536 to 4194304 KiB, which is 4 GiB.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ADMIN_PASSWORD=secret\nADMIN_PASSWORD_HASH=" + hash,
       "ADMIN_PASSWORD, ADMIN_PASSWORD_HASH: "},
      {"ADMIN_PASSWORD_HASH=" + hash + "\nADMIN_PASSWORD=secret",
       "ADMIN_PASSWORD, ADMIN_PASSWORD_HASH: "},
      {"ADMIN_PASSWORD_HASH=secret", "ADMIN_PASSWORD_HASH: "},
      {"ADMIN_PASSWORD_HASH=" + hash.substr(0, hash.size() - 30), "ADMIN_PASSWORD_HASH: "},
      {"ADMIN_PASSWORD_HASH=$argon2id$v=19$m=4194304,t=2,p=1$c29tZXNhbHQ$"
       "CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc",
       "ADMIN_PASSWORD_HASH: costs out of range"},
  };
  for (const auto& [content, start] : cases) {
    TempDir dir;
    std::string path = dir.Write(".env", content + "\n");
    auto env = InitWith({"-config", path.c_str()});
    ASSERT_FALSE(env) << content;
    EXPECT_TRUE(env.error().Text().starts_with(start)) << env.error().Text();
  }
}
