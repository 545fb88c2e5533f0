/*
 * Drives Index through its whole life in a directory of its own for each test. Changes go through
 * a callback that fills a Writer and is committed as one write, and searches return the data
 * stored with each document. Put stores the key as that data, so Found can compare results with
 * keys. Beyond plain queries, the tests cover refused and failed commits, searches during writes,
 * and damaged or absent files.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "internal/platform/search_index/index.hpp"

namespace platform::search_index {
namespace {

namespace fs = std::filesystem;

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and process id keep tests running at the same time out of each other's
    // directories.
    dir_ = fs::path(::testing::TempDir()) /
           ("index-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    // The directory has just been removed, so the index is opened with true; with false, a
    // directory that does not exist is an error, as the last test shows.
    auto index = Index::Open(dir_.string(), true);
    ASSERT_TRUE(index) << index.error().Text();
    index_ = std::move(*index);
  }
  void TearDown() override {
    // The index lets go of its files before they are deleted.
    index_.reset();
    fs::remove_all(dir_);
  }

  static Document Doc(const std::string& data, const std::vector<std::string>& words) {
    Document d;
    std::uint32_t at = 0;
    // Positions count from 1 in list order, so neighbouring words get neighbouring positions,
    // which phrase queries depend on.
    for (const std::string& w : words) d.AddPosting(w, ++at);
    d.SetData(data);
    return d;
  }
  Error Put(const std::string& key, const std::vector<std::string>& words) {
    // Each call is a write of its own. An empty Error means success, hence ASSERT_FALSE around the
    // calls.
    return index_->Write([&](Writer& w) {
      w.Put(key, Doc(key, words));
      return Error{};
    });
  }
  std::vector<std::string> Found(const Query& q) {
    auto m = index_->Search(q, {});
    // A failed search is recorded but does not leave the helper, so the result is read only after
    // the check below.
    EXPECT_TRUE(m) << m.error().Text();
    std::vector<std::string> out;
    if (m) {
      for (const Match& x : m->items) out.push_back(x.data);
    }
    return out;
  }

  fs::path dir_;
  std::unique_ptr<Index> index_;
};

using Keys = std::vector<std::string>;

TEST_F(IndexTest, PutReplacesUnderItsKeyAndRemoveTakesItAway) {
  ASSERT_FALSE(Put("1", {"alpha", "beta"}));
  ASSERT_FALSE(Put("2", {"beta"}));
  EXPECT_EQ(Found(Query::OfTerm("alpha")), Keys{"1"});
  ASSERT_FALSE(Put("1", {"gamma"}));
  EXPECT_EQ(Found(Query::OfTerm("alpha")), Keys{});
  EXPECT_EQ(Found(Query::OfTerm("gamma")), Keys{"1"});
  ASSERT_FALSE(index_->Write([](Writer& w) {
    w.Remove("2");
    // Removing a key that was never stored is not an error and does not spoil the rest of the
    // write.
    w.Remove("never there");
    return Error{};
  }));
  EXPECT_EQ(Found(Query::OfTerm("beta")), Keys{});
  EXPECT_EQ(*index_->Keys(), Keys{"1"});
}

TEST_F(IndexTest, OperatorsPhrasesPrefixesAndFacets) {
  ASSERT_FALSE(index_->Write([](Writer& w) {
    Document a = Doc("a", {"pool", "of", "connections"});
    // A slot value is a comma-separated list whose parts count as separate facets: "1,2" and "2"
    // together give 1 once and 2 twice.
    a.SetValue(0, "1,2");
    Document b = Doc("b", {"connections", "pool"});
    b.SetValue(0, "2");
    w.Put("a", a);
    w.Put("b", b);
    return Error{};
  }));
  using Op = Query::Op;
  // Document a holds both words too, but as "pool of connections", so order and adjacency decide.
  EXPECT_EQ(Found(Query::OfPhrase({"connections", "pool"})), Keys{"b"});
  EXPECT_EQ(Found(Query::Of(Op::AndNot, {Query::OfTerm("pool"), Query::OfTerm("of")})), Keys{"b"});
  EXPECT_EQ(Found(Query::OfPrefix("conn", 10)).size(), 2u);
  EXPECT_EQ(Found(Query{}), Keys{});
  // The limit cuts only the items: total and facets still cover both matches.
  auto m = index_->Search(Query::OfTerm("pool"), {.offset = 0, .limit = 1, .facetSlot = 0,
                                                  .tieSlot = std::nullopt});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->total, 2u);
  EXPECT_EQ(m->items.size(), 1u);
  EXPECT_EQ(m->facets, (std::map<std::string, std::uint64_t>{{"1", 1}, {"2", 2}}));
}

TEST_F(IndexTest, AFailedWriteCommitsNothingAndTheIndexServesWhatItHad) {
  ASSERT_FALSE(Put("1", {"alpha"}));
  // The error comes after a Put, so the document already handed to the writer has to be dropped
  // with it.
  const Error refused = index_->Write([](Writer& w) {
    w.Put("2", Doc("2", {"alpha"}));
    return Error("changed my mind");
  });
  EXPECT_EQ(refused.Text(), "changed my mind");
  EXPECT_EQ(Found(Query::OfTerm("alpha")), Keys{"1"});

  // A full disk: no file may grow past a few bytes while a large write commits.
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "word" + std::to_string(i) + " ";
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  // Writing past the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
  // the write call fail with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = was;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again.
  tiny.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const Error full = index_->Write([&](Writer& w) {
    for (int i = 0; i < 2000; ++i) {
      Document d = Doc(std::to_string(i), {"alpha", "word" + std::to_string(i)});
      // Each document stores about 189 kB of data, far beyond the 4096 bytes allowed per file.
      d.SetData(big);
      w.Put("big" + std::to_string(i), d);
    }
    return Error{};
  });
  // The limit is lifted before the signal handler returns, so no write can meet the limit with the
  // default action in place.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(full) << "the write cannot have fitted";
  EXPECT_EQ(Found(Query::OfTerm("alpha")), Keys{"1"}) << "the committed index still answers";
  EXPECT_FALSE(Put("3", {"alpha"})) << "with room again, writes go on";
  EXPECT_EQ(Found(Query::OfTerm("alpha")).size(), 2u);
}

TEST_F(IndexTest, SearchesRunWhileWritesCommit) {
  ASSERT_FALSE(Put("0", {"alpha"}));
  std::jthread writer([&] {
    for (int i = 1; i <= 50; ++i) ASSERT_FALSE(Put(std::to_string(i), {"alpha"}));
  });
  std::vector<std::jthread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        auto m = index_->Search(Query::OfTerm("alpha"), {});
        ASSERT_TRUE(m) << m.error().Text();
        // Key "0" was committed before any thread started, so a search at any moment has at least
        // one match.
        ASSERT_GE(m->total, 1u);
      }
    });
  }
  // The writer is joined first so that all 50 commits are done; clearing the vector then joins the
  // readers. With key "0" that makes 51.
  writer.join();
  readers.clear();
  EXPECT_EQ(index_->Search(Query::OfTerm("alpha"), {})->total, 51u) << "every commit is seen";
}

TEST_F(IndexTest, AnUnreadableIndexIsAnErrorNotACrash) {
  // Close the index first, then cut its files to 3 bytes, so that the new Open has to read the
  // damage from disk.
  index_.reset();
  for (const auto& e : fs::directory_iterator(dir_)) fs::resize_file(e.path(), 3);
  EXPECT_FALSE(Index::Open(dir_.string(), false));
  EXPECT_FALSE(Index::Open((dir_ / "none").string(), false));
}

}  // namespace
}  // namespace platform::search_index
