/*
 * Tests the template engine that initEngine builds, with real template files in a temporary
 * directory. The templates are found by a path relative to the working directory, so the fixture
 * moves the whole process there and back. A test writes its files, then calls Init, then renders
 * pages inside "_layout". Load errors are judged by the captured output, render errors by the text
 * that Render returns.
 */
#include "internal/server/engine.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "tests/support/env/fake_env.hpp"

namespace blog::server {
namespace {

namespace fs = std::filesystem;
using platform::Value;
using test_support::FakeEnv;

// Runs in <root>/cmd/app, as the server does, with templates in <root>/internal/templates.
class InitEngine : public ::testing::Test {
 protected:
  // The test name and process id keep parallel runs apart, and leftovers of an earlier run are
  // removed first. The old working directory must be saved before the change, or TearDown could
  // not return to it.
  void SetUp() override {
    root_ =
        fs::path(::testing::TempDir()) /
        ("engine-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "cmd/app");
    saved_ = fs::current_path();
    fs::current_path(root_ / "cmd/app");
  }
  // The process leaves the directory before it is deleted, so later tests do not start in one that
  // is gone.
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(root_);
  }

  void Write(const std::string& name, const std::string& text) {
    fs::path p = root_ / "internal/templates" / name;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the engine loads it.
    std::ofstream(p) << text;
  }

  // initEngine with its standard output captured into `printed`.
  std::shared_ptr<const platform::tmpl::Engine> Init(const IEnv& env, std::string& printed) {
    ::testing::internal::CaptureStdout();
    auto engine = initEngine(env);
    printed = ::testing::internal::GetCapturedStdout();
    return engine;
  }

  // An error comes back as text with "error: " in front, so one comparison covers both good and
  // failed renders.
  static std::string Render(const platform::tmpl::Engine& e, std::string_view page,
                            const Value& data = Value()) {
    std::string out;
    if (platform::Error err = e.Render(out, page, data, "_layout")) return "error: " + err.Text();
    return out;
  }

  fs::path root_;
  fs::path saved_;
};

TEST_F(InitEngine, GridSepMarksTheEndOfEveryFullRowButTheLast) {
  Write("_layout.html", "{{ embed }}");
  Write("grid.html", "{{ gridsep .i .l }}");
  FakeEnv env;
  std::string printed;
  auto engine = Init(env, printed);
  EXPECT_EQ(printed, "");
  struct Case {
    int i, l;
    const char* want;
  };
  // Rows hold three items and i counts from 0. With 9 items, 2 and 5 end a row that has another
  // after it; 8 ends the last row and 0 ends none. With 3 items, 2 is already the last.
  for (const Case& c : {Case{2, 9, "true"}, Case{5, 9, "true"}, Case{2, 3, "false"},
                        Case{8, 9, "false"}, Case{0, 9, "false"}}) {
    EXPECT_EQ(Render(*engine, "grid", Value(Value::Map{{"i", c.i}, {"l", c.l}})), c.want)
        << c.i << "," << c.l;
  }
  // The text "2" is not converted to a number; the call fails and names the template and its line.
  EXPECT_EQ(Render(*engine, "grid", Value(Value::Map{{"i", "2"}, {"l", 9}})),
            "error: template: grid:1: error calling gridsep: gridsep takes two integers");
}

TEST_F(InitEngine, FunctionsReadTheConfigurationAndTheClock) {
  Write("_layout.html", "{{ embed }}");
  Write("f.html",
        "<link href=\"/css/site.css?v={{ version }}\">{{ if ga }}ga{{ end }} {{ now.Year }} "
        "{{ .t | noescape }} {{ .t }} {{ now.Format \"%Y\" }}");
  FakeEnv env;
  env.static_version = "v1";
  std::string printed;
  auto engine = Init(env, printed);
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const std::string year = std::to_string(local.tm_year + 1900);
  Value data = Value::Map{{"t", "<b>x</b>"}};
  EXPECT_EQ(Render(*engine, "f", data), "<link href=\"/css/site.css?v=v1\"> " + year +
                                            " <b>x</b> &lt;b&gt;x&lt;/b&gt; " + year);
  // Changed after the engine was built, yet the next render shows it: the functions read the
  // settings at each call, so env must live as long as the engine is used. Inside the link the
  // space and the ampersand are percent-encoded.
  env.static_version = "v 2&";
  env.ga_enabled = true;
  EXPECT_EQ(Render(*engine, "f", data), "<link href=\"/css/site.css?v=v%202%26\">ga " + year +
                                            " <b>x</b> &lt;b&gt;x&lt;/b&gt; " + year);
}

TEST_F(InitEngine, LoadErrorIsPrintedAndStartUpGoesOn) {
  Write("_layout.html", "{{ embed }}");
  Write("index.html", "ok");
  // The broken page must cost only itself: its error is printed, and the index page still renders.
  Write("z.html", "{{ .x");
  FakeEnv env;
  std::string printed;
  auto engine = Init(env, printed);
  EXPECT_EQ(printed, "views: template: z:1: unclosed action\n");
  EXPECT_EQ(Render(*engine, "index"), "ok");
}

TEST_F(InitEngine, MissingTemplateDirectory) {
  FakeEnv env;
  std::string printed;
  auto engine = Init(env, printed);
  // Seen from cmd/app, this path leads to internal/templates under the root. An engine is returned
  // even so, and the lack of pages shows only when one is rendered.
  EXPECT_EQ(printed,
            "views: template: cannot read directory ./../../internal/templates: No such file or "
            "directory\n");
  EXPECT_EQ(Render(*engine, "index"), "error: render: template index does not exist");
}

}  // namespace
}  // namespace blog::server
