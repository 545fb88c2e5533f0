// Scheduled publishing over HTTP, through the blog's whole route table over a real database, with
// a clock the test sets: the one thing the built binary cannot be given.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "internal/platform/http/app.hpp"
#include "internal/platform/http/login_guard.hpp"
#include "internal/platform/text/base64.hpp"
#include "internal/server/server.hpp"
#include "internal/service_provider/service_provider.hpp"
#include "tests/support/db/test_database.hpp"

namespace blog {
namespace {

namespace fs = std::filesystem;
namespace http = platform::http;
using namespace std::chrono;
using ::testing::HasSubstr;
using ::testing::Not;

// Starts at 08:00 on 3 January 2027, one hour before the article "later" is due, and moves only
// when a test stores a new time. The value is atomic because the test waits for the generation to
// change without sending a request, so the app reads the clock on its own while the test runs.
struct SetClock : IClock {
  std::atomic<sys_seconds> now{sys_days{2027y / January / 3} + 8h};
  sys_seconds Now() const override { return now.load(); }
};

// Runs the app inside the test process: requests go straight to Serve and no port is opened. Open
// must come first in each test, since the other helpers use the database and app that it sets up.
class ScheduledPublishing : public ::testing::Test {
 protected:
  // The value goes into SCHEDULED_PUBLISHING as it stands, so an empty string gives a line with
  // nothing after the equals sign. A failed ASSERT leaves only this function, which is why the
  // tests wrap the call in ASSERT_NO_FATAL_FAILURE.
  void Open(std::string_view scheduling) {
    BLOG_OPEN_TEST_DATABASE(db_);
    const test_support::DbSettings& s = db_->Settings();
    config_ = fs::path(::testing::TempDir()) /
              ("scheduling-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".env");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Init reads the file.
    std::ofstream(config_) << "DB_HOST=" << s.host << "\nDB_PORT=" << s.port
                           << "\nDB_NAME=" << s.name << "\nDB_USER=" << s.user
                           << "\nDB_PASSWORD=" << s.password
                           << "\nADMIN_USER=admin\nADMIN_PASSWORD=secret\nSITE_URL=http://blog.test"
                           << "\nCACHE_SYNC_MS=20\nSCHEDULED_PUBLISHING=" << scheduling
                           << "\nSEARCH_INDEX_DIR=" << (config_.string() + ".index")
                           << "\nRELATED_ARTICLES=3\n";
    // The templates and migrations are found from cmd/app, as the server finds them.
    saved_ = fs::current_path();
    // The working directory belongs to the whole process. Unless TearDown put it back, the next
    // test would look for cmd/app beneath cmd/app.
    fs::current_path(saved_ / "cmd/app");
    // Held in a named string because argv keeps only a pointer into it, which must stay valid
    // through Init.
    const std::string path = config_.string();
    const char* argv[] = {"app", "-config", path.c_str()};
    auto sp = service_provider::Init(3, argv, clock_);
    ASSERT_TRUE(sp) << sp.error().Text();
    sp_ = *sp;
    auto app = server::Init(sp_, std::make_shared<http::LoginGuard>());
    ASSERT_TRUE(app) << app.error().Text();
    app_ = *app;
  }

  void TearDown() override {
    // The app was built from the provider, so it is let go first, and both go before the config
    // file and index directory are deleted.
    app_.reset();
    sp_.reset();
    // The path is still empty when Open ended before noting the directory, and then there is
    // nothing to restore.
    if (!saved_.empty()) fs::current_path(saved_);
    fs::remove(config_);
    fs::remove_all(config_.string() + ".index");
  }

  http::Response Send(std::string method, std::string target, std::string body = {}) {
    http::Request request{.method = std::move(method),
                          .target = std::move(target),
                          .headers = {},
                          .body = std::move(body)};
    request.headers.Set("Host", "blog.test");
    // Every admin target, for GET and POST alike, gets the login and the form content type; a
    // reader's page such as /feed.xml is asked for without either.
    if (request.target.starts_with("/admin")) {
      request.headers.Set("Authorization", "Basic " + platform::text::Base64Encode("admin:secret"));
      request.headers.Set("Content-Type", "application/x-www-form-urlencoded");
    }
    return app_->Serve(request);
  }

  // The arguments enter the form body unescaped, so they must hold only characters that need no
  // encoding, as "2027-01-03T09:00" does. The tag is the id of a tag row, not its slug, and is
  // left out when empty.
  void AddArticle(std::string_view url, std::string_view publish, std::string_view tag = "") {
    const std::string body = "title=T-" + std::string(url) + "&url=" + std::string(url) +
                             "&image=%2Fimg%2Fcover.svg&text=%3Cp%3E" + std::string(url) +
                             "+words%3C%2Fp%3E&is_active=on&publish_time=" + std::string(publish) +
                             (tag.empty() ? "" : "&tag=" + std::string(tag));
    ASSERT_EQ(Send("POST", "/admin/article/add", body).Status(), 302) << url;
  }

  std::string Generation() {
    return db_->Query("SELECT generation FROM cache_generation")[0][0].value_or("");
  }

  std::shared_ptr<SetClock> clock_ = std::make_shared<SetClock>();
  std::unique_ptr<test_support::TestDatabase> db_;
  fs::path config_, saved_;
  std::shared_ptr<const IServiceProvider> sp_;
  std::shared_ptr<http::App> app_;
};

TEST_F(ScheduledPublishing, AnArticleAheadOfItsTimeIsHiddenUntilThenAndShowsOnceItComes) {
  ASSERT_NO_FATAL_FAILURE(Open("on"));
  // Inserted with a fixed id so that the "1" passed to AddArticle below is sure to name this tag.
  ASSERT_EQ(db_->Exec("INSERT INTO tag (id, url, tag) VALUES (1, 'soon', 'Скоро')"), "");
  ASSERT_NO_FATAL_FAILURE(AddArticle("earlier", "2027-01-02T10:00"));
  ASSERT_NO_FATAL_FAILURE(AddArticle("later", "2027-01-03T09:00", "1"));
  ASSERT_NO_FATAL_FAILURE(AddArticle("far", "2100-01-01T00:00"));
  EXPECT_EQ(db_->Query("SELECT publish_time FROM article WHERE url = 'later'")[0][0],
            "2027-01-03 09:00:00");

  // The text of each article contains "words", so the search would list the hidden ones too if
  // they were not held back.
  const char* readers[] = {"/",         "/feed.xml",       "/sitemap.xml",
                           "/tag/soon", "/search?q=words", "/article/earlier"};
  for (const char* page : readers) {
    const http::Response r = Send("GET", page);
    // The bare word also catches the title "T-later" and the article's text, not just a link to
    // it.
    EXPECT_THAT(r.Body(), Not(HasSubstr("later"))) << page;
    EXPECT_THAT(r.Body(), Not(HasSubstr("/article/far"))) << page;
  }
  EXPECT_THAT(Send("GET", "/").Body(), HasSubstr("/article/earlier"));
  EXPECT_THAT(Send("GET", "/search?q=words").Body(), HasSubstr("/article/earlier"));
  EXPECT_EQ(Send("GET", "/article/later").Status(), 404);
  EXPECT_EQ(Send("GET", "/article/far").Status(), 404);

  // The administrator sees it marked, and its preview with a banner.
  const http::Response list = Send("GET", "/admin/");
  EXPECT_THAT(list.Body(), HasSubstr("запланирована"));
  // Articles are numbered in the order they were added, so 2 is "later".
  EXPECT_THAT(Send("GET", "/admin/article/edit/2").Body(),
              HasSubstr("type=\"datetime-local\" value=\"2027-01-03T09:00\""));
  const http::Response preview = Send("POST", "/admin/article/preview",
                                      "title=T&url=later&image=%2Fimg%2Fcover.svg&text=x&is_active="
                                      "on&publish_time=2027-01-03T09:00");
  EXPECT_THAT(preview.Body(),
              HasSubstr("Запланирована: читатели увидят статью с 3 января 2027, 09:00"));

  // Its time comes: the cached pages go, through the shared generation.
  const std::string before = Generation();
  // Exactly the publish time, not a second past it: an article is due as soon as the clock equals
  // its time.
  clock_->now = sys_days{2027y / January / 3} + 9h;
  bool bumped = false;
  // Up to 200 waits of 25 ms, about 5 seconds, for the app to notice the new time by itself.
  for (int i = 0; i < 200 && !bumped; ++i) {
    bumped = Generation() != before;
    if (!bumped) std::this_thread::sleep_for(milliseconds(25));
  }
  EXPECT_TRUE(bumped);
  // The cache is emptied right after the bump (and by the generation's own read).
  bool shown = false;
  // The new generation can be seen in the database a moment before the cached page is dropped, so
  // the home page is polled as well.
  for (int i = 0; i < 200 && !shown; ++i) {
    shown = Send("GET", "/").Body().find("/article/later") != std::string::npos;
    if (!shown) std::this_thread::sleep_for(milliseconds(25));
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(Send("GET", "/article/later").Status(), 200);
  EXPECT_THAT(Send("GET", "/tag/soon").Body(), HasSubstr("/article/later"));
  EXPECT_THAT(Send("GET", "/feed.xml").Body(), HasSubstr("later"));
  EXPECT_THAT(Send("GET", "/").Body(), Not(HasSubstr("/article/far")));
}

// The clock still says 2027, yet an article dated 2100 is public, unmarked in the admin list, and
// edited with a plain date field that has no time.
TEST_F(ScheduledPublishing, OffEveryActiveArticleShows) {
  ASSERT_NO_FATAL_FAILURE(Open(""));
  ASSERT_NO_FATAL_FAILURE(AddArticle("far", "2100-01-01"));
  EXPECT_EQ(Send("GET", "/article/far").Status(), 200);
  EXPECT_THAT(Send("GET", "/").Body(), HasSubstr("/article/far"));
  EXPECT_THAT(Send("GET", "/admin/").Body(), Not(HasSubstr("запланирована")));
  EXPECT_THAT(Send("GET", "/admin/article/edit/1").Body(),
              HasSubstr("type=\"date\" value=\"2100-01-01\""));
}

}  // namespace
}  // namespace blog
