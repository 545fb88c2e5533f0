#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using ::testing::HasSubstr;

using CacheRace = AdminSite;

// Readers keep rebuilding the article page while it is edited. A page built from a read made
// before an edit must not stay cached once the edit has answered, so the first request after
// each edit shows that edit.
TEST_F(CacheRace, APageBuiltBeforeAnEditIsNotServedAfterIt) {
  AddArticle(7, "seven", "Заголовок 0");
  std::atomic<bool> done = false;
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&] {
      for (int i = 0; i < 5000 && !done; ++i) Raw("GET", "/article/seven");
    });
  }
  for (int round = 1; round <= 25; ++round) {
    const std::string title = "Правка " + std::to_string(round) + " из 25";
    if (PostForm("/admin/article/edit/7", ValidArticle("seven", title)).status != 302) {
      ADD_FAILURE() << "edit " << round << " was not saved";
      break;
    }
    EXPECT_THAT(Raw("GET", "/article/seven").body, HasSubstr(title)) << round;
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
}

}  // namespace
}  // namespace admin_e2e
