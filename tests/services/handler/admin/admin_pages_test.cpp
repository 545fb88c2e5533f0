// The add, edit and delete pages of the administration area over faked services: what a save's
// outcome makes of the answer, and that only a POST writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "internal/services/handler/admin/article.hpp"
#include "internal/services/handler/admin/media.hpp"
#include "internal/services/handler/admin/tag.hpp"
#include "internal/services/writes/messages.hpp"
#include "tests/services/handler/admin/exchange.hpp"
#include "tests/support/fakes/services.hpp"

namespace blog::handler::admin {
namespace {

using test_support::Fakes;
using MakeHandler = std::function<platform::http::Handler(Fakes&)>;

constexpr std::string_view kArticle =
    "title=Go&image=%2Fimg%2Fcover.svg&url=go&text=%3Cp%3EGo%3C%2Fp%3E&publish_time=2021-03-05&tag="
    "3&tag=1&tag=3";
constexpr std::string_view kTag = "tag=Go&url=go";

ArticlePages PagesOf(Fakes& f) { return {f.Articles(), f.media, std::make_shared<SystemClock>()}; }

models::Article Article(std::int64_t id, std::string url) {
  models::Article article;
  article.ID = id;
  article.URL = std::move(url);
  return article;
}

bool Journaled(const Fakes& f, std::string_view event) {
  return std::ranges::find(f.journal.events, event) != f.journal.events.end();
}

const MakeHandler kAddArticle = [](Fakes& f) { return AddArticleHandler(PagesOf(f)); };
const MakeHandler kEditArticle = [](Fakes& f) { return EditArticleHandler(PagesOf(f)); };
const MakeHandler kAddTag = [](Fakes& f) { return AddTagHandler(f.Tags()); };
const MakeHandler kEditTag = [](Fakes& f) { return EditTagHandler(f.Tags()); };

// A saved form is answered with a redirect to its list, unless the author asked to stay on the
// edited article; a form the save returned messages for is shown again with them.
TEST(AdminFormPages, ASavedFormRedirectsAndAnUnsavedOneIsShownWithItsMessage) {
  const std::string articleTaken = "Статья с данным URL уже существует";
  struct Case {
    std::string_view name;
    MakeHandler handler;
    std::function<void(Fakes&)> setup;
    std::string body;
    std::string location;  // empty: the form is shown again, by this template
    std::string view;
    std::string_view field = {};
    std::string message = {};
  };
  const std::string articleForm = "admin/article_edit";
  const std::string stay = std::string(kArticle) + "&action=apply";
  const auto none = [](Fakes&) {};
  const auto articleHasURL = [](Fakes& f) { f.articles.stored.push_back(Article(3, "go")); };
  const std::vector<Case> cases = {
      {"article added", kAddArticle, none, std::string(kArticle), "/admin", ""},
      {"article edited", kEditArticle, none, std::string(kArticle), "/admin", ""},
      {"article edited, saved to stay", kEditArticle, none, stay, "", articleForm,
       "ArticleForm.URL", ""},
      {"article's URL taken", kAddArticle, articleHasURL, std::string(kArticle), "", articleForm,
       "ArticleForm.URL", articleTaken},
      {"article's URL taken, saved to stay", kEditArticle, articleHasURL, stay, "", articleForm,
       "ArticleForm.URL", articleTaken},
      {"article's COMMIT lost", kAddArticle, [](Fakes& f) { f.transactions.commitLost = true; },
       std::string(kArticle), "", articleForm, "ArticleForm.URL",
       std::string(writes::kMayHaveBeenWritten)},
      {"tag added", kAddTag, none, std::string(kTag), "/admin/tag", ""},
      {"tag edited", kEditTag, none, std::string(kTag), "/admin/tag", ""},
      {"tag's URL taken", kEditTag,
       [](Fakes& f) {
         f.tags.stored.push_back({2, "Go", "go"});
       },
       std::string(kTag), "", "admin/tag_edit", "TagForm.URL", "Тег с данным URL уже существует"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Fakes f;
    f.articles.stored = {Article(4, "old")};
    f.tags.stored = {{4, "Go", "old"}};
    test.setup(f);
    const Served served = Serve(test.handler(f), "POST", test.body, "4");
    ASSERT_FALSE(served.error) << served.error.Text();
    EXPECT_EQ(served.location, test.location);
    EXPECT_EQ(served.view, test.view);
    if (!test.field.empty()) {
      EXPECT_EQ(served.Message(test.field), test.message);
    }
  }
}

// The posted ids keep their repeats until the write, which links each once.
TEST(AdminFormPages, APostedTagChosenTwiceIsLinkedOnce) {
  Fakes f;
  const Served served = Serve(AddArticleHandler(PagesOf(f)), "POST", std::string(kArticle));
  ASSERT_FALSE(served.error) << served.error.Text();
  EXPECT_TRUE(Journaled(f, "links.Add 7: 3 1"));
}

// A form that fails its field rules or carries a tag id that is no number writes nothing; a
// save that fails otherwise ends the request with its error.
TEST(AdminFormPages, NothingIsWrittenForAFormThatIsRefused) {
  Fakes f;
  Served served = Serve(AddArticleHandler(PagesOf(f)), "POST", "url=go&text=x");
  ASSERT_FALSE(served.error) << served.error.Text();
  EXPECT_NE(served.Message("ArticleForm.Title"), "");
  EXPECT_NE(served.Message("ArticleForm.PublishTime"), "");

  served = Serve(AddArticleHandler(PagesOf(f)), "POST", std::string(kArticle) + "&tag=x");
  EXPECT_EQ(served.error.Text(), "invalid tag id \"x\"");
  EXPECT_FALSE(Journaled(f, "BEGIN"));

  const platform::Error failure("Error 1213: Deadlock found");
  f.journal.failures.emplace("search.Index", failure);
  served = Serve(AddArticleHandler(PagesOf(f)), "POST", std::string(kArticle));
  EXPECT_TRUE(served.error.Is(failure)) << served.error.Text();
  EXPECT_EQ(served.view, "");
  EXPECT_EQ(served.location, "");
}

// The delete pages ask on GET and delete on POST only.
TEST(AdminDeletePages, AskOnGetAndDeleteOnPost) {
  struct Case {
    std::string_view name;
    MakeHandler handler;
    std::string view;
    std::string deleted;
    std::string location;
  };
  const std::vector<Case> cases = {
      {"article", [](Fakes& f) { return DeleteArticleHandler(PagesOf(f)); }, "admin/article_delete",
       "articles.Delete 4", "/admin"},
      {"tag", [](Fakes& f) { return DeleteTagHandler(f.Tags()); }, "admin/tag_delete",
       "tags.Delete 4", "/admin/tag"},
      {"picture", [](Fakes& f) { return DeleteMediaHandler(f.Media()); }, "admin/media_delete",
       "media.Delete 4", "/admin/media"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Fakes f;
    f.articles.stored = {Article(4, "go")};
    f.tags.stored = {{4, "Go", "go"}};
    f.media.stored = {{4, "dot", "image/gif", 43, 1, 1, "ab"}};

    const Served asked = Serve(test.handler(f), "GET", "", "4");
    ASSERT_FALSE(asked.error) << asked.error.Text();
    EXPECT_EQ(asked.view, test.view);
    EXPECT_EQ(f.journal.events, std::vector<std::string>{});

    const Served deleted = Serve(test.handler(f), "POST", "", "4");
    ASSERT_FALSE(deleted.error) << deleted.error.Text();
    EXPECT_EQ(deleted.location, test.location);
    EXPECT_TRUE(Journaled(f, test.deleted));
    EXPECT_TRUE(Journaled(f, "COMMIT"));
  }
}

}  // namespace
}  // namespace blog::handler::admin
