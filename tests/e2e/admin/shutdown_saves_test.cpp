#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using namespace std::chrono_literals;

using ShutdownSaves = AdminSite;

// The tags that save number i of a saver links: two of the four, changing with every save.
std::set<std::string> TagsOf(int i) {
  return {std::to_string(1 + i % 4), std::to_string(1 + (i + 1) % 4)};
}

// SIGTERM while readers load a cached page and the administrator saves an article over and
// over: the process ends with status 0, the last answered save is in the database, and the
// article is exactly one save, its fields and its links together, never half of one. (One
// saver: two saving the same article at once may lose each other's link changes, because each
// works out its changes from the links it read before its transaction.)
TEST_F(ShutdownSaves, SigtermUnderLoadLeavesEverySaveWholeOrNotAtAll) {
  for (int id = 1; id <= 4; ++id) AddTag(id, "t" + std::to_string(id), "Тег " + std::to_string(id));
  AddArticle(7, "seven", "Правка 0-0");
  Link(7, 1);
  Link(7, 2);
  ASSERT_EQ(Raw("GET", "/article/seven").status, 200);

  const int port = Port();
  std::atomic<bool> stopping = false;
  std::vector<std::thread> load;
  for (int r = 0; r < 3; ++r) {
    load.emplace_back([&] {
      auto client = test_support::HttpClient::Connect(port);
      for (int i = 0; client && i < 100000 && client->Request("GET", "/article/seven"); ++i) {
      }
    });
  }
  const std::string credentials = BasicCredentials(kUser, kPassword);
  std::vector<int> answered(1, -1);
  for (int s = 0; s < 1; ++s) {
    load.emplace_back([&, s] {
      for (int i = 1; i < 100000; ++i) {
        auto client = test_support::HttpClient::Connect(port);
        if (!client) return;
        Fields form =
            ValidArticle("seven", "Правка " + std::to_string(s) + "-" + std::to_string(i));
        for (const std::string& tag : TagsOf(s * 1000 + i)) form.emplace_back("tag", tag);
        auto reply = client->Request(
            "POST", "/admin/article/edit/7",
            {{"Authorization", credentials}, {"Content-Type", "application/x-www-form-urlencoded"}},
            EncodeForm(form));
        if (!reply) return;
        if (reply->status == 302) answered[s] = i;
        if (stopping && reply->status != 302) return;
      }
    });
  }
  std::this_thread::sleep_for(1s);
  stopping = true;
  ASSERT_EQ(::kill(app_->Pid(), SIGTERM), 0);
  for (std::thread& t : load) t.join();
  EXPECT_EQ(app_->WaitExit(10s), 0) << app_->Stderr();

  const auto title = Column("SELECT title FROM article WHERE id = 7");
  ASSERT_EQ(title.size(), 1u);
  int s = -1, i = -1;
  ASSERT_EQ(std::sscanf(title[0].c_str(), "Правка %d-%d", &s, &i), 2) << title[0];
  const auto links = Column("SELECT tag_id FROM article_tag WHERE article_id = 7");
  const std::set<std::string> want =
      i == 0 ? std::set<std::string>{"1", "2"} : TagsOf(s * 1000 + i);
  EXPECT_EQ(std::set<std::string>(links.begin(), links.end()), want) << title[0];
  EXPECT_GT(answered[0], 0) << "no save was answered before the signal";
  // The stored save is the last one answered, or the one under way at the signal.
  EXPECT_GE(i, answered[0]) << title[0];
}

}  // namespace
}  // namespace admin_e2e
