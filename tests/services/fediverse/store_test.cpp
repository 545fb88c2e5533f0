// The fediverse's tables on the test MariaDB, as the migration made them.
#include "internal/services/fediverse/store.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "internal/services/db/db.hpp"
#include "internal/services/fediverse/inbox.hpp"
#include "internal/services/fediverse/publisher.hpp"
#include "tests/support/db/test_database.hpp"
#include "tests/support/env/fake_env.hpp"
#include "tests/support/fakes/repositories.hpp"

namespace blog::fediverse {
namespace {

// Passes the test database's settings through a FakeEnv, because OpenPool takes its connection
// data from an environment. A failure is recorded and gives a null pointer; ASSERT cannot be used
// in a function that returns a value.
std::shared_ptr<platform::mysql::Pool> PoolOn(const test_support::DbSettings& s) {
  test_support::FakeEnv env;
  env.db_host = s.host;
  env.db_port = s.port;
  env.db_name = s.name;
  env.db_user = s.user;
  env.db_password = s.password;
  auto pool = db::OpenPool(env);
  EXPECT_TRUE(pool) << pool.error().Text();
  return pool ? *pool : nullptr;
}

TEST(FediverseStore, OneInstanceAtATimeHoldsTheWorkersLock) {
  BLOG_TEST_DATABASE(db);
  // Two stores with a pool each play two running instances of the blog on one database.
  Store first(PoolOn(db->Settings()));
  Store second(PoolOn(db->Settings()));
  auto takeInOtherTransaction = [&] {
    // Starts as true so that an attempt that fails before assigning cannot pass for a refused lock
    // in the first check.
    bool taken = true;
    // The attempt has its own thread and transaction, so it overlaps the one still open on the
    // calling thread. The join must come before taken is read, as the thread writes to it by
    // reference.
    std::thread other([&] {
      platform::Error err = second.Pool().InTransaction({}, [&](const platform::Context& tx) {
        auto mine = second.TakeWorkerLock(tx);
        if (!mine) return mine.error();
        taken = *mine;
        return platform::Error();
      });
      EXPECT_FALSE(err) << err.Text();
    });
    other.join();
    return taken;
  };
  // The check happens inside the callback because the lock lasts exactly as long as this
  // transaction; after it returns, the same attempt succeeds.
  platform::Error err = first.Pool().InTransaction({}, [&](const platform::Context& tx) {
    auto mine = first.TakeWorkerLock(tx);
    EXPECT_TRUE(mine && *mine);
    EXPECT_FALSE(takeInOtherTransaction()) << "the lock is held";
    return platform::Error();
  });
  ASSERT_FALSE(err) << err.Text();
  EXPECT_TRUE(takeInOtherTransaction()) << "the lock is free once its transaction ended";
}

TEST(FediverseStore, OneDeliveryPerSharedInboxAndA410RemovesItsFollowers) {
  BLOG_TEST_DATABASE(db);
  Store store(PoolOn(db->Settings()));
  // The first two followers share an inbox and the third has none to share, so three followers
  // need two deliveries: one to the shared address and one to the third's own inbox.
  for (const Follower& f : std::vector<Follower>{
           {"https://a.example/u/1", "https://a.example/u/1/inbox", "https://a.example/inbox"},
           {"https://a.example/u/2", "https://a.example/u/2/inbox", "https://a.example/inbox"},
           {"https://b.example/u/3", "https://b.example/u/3/inbox", ""},
       }) {
    ASSERT_FALSE(store.AddFollower(f));
  }
  ASSERT_FALSE(store.AddFollower(
      {"https://a.example/u/1", "https://a.example/u/1/inbox", "https://a.example/inbox"}))
      << "following again changes nothing";
  auto inboxes = store.DeliveryInboxes();
  ASSERT_TRUE(inboxes);
  EXPECT_EQ(*inboxes,
            (std::vector<std::string>{"https://a.example/inbox", "https://b.example/u/3/inbox"}));
  ASSERT_FALSE(store.Enqueue(*inboxes, "{}"));
  EXPECT_EQ(*store.PendingDeliveries(), 2);
  // Removing by the shared address takes both followers behind it and leaves 3 - 2 = 1.
  ASSERT_FALSE(store.RemoveFollowersAt("https://a.example/inbox"));
  EXPECT_EQ(*store.FollowerCount(), 1);
}

// The blog at https://blog.example.ru as the fediverse's classes see it, with the articles Add
// gives it.
struct Blog {
  // Members are built in the order they are declared: at needs env, and articles needs journal, so
  // neither pair may be swapped.
  test_support::FakeEnv env = [] {
    test_support::FakeEnv e;
    e.site_url = "https://blog.example.ru";
    return e;
  }();
  const Addresses at{env};
  test_support::Journal journal;
  test_support::FakeArticles articles{journal};

