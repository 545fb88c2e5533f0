/*
 * Writes template files into a temporary directory, loads them with an Engine and checks what can
 * be rendered afterwards. The tests follow one order: write the files, construct the Engine on the
 * root, call Load, then render a page inside a layout. They cover how names come from paths, what
 * remains after a failed or repeated Load, how data reaches pages, layouts and partials, and
 * whether one Engine can serve several threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "internal/platform/template/engine.hpp"

namespace platform::tmpl {
namespace {

namespace fs = std::filesystem;

// A template directory of its own for each test.
class Dir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests of one process apart and the process id keeps parallel runs apart.
    root_ =
        fs::path(::testing::TempDir()) /
        ("tmpl-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
         "-" + std::to_string(::getpid()));
    // Process ids are reused, so files left by an aborted run could otherwise be loaded as
    // templates.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before a following Load reads it.
    std::ofstream(root_ / rel) << text;
  }

  // Folds failure into the returned string, so a test can compare either outcome with one
  // expectation. Output written before an error is dropped.
  std::string Render(const Engine& e, std::string_view name, std::string_view layout,
                     const Value& data = Value()) {
    std::string out;
    if (Error err = e.Render(out, name, data, layout)) return "error: " + err.Text();
    return out;
  }

  fs::path root_;
};

// A name is the path below the root without the extension, so "admin/_layout" and "_layout" are
// separate templates. The extension is matched by case, which leaves page.HTML out.
TEST_F(Dir, NamesAreRelativePathsOfHtmlFiles) {
  Write("_layout.html", "[{{ embed }}]");
  Write("admin/_layout.html", "admin[{{ embed }}]");
  Write("admin/deeper/page.html", "deep");
  Write("index.html", "{{ template \"admin/deeper/page\" }}");
  Write("notes.txt", "not a template");
  Write("page.HTML", "not a template either");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  EXPECT_EQ(Render(e, "index", "_layout"), "[deep]");
  EXPECT_EQ(Render(e, "admin/deeper/page", "admin/_layout"), "admin[deep]");
  EXPECT_EQ(Render(e, "notes", "_layout"), "error: render: template notes does not exist");
  EXPECT_EQ(Render(e, "page", "_layout"), "error: render: template page does not exist");
  EXPECT_EQ(Render(e, "index", "admin/missing"),
            "error: render: layout admin/missing does not exist");
}

// Loading goes in sorted order and stops at the first error, but keeps what it already has:
// "a/inner" still renders, while the broken "b" and the valid "c" after it don't exist.
TEST_F(Dir, FirstBrokenTemplateStopsTheWalk) {
  Write("_layout.html", "{{ embed }}");
  Write("a/inner.html", "inner");  // the directory "a" sorts before "b.html"
  Write("b.html", "{{ if }}");
  Write("c.html", "late");
  Engine e(root_.string(), ".html");
  EXPECT_EQ(e.Load().Text(), "template: b:1: missing value for condition");
  EXPECT_EQ(Render(e, "a/inner", "_layout"), "inner");
  EXPECT_EQ(Render(e, "b", "_layout"), "error: render: template b does not exist");
  EXPECT_EQ(Render(e, "c", "_layout"), "error: render: template c does not exist");
}

TEST_F(Dir, MissingDirectoryLeavesAnEmptySet) {
  Engine e((root_ / "absent").string(), ".html");
  Error err = e.Load();
  EXPECT_EQ(err.Text(), "template: cannot read directory " + (root_ / "absent").string() +
                            ": No such file or directory");
  EXPECT_EQ(Render(e, "index", "_layout"), "error: render: template index does not exist");
}

TEST_F(Dir, LoadsOnlyOnce) {
  Write("_layout.html", "{{ embed }}");
  Write("p.html", "one");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  Write("p.html", "two");
  // This file wouldn't parse, so the successful second Load below also shows that the directory
  // isn't read again.
  Write("q.html", "{{ broken");
  EXPECT_FALSE(e.Load());
  EXPECT_EQ(Render(e, "p", "_layout"), "one");
  EXPECT_EQ(Render(e, "q", "_layout"), "error: render: template q does not exist");
}

// headDescription is missing from the data on purpose: the layout's with block is skipped, and the
// page prints nothing between its brackets.
TEST_F(Dir, LayoutAndPageShareTheData) {
  Write("_layout.html",
        "<title>{{ .headTitle }}</title>{{ with .headDescription }}<meta content=\"{{ . }}\">{{ "
        "end }}"
        "<main>{{ embed }}</main>");
  Write("error.html", "<h1>{{ .pageTitle }}</h1>[{{ .headDescription }}]");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  Value data = Value::Map{{"headTitle", "Блог"}, {"pageTitle", "Страница не найдена"}};
  EXPECT_EQ(Render(e, "error", "_layout", data),
            "<title>Блог</title><main><h1>Страница не найдена</h1>[]</main>");
}

// The partial runs with .sub as its dot, which has a label but no title. The page still finds its
// title because embed goes back to the data given to the render.
TEST_F(Dir, EmbedInAPartialOfTheLayoutStillGetsThePageData) {
  Write("_layout.html", "{{ template \"frame\" .sub }}");
  Write("frame.html", "<div>{{ .label }}: {{ embed }}</div>");
  Write("p.html", "{{ .title }}");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  Value data = Value::Map{{"title", "page"}, {"sub", Value::Map{{"label", "frame"}}}};
  EXPECT_EQ(Render(e, "p", "_layout", data), "<div>frame: page</div>");
}

TEST_F(Dir, ExecutionErrorsFailTheRender) {
  Write("_layout.html", "before {{ embed }} after");
  Write("p.html", "{{ fail }}");
  Engine e(root_.string(), ".html");
  e.AddFunc("fail", [](Args) -> Result<Value> { return Fail(Error("boom")); });
  ASSERT_FALSE(e.Load());
  EXPECT_EQ(Render(e, "p", "_layout"), "error: template: p:1: error calling fail: boom");
}

// Load accepts embed in "p", as the same text is valid in a layout; the error comes only when "p"
// is rendered as the page.
TEST_F(Dir, EmbedBelongsToTheLayoutOfOneRender) {
  Write("_layout.html", "{{ embed }}");
  Write("p.html", "{{ embed }}");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  EXPECT_EQ(Render(e, "p", "_layout"),
            "error: template: p:1: embed is only available in the layout of a render");
}

TEST_F(Dir, ConcurrentRendersKeepTheirOwnPageAndData) {
  Write("_layout.html", "<h1>{{ .title }}</h1>{{ embed }}");
  Write("a.html", "{{ range .items }}<a href=\"/x/{{ . }}\">{{ . }}</a>{{ end }}");
  Write("b.html", "<p title=\"{{ .title }}\">{{ len .items }}</p>");
  Engine e(root_.string(), ".html");
  ASSERT_FALSE(e.Load());
  // For thread 2 this gives the title "t2" and the items "<20>", "<21>" and "<22>", so output
  // mixed up between threads would show in the text.
  auto dataFor = [](int t) {
    Value::List items;
    for (int i = 0; i < 3; ++i) {
      std::string item = "<";
      item += std::to_string(t * 10 + i);
      item += '>';
      items.push_back(Value(item));
    }
    std::string title = "t";
    title += std::to_string(t);
    return Value(Value::Map{{"title", title}, {"items", Value(items)}});
  };
  // Even threads expect template "a", where the item "<20>" appears as %3C20%3E in the link and as
  // &lt;20&gt; in its text. Odd threads expect "b", with the title and the item count 3.
  auto expected = [](int t) {
    std::string want = "<h1>t" + std::to_string(t) + "</h1>";
    if (t % 2 == 0) {
      for (int i = 0; i < 3; ++i) {
        std::string n = std::to_string(t * 10 + i);
        want += "<a href=\"/x/%3C" + n + "%3E\">&lt;" + n + "&gt;</a>";
      }
    } else {
      want += "<p title=\"t" + std::to_string(t) + "\">3</p>";
    }
    return want;
  };
  constexpr int kThreads = 8;
  // Each thread writes only its own element, so the counts need no lock; they are read after the
  // joins.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      const Value data = dataFor(t);
      const std::string want = expected(t);
      for (int round = 0; round < 300; ++round) {
        std::string out;
        Error err = e.Render(out, t % 2 == 0 ? "a" : "b", data, "_layout");
        if (err || out != want) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

}  // namespace
}  // namespace platform::tmpl
