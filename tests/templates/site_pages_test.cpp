// Renders every shipped template through the real engine with the page data its handler
// builds, so that a template which no longer parses, executes or escapes correctly fails here
// rather than in front of a reader.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "internal/dto/values.hpp"
#include "internal/helpers/datetime/datetime.hpp"
#include "internal/models/form_values.hpp"
#include "internal/platform/template/datetime.hpp"
#include "internal/platform/template/engine.hpp"

namespace {

namespace fs = std::filesystem;
using platform::Value;

// The root under which the tests look for internal/templates, web/ and db/. Without
// BLOG_SOURCE_DIR it is the working directory, so the test must then be started from the top of
// the source tree.
fs::path SourceDir() {
  const char* dir = std::getenv("BLOG_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::current_path();
}

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The shipped templates loaded the way the server loads them, with the functions the server
// registers.
class Renderer {
 public:
  // Registers the template functions first and loads the templates last. A constructor has no
  // result to return, so a load error is kept in loadError_ and comes out of each later Render()
  // call.
  Renderer(std::string_view version, bool ga)
      : engine_((SourceDir() / "internal/templates").string(), ".html") {
    engine_.AddFunc("now", [](platform::tmpl::Args) -> platform::Result<Value> {
      return platform::tmpl::DateTime(LocalNow());
    });
    // Hands the text back as Html instead of a plain Value, which marks it as ready markup. A call
    // without an argument gives empty markup.
    engine_.AddFunc("noescape", [](platform::tmpl::Args args) -> platform::Result<Value> {
      return Value::Html(args.empty() ? "" : args[0]->AsString());
    });
    // Takes a zero-based index and the list length, and is true after each third item unless that
    // item is the last. With 4 items, index 2 gives true (3 % 3 == 0, 4 != 3); with 3 items the
    // same index gives false, so no empty row is opened at the end.
    engine_.AddFunc("gridsep", [](platform::tmpl::Args args) -> platform::Result<Value> {
      if (args.size() != 2) return platform::Fail(platform::Error("gridsep: two arguments"));
      const std::int64_t i = args[0]->AsInt();
      const std::int64_t l = args[1]->AsInt();
      return Value((i + 1) % 3 == 0 && l != i + 1);
    });
    engine_.AddFunc("isodate", [](platform::tmpl::Args args) -> platform::Result<Value> {
      return Value(blog::datetime::DateStrToForm(args.empty() ? "" : args[0]->AsString()));
    });
    // The lambda stays in the engine after the constructor returns, so it owns a std::string copy;
    // a captured string_view could outlive the characters it points at.
    engine_.AddFunc("version",
                    [v = std::string(version)](platform::tmpl::Args) -> platform::Result<Value> {
                      return Value(v);
                    });
    engine_.AddFunc("opensearch",
                    [](platform::tmpl::Args) -> platform::Result<Value> { return Value(false); });
    engine_.AddFunc("activitypub",
                    [](platform::tmpl::Args) -> platform::Result<Value> { return Value(false); });
    engine_.AddFunc("ga",
                    [ga](platform::tmpl::Args) -> platform::Result<Value> { return Value(ga); });
    loadError_ = engine_.Load();
  }

  // A load error is reported before anything is rendered, so a template that does not parse shows
  // its own message instead of a follow-up error from the engine.
  platform::Result<std::string> Render(std::string_view name, const Value& data,
                                       std::string_view layout) const {
    if (loadError_) return platform::Fail(loadError_);
    std::string out;
    if (platform::Error err = engine_.Render(out, name, data, layout)) {
      return platform::Fail(err);
    }
    return out;
  }

 private:
  platform::tmpl::Engine engine_;
  platform::Error loadError_;
};

// Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string, not
// an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts matches that do not overlap, since each search resumes behind the previous match. The
// needle must not be empty: the position would never advance.
int Count(std::string_view haystack, std::string_view needle) {
  int n = 0;
  for (auto pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

// The id runs through the address, title, date and teaser, so a test can search for one particular
// card: id 2 gives "post-2" and "2 марта 2026". The image is the same for each card.
blog::dto::ArticlePreviewDTO Preview(int id) {
  return {.ID = id,
          .URL = "post-" + std::to_string(id),
          .Title = "Статья номер " + std::to_string(id),
          .PublishTime = std::to_string(id) + " марта 2026",
          .PreviewText = "Анонс статьи " + std::to_string(id),
          .Image = "/img/cache.svg",
          .ReadingTime = {}};
}

// Ids run from 1 to n; n = 0 gives an empty list, which the tests of the empty state use.
Value Previews(int n) {
  std::vector<blog::dto::ArticlePreviewDTO> list;
  for (int i = 1; i <= n; ++i) list.push_back(Preview(i));
  return blog::dto::ToValue(list);
}

// The name holds an ampersand and angle brackets on purpose: escaped text must read "C++ &amp;
// &lt;Шаблоны&gt;", so a place that prints it raw is easy to tell.
const blog::dto::TagDTO kTag{.ID = 3, .URL = "cpp", .Tag = "C++ & <Шаблоны>"};

Value IndexPage(int articles) {
  return Value::Map{{"headTitle", "Записки программиста"},
                    {"headDescription", "список статей"},
                    {"headKeywords", "программирование, статьи, блог"},
                    {"pageTitle", "Список статей"},
                    {"articles", Previews(articles)}};
}

// Adds the tag itself to what IndexPage passes. The raw name goes into the description, the
// keywords and "pageTitle", so escaping is exercised in attributes as well as in text.
Value TagPage(int articles) {
  return Value::Map{{"headTitle", "Записки программиста"},
                    {"headDescription", "статьи с тегом " + kTag.Tag},
                    {"headKeywords", "программирование, статьи, блог, " + kTag.Tag},
                    {"pageTitle", "Тег<br>" + kTag.Tag},
                    {"articles", Previews(articles)},
                    {"tag", blog::dto::ToValue(kTag)}};
}

// Each field tries a different rule: the title has angle brackets that must be escaped, the
// description has quotes that must not end an attribute, and the text is markup that must come
// through unchanged.
const blog::dto::ArticleDTO kArticle{
    .ID = 9,
    .URL = "cpp-expected",
    .Title = "Ошибки <без> исключений",
    .PublishTime = "18 ноября 2025",
    .Text =
        "<h2>Как это выглядит</h2><p>Текст <code>std::expected</code></p>"
        "<pre><code>int x = 1;</code></pre>",
    .Image = "/img/expected.svg",
    .MetaKeywords = "C++23, expected",
    .MetaDescription = "Введение в \"expected\""};

// The sidebar gets three previews and two tags; kTag is the first, so its special characters are
// rendered there too.
Value ArticlePage() {
  return Value::Map{{"headTitle", "Записки программиста"},
                    {"headDescription", kArticle.MetaDescription},
                    {"headKeywords", kArticle.MetaKeywords},
                    {"pageTitle", "Статья<br>" + kArticle.Title},
                    {"article", blog::dto::ToValue(kArticle)},
                    {"sidebarArticles", Previews(3)},
                    {"sidebarTags", blog::dto::ToValue(std::vector<blog::dto::TagDTO>{
                                        kTag, {.ID = 4, .URL = "web", .Tag = "Веб"}})}};
}

// Any code other than 404 gets the texts of the internal error. The map has no "headDescription"
// or "headKeywords", and the error page test relies on their absence.
Value ErrorPage(int code) {
  const bool notFound = code == 404;
  return Value::Map{{"headTitle", "Записки программиста"},
                    {"pageTitle", notFound ? "Страница не найдена" : "Внутренняя ошибка"},
                    {"code", code},
                    {"text", notFound ? "Запрашиваемая вами страница не найдена"
                                      : "Внутренняя ошибка сервера, идем исправлять..."}};
}

// A separate set from kTag: id 3 is "web" here but "cpp" there. The ids matter to the form tests,
// which expect 1 and 3 checked and 2 unchecked.
std::vector<blog::dto::TagDTO> AllTags() {
  return {{.ID = 1, .URL = "cpp", .Tag = "C++"},
          {.ID = 2, .URL = "db", .Tag = "Базы данных"},
          {.ID = 3, .URL = "web", .Tag = "Веб"}};
}

// The title would break out of a quoted attribute and the text out of its textarea if either were
// printed raw. Tags and ActiveTags name the same ids, 1 and 3, and must be kept in step when one
// of them changes.
blog::models::ArticleForm FilledForm() {
  return {.ID = 9,
          .Title = "Заголовок \"в кавычках\" <i>",
          .Image = "/img/expected.svg",
          .URL = "cpp-expected",
          .Text = "<p>Текст</p></textarea><script>alert(1)</script>",
          .PreviewText = "Анонс",
          .MetaKeywords = "ключи",
          .MetaDescription = "описание",
          .IsActive = true,
          .PublishTime = "2025-11-18",
          .Tags = {"1", "3"},
          .ActiveTags = {{1, true}, {3, true}}};
}

// showApply switches the heading between editing and adding and is also passed on as "show_apply",
// which decides whether the apply button appears.
Value ArticleEditPage(Value form, Value::Map errors, bool showApply) {
  Value::Map page{{"errors", std::move(errors)},
                  {"tags", blog::dto::ToValue(AllTags())},
                  {"section", "article"},
                  {"title", showApply ? "Редактирование статьи" : "Добавление статьи"},
                  {"show_apply", showApply}};
  // A null form leaves the key out of the map altogether, so the template can also be tested
  // without any form data.
  if (!form.IsNull()) page.emplace("form", std::move(form));
  return page;
}

// The form values stay fixed and only the error messages vary, so a test can check that the values
// are still shown beside an error.
Value TagEditPage(Value::Map errors) {
  return Value::Map{
      {"form", blog::models::ToValue(blog::models::TagForm{.ID = 3, .Tag = "Веб", .URL = "web"})},
      {"errors", std::move(errors)},
      {"section", "tag"},
      {"title", "Редактирование тега"}};
}

// The second article is a copy with its own id, address and title, which gives the list two rows
// whose links can be told apart.
std::vector<blog::dto::ArticleDTO> AdminArticles() {
  blog::dto::ArticleDTO second = kArticle;
  second.ID = 10;
  second.URL = "second";
  second.Title = "Вторая";
  return {kArticle, second};
}

// GoogleTest builds a new fixture for each test, so the templates are loaded afresh each time and
// no test sees the engine of another. Public() and Admin() differ only in the layout they wrap
// around the page.
class SitePages : public ::testing::Test {
 protected:
  // Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. After an
  // error the test goes on with an empty string; searches for absent text then succeed, but the
  // test has already been marked as failed.
  std::string Render(std::string_view name, const Value& data, std::string_view layout) {
    auto out = renderer_.Render(name, data, layout);
    EXPECT_TRUE(out.has_value()) << name << ": " << (out ? "" : out.error().Text());
    return out.value_or("");
  }
  std::string Public(std::string_view name, const Value& data) {
    return Render(name, data, "_layout");
  }
  std::string Admin(std::string_view name, const Value& data) {
    return Render(name, data, "admin/_layout");
  }

  // The tests look for this version in the stylesheet address and, with analytics off, for pages
  // without a script.
  Renderer renderer_{"v42", false};
};

TEST_F(SitePages, PublicLayoutCarriesHeadAndVersionedStylesheet) {
  const std::string html = Public("index", IndexPage(2));
  EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos);
  EXPECT_NE(html.find("<title>Записки программиста</title>"), std::string::npos);
  EXPECT_NE(html.find("<meta name=\"description\" content=\"список статей\">"), std::string::npos);
  EXPECT_NE(html.find("content=\"программирование, статьи, блог\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/css/style.css?v=v42\""), std::string::npos);
  EXPECT_NE(html.find("<main id=\"content\""), std::string::npos);
  // tm_year counts from 1900, so 126 stands for 2026. The expected year is taken from the same
  // LocalNow() that backs the "now" function.
  EXPECT_NE(html.find("© " + std::to_string(LocalNow().tm_year + 1900)), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos) << "analytics is off";
}

TEST_F(SitePages, AnalyticsSnippetOnlyWhenEnabledAndLoadsNothing) {
  // The fixture's renderer has analytics switched off, so this test needs an engine of its own.
  Renderer withGa("v42", true);
  for (auto [name, data] : {std::pair{"index", IndexPage(1)}, {"error", ErrorPage(404)}}) {
    auto html = withGa.Render(name, data, "_layout");
    ASSERT_TRUE(html.has_value()) << html.error().Text();
    // The exact tag "<script>" has no attributes, so one match means one inline snippet; the next
    // check rules out a script that is fetched from an address.
    EXPECT_EQ(Count(*html, "<script>"), 1) << name;
    EXPECT_EQ(html->find("<script src"), std::string::npos);
  }
  // Analytics is still on here, so a missing script is due to the admin layout and not to the
  // setting. The page gets no "tags" key and must render without it.
  auto admin = withGa.Render("admin/tag", Value::Map{{"section", "tag"}}, "admin/_layout");
  ASSERT_TRUE(admin.has_value()) << admin.error().Text();
  EXPECT_EQ(admin->find("<script"), std::string::npos) << "no counter in the admin area";
}

TEST_F(SitePages, CardsFormRowsOfThree) {
  struct Case {
    int articles;
    int rows;
  };
  // Rows are the count divided by three, rounded up. 3 and 9 fill their last row and must not open
  // another; 4 and 7 leave one card in the last row.
  for (Case c : {Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{7, 3}, Case{9, 3}}) {
    const std::string html = Public("index", IndexPage(c.articles));
    EXPECT_EQ(Count(html, "class=\"cards__row\""), c.rows) << c.articles << " articles";
    EXPECT_EQ(Count(html, "class=\"card\""), c.articles);
    EXPECT_EQ(Count(html, "class=\"empty\""), 0);
  }
  const std::string html = Public("index", IndexPage(2));
  EXPECT_NE(html.find("href=\"/article/post-2\""), std::string::npos);
  EXPECT_NE(html.find("2 марта 2026"), std::string::npos);
  EXPECT_NE(html.find("Анонс статьи 2"), std::string::npos);
  EXPECT_NE(html.find("src=\"/img/cache.svg\""), std::string::npos);
  // The first card's image is fetched at once and first; the others wait until near the view.
  const std::string many = Public("index", IndexPage(4));
  EXPECT_EQ(Count(many, "fetchpriority=\"high\""), 1);
  EXPECT_EQ(Count(many, "loading=\"lazy\""), 3);
  // Each find returns the first match, so this says that the eager image stands before the first
  // lazy one.
  EXPECT_LT(many.find("fetchpriority=\"high\""), many.find("loading=\"lazy\""));
}

TEST_F(SitePages, EmptyListsShowFriendlyState) {
  for (auto [name, data] : {std::pair{"index", IndexPage(0)}, {"tag", TagPage(0)}}) {
    const std::string html = Public(name, data);
    EXPECT_NE(html.find("Здесь пока пусто"), std::string::npos) << name;
    // The row wrapper must be missing entirely; an empty row beside the message would fail here.
    EXPECT_EQ(html.find("cards__row"), std::string::npos) << name;
  }
}

// "pageTitle" carries a line-break tag on these pages; the templates print the parts instead.
TEST_F(SitePages, TagAndArticleTitlesAreBuiltFromEscapedParts) {
  const std::string tag = Public("tag", TagPage(2));
  // The closing tag in the search text ties the match to the heading, because the tag name is also
  // part of the page description.
  EXPECT_NE(tag.find("C++ &amp; &lt;Шаблоны&gt;</h1>"), std::string::npos) << tag;
  // Printing "pageTitle" raw would leave "<br>" in the page and printing it escaped would leave
  // "&lt;br&gt;", so both forms are ruled out. The last check catches the tag name printed without
  // escaping.
  EXPECT_EQ(tag.find("<br>"), std::string::npos);
  EXPECT_EQ(tag.find("&lt;br&gt;"), std::string::npos);
  EXPECT_EQ(tag.find("<Шаблоны>"), std::string::npos);

  const std::string article = Public("article", ArticlePage());
  EXPECT_NE(article.find("Ошибки &lt;без&gt; исключений</h1>"), std::string::npos);
  EXPECT_EQ(article.find("<br>"), std::string::npos);
  EXPECT_EQ(article.find("&lt;br&gt;"), std::string::npos);
  // A quote inside the attribute is expected as the numeric reference &#34;; a bare one would end
  // the attribute after "Введение в ".
  EXPECT_NE(article.find("content=\"Введение в &#34;expected&#34;\""), std::string::npos)
      << "description attribute escaped";
}

TEST_F(SitePages, ArticleBodyIsMarkupAndSidebarLinks) {
  const std::string html = Public("article", ArticlePage());
  // The whole text is searched for byte for byte, so escaping or rewriting any of its tags fails
  // the test.
  EXPECT_NE(html.find(kArticle.Text), std::string::npos);
  EXPECT_NE(html.find("18 ноября 2025"), std::string::npos);
  EXPECT_NE(html.find("src=\"/img/expected.svg\""), std::string::npos);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NE(html.find("href=\"/article/post-" + std::to_string(i) + "\""), std::string::npos);
  }
  // The full link is compared, which shows that the address comes from the tag's URL field while
  // its name is escaped as text.
  EXPECT_NE(html.find("<a class=\"tag\" href=\"/tag/cpp\">C++ &amp; &lt;Шаблоны&gt;</a>"),
            std::string::npos);
  EXPECT_NE(html.find("href=\"/tag/web\""), std::string::npos);
  EXPECT_NE(html.find("<aside"), std::string::npos);
}

TEST_F(SitePages, ErrorPagesShowTitleAndTextWithTheirOwnDescription) {
  for (int code : {404, 500}) {
    const std::string html = Public("error", ErrorPage(code));
    // Builds the same data again only to read the expected strings, so their wording is kept in
    // ErrorPage alone.
    const Value data = ErrorPage(code);
    EXPECT_NE(html.find(data.Find("pageTitle")->AsString() + "</h1>"), std::string::npos);
    EXPECT_NE(html.find(data.Find("text")->AsString()), std::string::npos);
    EXPECT_NE(html.find(">" + std::to_string(code) + "<"), std::string::npos);
    // The description is written in the layout for the error pages, which have none of their own.
    EXPECT_NE(html.find("<meta name=\"description\" content=\"" + data.Find("text")->AsString()),
              std::string::npos);
    // ErrorPage passes no keywords, so the layout must drop the whole tag and not print an empty
    // one.
    EXPECT_EQ(html.find("name=\"keywords\""), std::string::npos);
  }
}

TEST_F(SitePages, AdminNavigationMarksTheSection) {
  const std::string articles =
      Admin("admin/article",
            Value::Map{{"articles", blog::dto::ToValue(AdminArticles())}, {"section", "article"}});
  // The attribute is written on both links, "page" for the current section and "false" for the
  // other, so the two values are checked together and then swapped for the tag page below.
  EXPECT_NE(articles.find("href=\"/admin\" aria-current=\"page\""), std::string::npos);
  EXPECT_NE(articles.find("href=\"/admin/tag\" aria-current=\"false\""), std::string::npos);
  EXPECT_NE(articles.find("href=\"/admin/metrics\""), std::string::npos);
  EXPECT_NE(articles.find("href=\"/css/style.css?v=v42\""), std::string::npos);
  // Both ids are checked so that links built from one fixed article would not pass.
  for (std::string id : {"9", "10"}) {
    EXPECT_NE(articles.find("href=\"/admin/article/edit/" + id + "\""), std::string::npos);
    EXPECT_NE(articles.find("href=\"/admin/article/delete/" + id + "\""), std::string::npos);
  }
  EXPECT_NE(articles.find("Ошибки &lt;без&gt; исключений"), std::string::npos);

  const std::string tags =
      Admin("admin/tag", Value::Map{{"tags", blog::dto::ToValue(AllTags())}, {"section", "tag"}});
  EXPECT_NE(tags.find("href=\"/admin/tag\" aria-current=\"page\""), std::string::npos);
  EXPECT_NE(tags.find("href=\"/admin/tag/edit/2\""), std::string::npos);
  EXPECT_NE(tags.find("href=\"/admin/tag/delete/2\""), std::string::npos);
}

TEST_F(SitePages, ArticleFormShowsValuesTagsAndButtons) {
  const std::string edit =
      Admin("admin/article_edit", ArticleEditPage(blog::models::ToValue(FilledForm()), {}, true));
  EXPECT_NE(edit.find("value=\"Заголовок &#34;в кавычках&#34; &lt;i&gt;\""), std::string::npos);
  // Finding the escaped form shows that the closing tag inside the article text stays text of the
  // field.
  EXPECT_NE(edit.find("&lt;/textarea&gt;&lt;script&gt;"), std::string::npos)
      << "article text cannot close its textarea";
  EXPECT_NE(edit.find("name=\"publish_time\" type=\"date\" value=\"2025-11-18\""),
            std::string::npos);
  EXPECT_NE(edit.find("name=\"is_active\" type=\"checkbox\" value=\"on\" checked"),
            std::string::npos);
  EXPECT_NE(edit.find("name=\"tag\" value=\"1\" checked"), std::string::npos);
  // The space before the bracket is where "checked" stands on a chosen box, so this match means
  // that tag 2 is not chosen.
  EXPECT_NE(edit.find("name=\"tag\" value=\"2\" >"), std::string::npos);
  EXPECT_NE(edit.find("name=\"tag\" value=\"3\" checked"), std::string::npos);
  EXPECT_NE(edit.find("name=\"action\" value=\"save\">Сохранить"), std::string::npos);
  EXPECT_NE(edit.find("name=\"action\" value=\"apply\">Применить"), std::string::npos);
  // The leading space limits the search to an attribute called action; the buttons' name="action"
  // does not match it.
  EXPECT_EQ(edit.find(" action="), std::string::npos) << "the form posts to its own address";
  EXPECT_NE(edit.find("method=\"post\""), std::string::npos);
  for (std::string field : {"title", "image", "url", "text", "preview_text", "meta_keywords",
                            "meta_description", "is_active", "publish_time"}) {
    EXPECT_NE(edit.find("name=\"" + field + "\""), std::string::npos) << field;
  }

  const std::string add =
      Admin("admin/article_edit",
            ArticleEditPage(blog::models::ToValue(blog::models::ArticleForm{}), {}, false));
  EXPECT_EQ(add.find("Применить"), std::string::npos);
  // Only the text format's default, HTML, is chosen on a fresh form.
  const auto onlyHtmlChosen = [](const std::string& html) {
    // value="html" and the space after it take 13 characters, so the first "checked" of the page
    // must start at chosen + 13. The word has 7 letters, so the search from chosen + 20 starts
    // right behind it and must find no second one.
    const std::size_t chosen = html.find("value=\"html\" checked");
    return chosen != std::string::npos && html.find("checked") == chosen + 13 &&
           html.find("checked", chosen + 20) == std::string::npos;
  };
  EXPECT_TRUE(onlyHtmlChosen(add));

  // Here the "form" key is missing, unlike the blank form above. The page must still render, with
  // empty values and the same default format.
  const std::string noForm = Admin("admin/article_edit", ArticleEditPage(Value(), {}, true));
  EXPECT_NE(noForm.find("name=\"title\" type=\"text\" value=\"\""), std::string::npos);
  EXPECT_TRUE(onlyHtmlChosen(noForm));
}

// Each message lands in the error slot its field's aria-describedby points at.
TEST_F(SitePages, ValidationMessagesSitNextToTheirFields) {
  // Pairs the key under which an error is passed to the template with the id and name of the form
  // field.
  const std::vector<std::pair<std::string, std::string>> articleFields = {
      {"ArticleForm.Title", "title"},
      {"ArticleForm.Image", "image"},
      {"ArticleForm.URL", "url"},
      {"ArticleForm.Text", "text"},
      {"ArticleForm.PreviewText", "preview_text"},
      {"ArticleForm.MetaKeywords", "meta_keywords"},
      {"ArticleForm.MetaDescription", "meta_description"},
      {"ArticleForm.PublishTime", "publish_time"}};
  Value::Map errors;
  // Each message contains its own field id, so a message in the wrong slot does not match. The
  // brackets also test escaping: "Ошибка <url>" must appear as "Ошибка &lt;url&gt;".
  for (const auto& [key, id] : articleFields) errors.emplace(key, "Ошибка <" + id + ">");
  const std::string html =
      Admin("admin/article_edit",
            ArticleEditPage(blog::models::ToValue(blog::models::ArticleForm{}), errors, false));
  for (const auto& [key, id] : articleFields) {
    EXPECT_NE(html.find("id=\"" + id + "-error\">Ошибка &lt;" + id + "&gt;</p>"), std::string::npos)
        << key;
  }
  // The count must equal the number of fields, 8, so no field is left unmarked and no other
  // control is marked as well.
  EXPECT_EQ(Count(html, "aria-invalid=\"true\""), static_cast<int>(articleFields.size()));

  const std::string tag =
      Admin("admin/tag_edit", TagEditPage({{"TagForm.URL", "Тег с данным URL уже существует"}}));
  EXPECT_NE(tag.find("id=\"url-error\">Тег с данным URL уже существует</p>"), std::string::npos);
  // A field without an error keeps its empty slot in the page, so that a reference to the slot's
  // id still has a target.
  EXPECT_NE(tag.find("id=\"tag-error\"></p>"), std::string::npos);
  EXPECT_NE(tag.find("name=\"tag\" type=\"text\" value=\"Веб\""), std::string::npos);
  EXPECT_NE(tag.find("name=\"url\" type=\"text\" value=\"web\""), std::string::npos);
  EXPECT_NE(tag.find("<h1>Редактирование тега</h1>"), std::string::npos);
}

TEST_F(SitePages, DeleteConfirmationsPostToThemselves) {
  // "article" is a plain string here, the title alone, and not the record that the article page
  // gets under the same key.
  const std::string article = Admin(
      "admin/article_delete", Value::Map{{"article", "Статья <старая>"}, {"section", "article"}});
  EXPECT_NE(article.find("Статья &lt;старая&gt;"), std::string::npos);
  EXPECT_NE(article.find("<form method=\"post\""), std::string::npos);

  // The two pages differ only in the "used" flag, so any difference in the text comes from it.
  const std::string used =
      Admin("admin/tag_delete", Value::Map{{"tag", "Веб"}, {"used", true}, {"section", "tag"}});
  const std::string unused =
      Admin("admin/tag_delete", Value::Map{{"tag", "Веб"}, {"used", false}, {"section", "tag"}});
  EXPECT_NE(used.find("Тег используется в статьях"), std::string::npos);
  EXPECT_EQ(unused.find("Тег используется в статьях"), std::string::npos);
  EXPECT_NE(unused.find("не используется"), std::string::npos);
}

// Every input, textarea and select carries an id that some label names.
TEST_F(SitePages, FormControlsAreLabelled) {
  for (const std::string& html :
       {Admin("admin/article_edit", ArticleEditPage(blog::models::ToValue(FilledForm()), {}, true)),
        Admin("admin/tag_edit", TagEditPage({}))}) {
    std::set<std::string> labelled;
    // The pattern contains a closing parenthesis followed by a quote, which would end a plain raw
    // string, hence the "re" delimiter. The regex is a named variable because the iterator keeps a
    // pointer to it.
    const std::regex label(R"re(<label[^>]*for="([^"]+)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), label);
         it != std::sregex_iterator(); ++it) {
      labelled.insert((*it)[1]);
    }
    // The attributes are taken up to the first ">", which works because brackets inside values are
    // escaped: the title's "<i>" arrives as "&lt;i&gt;".
    const std::regex control(R"(<(input|textarea|select)\b([^>]*)>)");
    // The word boundary matters: without it the end of aria-invalid="true" would be read as an id
    // named "true".
    const std::regex id(R"re(\bid="([^"]+)")re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), control);
         it != std::sregex_iterator(); ++it) {
      const std::string attrs = (*it)[2];
      std::smatch m;
      if (!std::regex_search(attrs, m, id)) {
        // Tag checkboxes sit inside their label instead.
        EXPECT_NE(attrs.find("name=\"tag\""), std::string::npos) << "unlabelled control: " << attrs;
        continue;
      }
      EXPECT_TRUE(labelled.contains(m[1])) << "no label for " << m[1];
    }
  }
}

// Pages and demo articles only point at files that web/ ships, never at another host.
TEST_F(SitePages, AssetsComeFromThisSite) {
  // Joins pages from both layouts with the demo data and the stylesheet, so one pair of searches
  // covers attributes in markup and url() in CSS.
  std::string all = Public("index", IndexPage(4)) + Public("article", ArticlePage()) +
                    Admin("admin/tag", Value::Map{{"section", "tag"}}) +
                    ReadFile(SourceDir() / "db/demo.sql") +
                    ReadFile(SourceDir() / "web/css/style.css");
  const std::regex external(R"((src|href)="(https?:)?//|url\(\s*['"]?(https?:)?//)");
  EXPECT_FALSE(std::regex_search(all, external));

  // The capture stops before a query string: "/css/style.css?v=v42" gives "/css/style.css".
  // Addresses without one of the listed endings, such as links to articles, are passed over.
  const std::regex local(R"((?:src|href)="(/[^"?#]+\.(?:css|svg|png|jpg|webp))[?"])");
  int checked = 0;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), local); it != std::sregex_iterator();
       ++it, ++checked) {
    // "web" is joined as a string first. Appending the captured path with the / operator would
    // discard the directory in front of it, because the path starts with a slash.
    EXPECT_TRUE(fs::is_regular_file(SourceDir() / ("web" + (*it)[1].str()))) << (*it)[1];
  }
  // The loop passes without checking anything if the pattern matches nothing, so at least one file
  // must have been looked up.
  EXPECT_GT(checked, 0);
  EXPECT_FALSE(fs::exists(SourceDir() / "web/index.html")) << "it would shadow the main page";
}

}  // namespace
