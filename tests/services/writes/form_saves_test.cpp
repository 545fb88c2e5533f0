// What the article and tag saves do beyond their frame: the links of repeated tag ids, and a
// URL that another row has, found before the transaction or refused by the unique key in it.
#include <gtest/gtest.h>

#include <algorithm>

#include "internal/services/writes/article.hpp"
#include "tests/services/writes/sequences.hpp"

namespace blog::writes {
namespace {

// Picks the events whose text starts with the prefix, in the order they ran, so a test on links
// does not depend on the other steps of the save.
std::vector<std::string> EventsOf(const Fakes& f, std::string_view prefix) {
  std::vector<std::string> events;
  std::ranges::copy_if(f.journal.events, std::back_inserter(events),
                       [&](const std::string& e) { return e.starts_with(prefix); });
  return events;
}

// Only the id matters here: the links to add and to delete are worked out from ids.
models::Tag Tag(std::int64_t id) { return {id, "", ""}; }

// A save must add the posted tags that are not linked yet, each once and in the order first
// posted, and delete the linked ones that were not posted.
TEST(ArticleWrites, LinkEachPostedTagOnce) {
  struct Case {
    std::string_view sequence;
    // The tags the article has before the save; empty for a new article.
    std::vector<std::int64_t> linked;
    std::vector<std::int64_t> posted;
    std::vector<std::string> links;
  };
  // Posting 3 1 3 2 1 for a new article links 3 1 2. With 1 and 5 linked, posting 3 1 3 1 adds 3,
  // leaves 1 alone and deletes 5. In the last case nothing is to be deleted, yet the call is still
  // made with an empty list, hence the blank at the end of its event.
  const std::vector<Case> cases = {
      {"add article", {}, {3, 1, 3, 2, 1}, {"links.Add 7: 3 1 2"}},
      {"edit article once written in Markdown",
       {1, 5},
       {3, 1, 3, 1},
       {"links.Add 4: 3", "links.Delete 4: 5"}},
      {"edit article once written in Markdown",
       {1},
       {2, 2, 1, 1},
       {"links.Add 4: 2", "links.Delete 4: "}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.sequence) + ", posted " + test_support::Ids(test.posted));
    Fakes f;
    Named(test.sequence).setup(f);
    // The edit sequence's setup links tags 1 and 5 itself, so these are cleared before the case's
    // own are put in.
    f.tags.linked.clear();
    for (std::int64_t id : test.linked) f.tags.linked.push_back(Tag(id));
    models::ArticleForm form;
    form.ID = 4;
    form.URL = "go";
    form.PublishTime = "2021-03-05";
    // The services are called directly because the run of a sequence posts a fixed list of tags.
    // Only the setup is borrowed, which stores article 4 for the edit.
    auto saved =
        test.sequence == "add article"
            ? AddArticle(f.Articles(), {}, {}, form, {}, test.posted, article_text::Format::HTML)
            : UpdateArticle(f.Articles(), {}, {}, 4, form, {}, test.posted, article_text::Format::HTML);
    ASSERT_TRUE(saved) << saved.error().Text();
    EXPECT_EQ(EventsOf(f, "links."), test.links);
  }
}

// A URL another row has is the field's message and nothing is saved: found by the check
// before the transaction, or refused by the database's unique key when another save stored
// it in between. A refusal by any other key ends the request.
TEST(FormSaves, AURLThatIsTakenIsTheFieldsMessage) {
  const std::string articleTaken = "Статья с данным URL уже существует";
  const std::string tagTaken = "Тег с данным URL уже существует";
  // The key's name may come bare, as here, or with a qualifier before a dot, as in the next error;
  // both must be recognised as the URL's key.
  const platform::Error articleKey("Error 1062: Duplicate entry 'go' for key 'article_url'");
  const platform::Error tagKey("Error 1062: Duplicate entry 'go' for key 'blog.tag_url'");
  const platform::Error otherKey("Error 1062: Duplicate entry '7' for key 'PRIMARY'");
  struct Case {
    std::string_view name;
    std::string_view sequence;
    std::function<void(Fakes&)> setup;
    Messages messages;  // none: the error of the refusal is returned
    // Whether the save got as far as BEGIN: false when the check beforehand finds the URL, true
    // when the database refuses it.
    bool begun;
  };
  // The lambdas hold the errors above by reference, which works because the cases are used only
  // inside this test. The last two cases show that the key must belong to the table being saved: a
  // tag's key refusing an article is an error, not a message.
  const std::vector<Case> cases = {
      {"another article has it",
       "add article",
       [](Fakes& f) {
         // The id differs from the form's, which makes it another row. An article that finds its
         // own URL is no collision, as the plain edit sequence shows.
         models::Article other;
         other.ID = 3;
         other.URL = "go";
         f.articles.stored = {other};
       },
       {{"ArticleForm.URL", articleTaken}},
       false},
      {"another article has it, editing",
       "edit article once written in Markdown",
       [](Fakes& f) { f.articles.stored[0].ID = 3; },
       {{"ArticleForm.URL", articleTaken}},
       false},
      {"the key refuses the new article",
       "add article",
       [&](Fakes& f) { f.journal.failures.emplace("articles.Add", articleKey); },
       {{"ArticleForm.URL", articleTaken}},
       true},
      {"the key refuses the edited article",
       "edit article once written in Markdown",
       [&](Fakes& f) { f.journal.failures.emplace("articles.Update", articleKey); },
       {{"ArticleForm.URL", articleTaken}},
       true},
      {"another tag has it",
       "add tag",
       [](Fakes& f) {
         f.tags.stored = {{2, "Go", "go"}};
       },
       {{"TagForm.URL", tagTaken}},
       false},
      {"the key refuses the new tag",
       "add tag",
       [&](Fakes& f) { f.journal.failures.emplace("tags.Add", tagKey); },
       {{"TagForm.URL", tagTaken}},
       true},
      {"the key refuses the edited tag",
       "edit tag",
       [&](Fakes& f) { f.journal.failures.emplace("tags.Update", tagKey); },
       {{"TagForm.URL", tagTaken}},
       true},
      {"a tag's key refuses an article",
       "add article",
       [&](Fakes& f) { f.journal.failures.emplace("articles.Add", tagKey); },
       {},
       true},
      {"another key refuses the article",
       "add article",
       [&](Fakes& f) { f.journal.failures.emplace("articles.Add", otherKey); },
       {},
       true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const Sequence& sequence = Named(test.sequence);
    Fakes f;
    sequence.setup(f);
    // This must follow the sequence's setup: the editing case changes the id of stored[0], which
    // exists only once that setup has stored article 4. With the id now 3, the URL belongs to
    // another article.
    test.setup(f);
    auto saved = sequence.run(f);
    if (test.messages.empty()) {
      ASSERT_FALSE(saved);
    } else {
      // A taken URL is a successful result that carries a message, so an error here means the
      // refusal was not recognised.
      ASSERT_TRUE(saved) << saved.error().Text();
      EXPECT_EQ(*saved, test.messages);
    }
    const bool begun = std::ranges::find(f.journal.events, "BEGIN") != f.journal.events.end();
    EXPECT_EQ(begun, test.begun);
    if (begun) {
      // ROLLBACK is the last event, so no cache step came after it.
      EXPECT_EQ(f.journal.events.back(), "ROLLBACK");
    }
    // Nothing was saved, so every page must still be in the cache, whether or not a transaction
    // had begun.
    EXPECT_EQ(f.cache.keys, Fakes::AllKeys());
  }
}

}  // namespace
}  // namespace blog::writes
