/*
 * Checks article search over a real index on disk, built from a fixed set of judged articles:
 * ranking, corrections, phrases, exclusions, tag facets, snippets and related articles. The
 * JudgedIndex fixture builds a new index for each of its tests, and Find and Found take a reader's
 * text through the query parser into that index. Further tests cover how a store repairs or
 * replaces its index at startup, and the tokenizer, snippets and keyboard layouts without an
 * index. Many expected counts and positions depend on the exact texts of the judged set, so
 * editing an article there can change results here.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "internal/services/search/index_search.hpp"
#include "internal/services/search/index_store.hpp"
#include "internal/services/search/layout.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/reader_query.hpp"
#include "internal/services/search/tokens.hpp"
#include "tests/support/search_judged/judged_set.hpp"

namespace blog::search {
namespace {

namespace fs = std::filesystem;
namespace judged = test_support::judged;
using Urls = std::vector<std::string>;

// The process id keeps runs in parallel processes apart. Leftovers of an earlier run are removed,
// and the directory is not created here, so the store starts without one.
fs::path FreshDirectory(const std::string& name) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("search-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

// The judged set's articles in an index built in a directory of the test's own.
class JudgedIndex : public ::testing::Test {
 protected:
  // The directory carries the running test's name, so tests of this fixture do not share an index.
  // A failed assertion here keeps the test body from running, which is why Find can use Current()
  // without a check.
  void SetUp() override {
    dir_ = FreshDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
    repository_ = judged::Repository();
    store_ = std::make_unique<IndexStore>(dir_.string(), repository_);
    store_->Prepare(ctx_, {});
    ASSERT_NE(store_->Current(), nullptr);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns the first ten results at most. An error fails the test but yields an empty page, so
  // the remaining checks still run. With asTyped the query is searched without corrections.
  models::SearchPage Find(std::string_view text, std::string tag = {}, bool asTyped = false) {
    const Query q = ParseQuery(text);
    auto page = FindInIndex(*repository_, ctx_, *store_->Current(),
                            {.Text = q.text,
                             .Stems = q.stems,
                             .TagURL = std::move(tag),
                             .AsTyped = asTyped,
                             .Offset = 0,
                             .Limit = 10});
    EXPECT_TRUE(page) << text << ": " << page.error().Text();
    return page ? *page : models::SearchPage{};
  }
  // The URLs in ranking order, cut at ten like the page they come from.
  Urls Found(std::string_view text, std::string tag = {}) {
    Urls urls;
    for (const auto& r : Find(text, std::move(tag)).Results) urls.push_back(r.Article.URL);
    return urls;
  }

  platform::Context ctx_;
  fs::path dir_;
  std::shared_ptr<ISearchRepository> repository_;
  std::unique_ptr<IndexStore> store_;
};

TEST_F(JudgedIndex, TheMeantArticleComesFirstOrInTheTopThree) {
  double reciprocal = 0;
  for (const judged::Judgement& j : judged::Judgements()) {
    // The rank counts from 1, and 0 means the article was not found. A judgement marked "only"
    // demands the first place, the others one of the first three.
    const std::size_t rank = judged::RankOf(Found(j.query), j.meant);
    if (j.only)
      EXPECT_EQ(rank, 1u) << j.query;
    else
      EXPECT_TRUE(rank >= 1 && rank <= 3) << j.query << ": rank " << rank;
    // Adds 1 for a first place, 0.5 for a second, a third for a third and nothing for a miss.
    reciprocal += rank ? 1.0 / static_cast<double>(rank) : 0;
  }
  // The mean goes into the test report as a figure to compare between runs; no threshold is
  // checked.
  RecordProperty("mrr", std::to_string(reciprocal / judged::Judgements().size()));
}

TEST_F(JudgedIndex, TitleBeforeTagsBeforeText) {
  // "рукопожатие" is in one title, and in the short text of another three times.
  const Urls handshake = Found("рукопожатие");
  ASSERT_EQ(handshake.size(), 3u);
  EXPECT_EQ(handshake.front(), "tcp-handshake");
  // "сетях" is in one title, "Сети" tags three articles, two others have "сеть" in their text.
  const Urls network = Found("сети");
  ASSERT_EQ(network.size(), 6u);
  EXPECT_EQ(network.front(), "handshake-notes");
  // Places two to four belong to the articles matched by tag. Their order among themselves is left
  // open, so each is looked up rather than compared by position. The size check above guarantees
  // that the range exists.
  const Urls tagged(network.begin() + 1, network.begin() + 4);
  for (const char* url : {"http2", "tcp-handshake", "tls"}) {
    EXPECT_NE(std::ranges::find(tagged, url), tagged.end()) << url;
  }
}

TEST_F(JudgedIndex, CorrectionsSayWhatWasSearched) {
  // "cthdth" is "сервер" typed with the Latin layout on. ShownQuery names the query searched in
  // place of the typed one and stays empty when the text was taken as typed.
  const models::SearchPage layout = Find("cthdth");
  EXPECT_EQ(layout.ShownQuery, "сервер");
  EXPECT_FALSE(layout.Results.empty());
  const models::SearchPage typed = Find("cthdth", {}, true);
  EXPECT_EQ(typed.ShownQuery, "");
  EXPECT_TRUE(typed.Results.empty());
  EXPECT_EQ(Find("ьфч_сщттусешщты").ShownQuery, "max_connections");

  const models::SearchPage misspelled = Find("кэширвание");
  EXPECT_EQ(misspelled.Suggestion, "кэширование");
  EXPECT_EQ(misspelled.ShownQuery, "кэширование");
  // Only the unknown word is replaced; the known one next to it is kept.
  const models::SearchPage partly = Find("кэширование ответвов");
  EXPECT_EQ(partly.Suggestion, "кэширование ответов");
  EXPECT_EQ(Find("кэширование").Suggestion, "") << "a known word is not corrected";
}

// When no article has every word, the search falls back to any of them and says so in AnyWord.
// Words such as "для" and "и" do not narrow a result beside other words, yet a query made of
// nothing else still searches for them.
TEST_F(JudgedIndex, EveryWordThenAnyWordAndFunctionWordsNeverDecide) {
  const models::SearchPage any = Find("кэширование жирафов");
  EXPECT_TRUE(any.AnyWord);
  EXPECT_EQ(judged::RankOf(Found("кэширование жирафов"), "caching"), 1u);
  EXPECT_FALSE(Find("кэширование ответов").AnyWord);
  EXPECT_EQ(Found("заглушки для тестов"), Urls{"stubs"});
  EXPECT_EQ(Found("узел и кворум"), Urls{"cluster-node"});
  EXPECT_FALSE(Found("и").empty()) << "a query of function words alone means them";
}

// "C#" has to match as a whole, since falling back to a bare "c" would bring in the C++ articles.
// A part such as "connections" must find its article as well.
TEST_F(JudgedIndex, TechnicalWordsAreOneTermAndTheirParts) {
  EXPECT_EQ(Found("C#"), Urls{"csharp-async"}) << "not the C++ articles";
  EXPECT_EQ(Found("vector"), Urls{"vector"});
  EXPECT_EQ(Found("io_uring"), Urls{"async-io"});
  EXPECT_EQ(Found("вывод"), Urls{"async-io"});
  EXPECT_EQ(Found("connections"), Urls{"max-conn"});
}

// Word order matters inside quotes, so the reversed phrase finds nothing. A minus excludes a
// single word or a whole quoted phrase.
TEST_F(JudgedIndex, PhrasesAndExclusions) {
  EXPECT_EQ(Found("\"пул соединений\""), Urls{"pool-conn"});
  EXPECT_EQ(Found("\"соединений пул\""), Urls{});
  const Urls index = Found("индекс");
  EXPECT_NE(std::ranges::find(index, "fulltext"), index.end());
  const Urls without = Found("индекс -полнотекстовый");
  EXPECT_EQ(std::ranges::find(without, "fulltext"), without.end());
  EXPECT_EQ(Found("пул -\"пул потоков\""), Urls{"pool-conn"});
}

// The first facet's count equals the total, so every hit carries that tag. Narrowing by a tag
// counted once gives exactly one article, and an unknown tag gives none instead of being ignored.
TEST_F(JudgedIndex, FacetsCountTheWholeResultSetAndNarrowIt) {
  const models::SearchPage page = Find("индекс");
  ASSERT_FALSE(page.Facets.empty());
  EXPECT_EQ(page.Facets.front().Tag.Name, "Базы данных");
  EXPECT_EQ(page.Facets.front().Count, page.Total);
  const auto search = std::ranges::find(page.Facets, "Поиск",
                                        [](const models::SearchFacet& f) { return f.Tag.Name; });
  ASSERT_NE(search, page.Facets.end());
  EXPECT_EQ(search->Count, 1);
  EXPECT_EQ(Found("индекс", search->Tag.URL), Urls{"fulltext"});
  EXPECT_EQ(Found("индекс", "no-such-tag"), Urls{});
}

// The query is one inflected form, but matching goes by stem: the capitalised singular and the
// typed plural are both marked.
TEST_F(JudgedIndex, SnippetsMarkTheBestPassage) {
  const models::SearchPage page = Find("заглушек");
  ASSERT_EQ(page.Results.size(), 1u);
  EXPECT_NE(page.Results[0].SnippetHTML.find("<mark>Заглушка</mark>"), std::string::npos);
  EXPECT_NE(page.Results[0].SnippetHTML.find("<mark>заглушек</mark>"), std::string::npos);
}

TEST(ResultSnippet, FindsTheBestPassageFarIntoALongBody) {
  std::string filler;
  for (int i = 0; i < 2000; ++i) filler += "<p>слово текста номер " + std::to_string(i) + "</p>";
  models::Article a;
  // The only match lies between 2000 paragraphs on either side, so the snippet must be cut at both
  // ends. The article's own bold tag is dropped and the mark takes its place.
  a.Text = filler + "<p>Здесь <b>Кэширование</b> ответов сервера.</p>" + filler;
  const std::string far = ResultSnippet(a, ParseReaderQuery("кэширование", 10).Stems());
  EXPECT_TRUE(far.starts_with("… ")) << far;
  EXPECT_TRUE(far.ends_with(" …")) << far;
  EXPECT_NE(far.find("Здесь <mark>Кэширование</mark> ответов"), std::string::npos) << far;

  // A match in the preview text is shown from there. When the word occurs nowhere, the preview is
  // returned without marks.
  a.PreviewText = "Кэш в превью";
  const std::string preview = ResultSnippet(a, ParseReaderQuery("превью", 10).Stems());
  EXPECT_EQ(preview, "Кэш в <mark>превью</mark>");
  const std::string none = ResultSnippet(a, ParseReaderQuery("жираф", 10).Stems());
  EXPECT_EQ(none, "Кэш в превью");
}

TEST_F(JudgedIndex, BadInputIsAnsweredCleanly) {
  // The length is given because a constructor taking only the pointer would stop at the embedded
  // NUL.
  const std::string nul("кэш\0ирование", 14);
  // The main check sits in Find, which fails on any search error; the limit on results only
  // confirms that a normal page came back.
  for (const std::string& q :
       {std::string("\""), std::string("\"\"\""), std::string("-"), std::string("- - -"),
        std::string("-\""), std::string("\"-\""), std::string("--пул"), std::string("-пул"), nul,
        std::string("\xff\xfe\xd0"), std::string(1000, 'a'), std::string(1000, '"'),
        std::string(500, '-') + "пул"}) {
    const models::SearchPage page = Find(q);
    EXPECT_LE(page.Results.size(), 10u);
  }
  EXPECT_EQ(Found("-пул"), Urls{}) << "nothing to search for but an exclusion";
  EXPECT_EQ(Found("\"пул соединений"), Urls{"pool-conn"}) << "an open quote runs to the end";
}

TEST_F(JudgedIndex, RelatedArticlesAreOthersOfTheSameKind) {
  const std::int64_t pool = 14;  // "pool-conn", the 14th article
  auto related = RelatedInIndex(*repository_, ctx_, *store_->Current(), pool, 3);
  ASSERT_TRUE(related) << related.error().Text();
  ASSERT_EQ(related->size(), 3u);
  for (const models::Article& a : *related) EXPECT_NE(a.ID, pool);
  // One of the three is enough, so small shifts in ranking do not break the test.
  const bool database = std::ranges::any_of(*related, [](const models::Article& a) {
    return a.URL == "max-conn" || a.URL == "thread-pool" || a.URL == "tcp-handshake";
  });
  EXPECT_TRUE(database);
}

// The blocks share one directory and run in order, each starting from the index the previous one
// left. Their braces destroy one store before the files are damaged or opened again.
TEST(IndexRebuild, AMissingCorruptOrForeignIndexIsRebuilt) {
  const fs::path dir = FreshDirectory("rebuild");
  platform::Context ctx;
  // No index and an unreadable count both give 0, which then shows up as a mismatch with the
  // number of articles.
  const auto countOf = [&](IndexStore& store) -> std::uint64_t {
    const auto index = store.Current();
    if (!index) return 0;
    return index->DocumentCount().value_or(0);
  };
  {
    IndexStore store(dir.string(), judged::Repository());
    store.Prepare(ctx, {});
    EXPECT_EQ(countOf(store), judged::Articles().size()) << "a missing directory";
  }
  // The file "current" holds the name of the folder in use. It is read anew on each call because a
  // rebuild switches to another folder.
  const auto liveFolder = [&] {
    std::ifstream in(dir / "current");
    std::string name;
    std::getline(in, name);
    return dir / name;
  };
  {
    // Overwrites every file but keeps the names, so the folder still looks like an index from
    // outside.
    for (const auto& e : fs::directory_iterator(liveFolder())) {
      std::ofstream(e.path(), std::ios::trunc) << "not an index";
    }
    IndexStore store(dir.string(), judged::Repository());
    store.Prepare(ctx, {});
    EXPECT_EQ(countOf(store), judged::Articles().size()) << "a corrupt index";
  }
  {
    // The articles are the same and only the database's identity differs, so the count cannot
    // reveal a rebuild. The changed folder name does.
    const fs::path before = liveFolder();
    IndexStore store(dir.string(), judged::Repository("another database"));
    store.Prepare(ctx, {});
    EXPECT_EQ(countOf(store), judged::Articles().size()) << "an index of another database";
    EXPECT_NE(liveFolder(), before);
    EXPECT_FALSE(fs::exists(before)) << "the replaced index is removed";
  }
  {
    // An article the index lacks (as one added behind the change log's back) is indexed
    // when the instance starts, without a rebuild.
    const fs::path before = liveFolder();
    {
      // Opened directly, without the store, and closed at the end of the block before the store
      // opens the same folder. The unchanged folder name afterwards shows that the article was
      // added in place.
      auto index = platform::search_index::Index::Open(before.string(), false);
      ASSERT_TRUE(index) << index.error().Text();
      ASSERT_FALSE((*index)->Write([](platform::search_index::Writer& w) {
        w.Remove("3");
        return platform::Error{};
      }));
    }
    IndexStore store(dir.string(), judged::Repository("another database"));
    store.Prepare(ctx, {});
    EXPECT_EQ(countOf(store), judged::Articles().size()) << "a missing document";
    EXPECT_EQ(liveFolder(), before);
  }
  {
    // "current" still names a folder that no longer exists, so the store cannot rely on that file
    // alone.
    fs::remove_all(liveFolder());
    IndexStore store(dir.string(), judged::Repository("another database"));
    store.Prepare(ctx, {});
    EXPECT_EQ(countOf(store), judged::Articles().size()) << "a deleted index folder";
  }
  fs::remove_all(dir);
}

// Each token gives one entry, empty for a plain word, so the lists also check the number of
// tokens: the lone dash yields none. A full stop at the end of a sentence is not part of the
// compound, while the leading dot of ".NET" is.
TEST(Tokens, TechnicalWordsStayWhole) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"C++ и C#", {"c++", "", "c#"}},
      {"платформа .NET.", {"", ".net"}},
      {"HTTP/2, std::vector; max_connections", {"http/2", "std::vector", "max_connections"}},
      {"ввод-вывод в Node.js.", {"ввод-вывод", "", "node.js"}},
      {"конец. Начало - тире", {"", "", ""}},
  };
  for (const auto& [text, compounds] : cases) {
    std::vector<std::string> got;
    for (const Token& t : Tokenize(text)) got.push_back(t.compound);
    EXPECT_EQ(got, compounds) << text;
  }
}

// The conversion works in both directions. Comma and full stop share keys with "б" and "ю", so
// "vbh," becomes "мирб". Digits and an invalid byte come back unchanged.
TEST(Layout, EitherWay) {
  EXPECT_EQ(OtherLayout("cthdth"), "сервер");
  EXPECT_EQ(OtherLayout("ьфч_сщттусешщты"), "max_connections");
  EXPECT_EQ(OtherLayout("Ghbdtn vbh,"), "Привет мирб");
  EXPECT_EQ(OtherLayout("ghbdtn."), "приветю");
  EXPECT_EQ(OtherLayout("123 \xff"), "123 \xff");
}

}  // namespace
}  // namespace blog::search
