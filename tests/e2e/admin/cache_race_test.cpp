#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;

using CacheRace = AdminSite;

// Readers keep rebuilding the article page while it is edited. A reader that read the article
// before an edit and stores its page after the edit has emptied the cache would leave the old
// page cached; the first request after each edit must show that edit all the same.
TEST_F(CacheRace, APageBuiltBeforeAnEditIsNotServedAfterIt) {
  AddArticle(7, "seven", "Заголовок 0");
  AddArticle(8, "eight", "Другая");
  // The page's sidebar reads every preview: with enough articles a build takes long enough
  // for an edit to land in the middle of it.
  Exec(
      "INSERT INTO article (url, publish_time, title, text, is_active) "
      "SELECT CONCAT('filler-', seq), '2020-01-01', CONCAT('Наполнитель ', seq), 'x', 1 "
      "FROM seq_1_to_10000");
  std::atomic<bool> done = false;
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < 20000 && !done; ++i) Raw("GET", "/article/seven");
    });
  }
  for (int round = 1; round <= 12; ++round) {
    const std::string title = "Правка " + std::to_string(round) + " из 12";
    // Another article's edit empties the cache: every reader now builds the page from the rows
    // as they are, and the edit of this article below lands while they do.
    const bool saved =
        PostForm("/admin/article/edit/8", ValidArticle("eight", "Другая " + title)).status == 302 &&
        PostForm("/admin/article/edit/7", ValidArticle("seven", title)).status == 302;
    if (!saved) {
      ADD_FAILURE() << "edit " << round << " was not saved";
      break;
    }
    // The builds that began before the edit have ended and stored what they could.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_THAT(Raw("GET", "/article/seven").body, HasSubstr(title)) << round;
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
}

class CacheRaceAtCommit : public RelayedAdminSite {};

// A reader builds the article page when an edit has written its rows but not yet committed
// them: the page holds the article as it was, and once the edit has committed the cache must
// no longer serve it. The edit's COMMIT waits at the relay while the page is built, so the
// build lands in that window every time.
TEST_F(CacheRaceAtCommit, APageBuiltJustBeforeTheCommitIsNotServedAfterIt) {
  AddArticle(7, "seven", "Заголовок 0");
  HttpReply built;
  const HttpReply saved = WhileHeld(
      "COMMIT", [&] { return PostForm("/admin/article/edit/7", ValidArticle("seven", "Правка")); },
      [&] { built = Raw("GET", "/article/seven"); });
  EXPECT_EQ(saved.status, 302);
  EXPECT_THAT(built.body, HasSubstr("Заголовок 0"));
  EXPECT_THAT(Raw("GET", "/article/seven").body, HasSubstr("Правка"));
}

}  // namespace
}  // namespace admin_e2e