  // Puts an active article straight into the fake repository. The database gets no row from this;
  // the reply test inserts its article there separately.
  void Add(std::int64_t id, std::string url, std::string publishTime) {
    blog::models::Article article;
    article.ID = id;
    article.URL = std::move(url);
    article.Title = "Статья";
    article.PublishTime = std::move(publishTime);
    article.Text = "<p>текст</p>";
    article.IsActive = true;
    articles.stored.push_back(std::move(article));
  }
};

// Returns the time last assigned. The test keeps a pointer to the same clock that Visibility
// holds, so assigning now moves the publisher's time as well.
struct SetClock : IClock {
  std::chrono::sys_seconds now;
  std::chrono::sys_seconds Now() const override { return now; }
};

// With scheduled publishing an active article whose time is ahead goes out to nobody until its
// time has come, and then without another save.
TEST(FediverseStore, AScheduledArticleGoesOutWhenItsTimeComes) {
  BLOG_TEST_DATABASE(db);
  Store store(PoolOn(db->Settings()));
  ASSERT_FALSE(store.AddFollower({"https://a.example/u/1", "https://a.example/u/1/inbox", ""}));
  Blog site;
  site.Add(1, "later", "2030-01-01 09:00:00");
  test_support::FakeTags tags(site.journal);
  auto clock = std::make_shared<SetClock>();
  // Midnight here is 33 hours before the article's time, and the later setting is 15 hours after
  // it, so a time zone offset could not change the outcome.
  clock->now = std::chrono::sys_days(std::chrono::year(2029) / 12 / 31);
  Publisher publisher(site.at, store, site.articles, tags, visibility::Visibility(true, clock));

  // The article is marked just once. Two rounds that queue nothing show that an early round does
  // not use the mark up: the round after the clock moves still finds the article.
  publisher.Mark(1);
  publisher.Round();
  publisher.Round();
  EXPECT_EQ(*store.PendingDeliveries(), 0);
  clock->now = std::chrono::sys_days(std::chrono::year(2030) / 1 / 2);
  publisher.Round();
  EXPECT_EQ(*store.PendingDeliveries(), 1);
  publisher.Round();
  EXPECT_EQ(*store.PendingDeliveries(), 1) << "told once";
}

// A reply is kept as a pending comment, unless its HTML is longer than a reply can be.
TEST(FediverseStore, AReplyTooLongForAPersonIsNotTaken) {
  BLOG_TEST_DATABASE(db);
  ASSERT_EQ("", db->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) "
                         "VALUES (1, 'a', '2027-01-03 00:00:00', 'A', 'x', 1)"));
  Store store(PoolOn(db->Settings()));
  Blog site;
  site.Add(1, "a", "2027-01-03 00:00:00");
  const std::string actor = "https://p.example/u/1";
  // The callback answers every lookup with the same actor document, so the test needs no network.
  Inbox inbox(
      site.at, store, site.articles,
      [&](std::string_view) -> platform::Result<Json> {
        return Json{{"id", actor}, {"type", "Person"}, {"name", "П"}, {"preferredUsername", "p"}};
      },
      {});
  // Builds a Create activity around a Note. The last part of inReplyTo must match the article's
  // URL, "a", for the reply to find its article.
  auto reply = [&](std::string id, std::string content) {
    return Json{{"type", "Create"},
                {"actor", actor},
                {"object",
                 {{"type", "Note"},
                  {"id", id},
                  {"attributedTo", actor},
                  {"inReplyTo", "https://blog.example.ru/article/a"},
                  {"published", "2027-01-03T10:00:00Z"},
                  {"content", content}}}};
  };
  // Stops at the first length above the limit, so with three bytes a step the text is at most
  // three bytes too long.
  std::string deep;
  while (deep.size() <= Inbox::kLongestReply) deep += "<b>";
  ASSERT_FALSE(inbox.Take(reply("https://p.example/n/1", "<p>Спасибо!</p>"), actor));
  // The long reply is dropped without an error, so the difference shows only in the store.
  ASSERT_FALSE(inbox.Take(reply("https://p.example/n/2", deep), actor));
  // The star opens the result of the query; what is tested is whether a comment was found in it.
  EXPECT_TRUE(*store.CommentByObject("https://p.example/n/1"));
  EXPECT_FALSE(*store.CommentByObject("https://p.example/n/2"));
}

TEST(FediverseStore, ACommentKeepsItsStatusAndOnlyItsAuthorChangesIt) {
  BLOG_TEST_DATABASE(db);
  ASSERT_EQ("", db->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) "
                         "VALUES (1, 'a', '2027-01-03 00:00:00', 'A', 'x', 1)"));
  Store store(PoolOn(db->Settings()));
  Comment c{.id = 0,
            .objectID = "https://p/n/1",
            .articleID = 1,
            .parentID = std::nullopt,
            .actor = "https://p/u",
            .authorName = "P",
            .authorHandle = "@u@p",
            .authorURL = "https://p/@u",
            .publishedAt = "2027-01-03 10:00:00",
            .content = "<p>first</p>",
            .status = "pending",
            .articleURL = {}};
  ASSERT_FALSE(store.SaveComment(c));
  auto saved = store.CommentByObject(c.objectID);
  ASSERT_TRUE(saved && *saved);
  // The next save still carries "pending", so finding the comment among the published ones below
  // proves that saving again leaves the status alone.
  ASSERT_TRUE(*store.SetCommentStatus((*saved)->id, "published"));
  c.content = "<p>edited</p>";
  ASSERT_FALSE(store.SaveComment(c));
  // Same object but another actor: the save reports no error, yet the content stays
  // "<p>edited</p>".
  Comment forged = c;
  forged.actor = "https://evil/u";
  forged.content = "<p>forged</p>";
  ASSERT_FALSE(store.SaveComment(forged));
  auto shown = store.PublishedComments(1);
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->size(), 1u);
  EXPECT_EQ(shown->front().content, "<p>edited</p>");
  // The saved comment had no article URL; it is filled in on reading, from the article with ID 1.
  EXPECT_EQ(shown->front().articleURL, "a");
  // Here too a foreign actor gets no error and changes nothing, so the count has to be checked.
  ASSERT_FALSE(store.RemoveComment(c.objectID, "https://evil/u"));
  EXPECT_EQ(store.PublishedComments(1)->size(), 1u);
  ASSERT_FALSE(store.RemoveCommentsOf("https://p/u"));
  EXPECT_TRUE(store.PublishedComments(1)->empty());
}

}  // namespace
}  // namespace blog::fediverse
