#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kBigFile = 32 << 20;  // more than the socket buffers hold

class Shutdown : public AdminSite {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/blog-shutdown-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    web_ = tmpl;
    std::ofstream(web_ / "big.bin", std::ios::binary) << std::string(kBigFile, 'b');
    Open({.web = web_, .config = {}});
  }
  void TearDown() override { fs::remove_all(web_); }

  fs::path web_;
};

// SIGTERM while an answer is still being written and a kept-alive connection waits: the answer
// is finished, the waiting connection closes, nothing new is accepted, and the process ends
// with status 0 and one log line.
TEST_F(Shutdown, SigtermFinishesWhatWasReadClosesTheRestAndExitsCleanly) {
  auto kept = test_support::HttpClient::Connect(Port());
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->Request("GET", "/robots.txt"));
  auto slow = test_support::HttpClient::Connect(Port());
  ASSERT_TRUE(slow);
  ASSERT_TRUE(slow->Send("GET", "/big.bin"));
  std::this_thread::sleep_for(300ms);  // the server is writing, held up by the unread buffers

  ASSERT_EQ(::kill(app_->Pid(), SIGTERM), 0);
  EXPECT_TRUE(kept->PeerClosed());
  bool refused = false;
  for (int i = 0; i < 100 && !refused; ++i) {
    refused = !test_support::Listening(Port());
    if (!refused) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(refused) << "still accepting";

  auto big = slow->Read();
  ASSERT_TRUE(big) << slow->LastError();
  EXPECT_EQ(big->status, 200);
  EXPECT_EQ(big->body.size(), kBigFile);
  EXPECT_EQ(slow->ReadToClose(), "");

  EXPECT_EQ(app_->WaitExit(10s), 0) << app_->Stderr();
  const std::string log = app_->Stderr();
  EXPECT_NE(log.find("shutdown on SIGTERM: stopped\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("shutdown"), log.rfind("shutdown")) << log;
}

}  // namespace
}  // namespace admin_e2e
