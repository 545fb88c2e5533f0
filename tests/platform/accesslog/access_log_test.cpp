/*
 * Runs the access log against real files in a temporary folder made afresh for the two fixture
 * tests. One follows lines through the queue into the file, across a rename and a reopen; the
 * other lets a pipe fill up so that Write has to drop; the last test checks the error of a failed
 * open. Lines are written in the background, so the tests poll counters and file names, and
 * destroy the log before they read back the last line.
 */
#include "internal/platform/accesslog/access_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace platform::accesslog {
namespace {

namespace fs = std::filesystem;

class AccessLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable string and
    // holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "accesslog.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(AccessLogTest, WritesEveryLineAndReopensAfterARotation) {
  const fs::path path = dir_ / "access.log";
  auto log = AccessLog::Open(path.string());
  ASSERT_TRUE(log) << log.error().Text();
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  (*log)->Write("first");
  // Write only queues. The line must be in the file before the reopen, or it could land in the new
  // one. Gives up after about a second.
  for (int i = 0; i < 100 && (*log)->Written() < 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fs::rename(path, dir_ / "access.log.1");
  (*log)->RequestReopen();
  // The new file shows up once the reopen has happened, so "second" can't go to the renamed file.
  for (int i = 0; i < 100 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  (*log)->Write("second");
  log->reset();  // flushes
  EXPECT_EQ(Read(dir_ / "access.log.1"), "first\n");
  EXPECT_EQ(Read(path), "second\n");
}

TEST_F(AccessLogTest, AStalledDiskDropsAndCountsLinesInsteadOfBlocking) {
  // A pipe nobody reads stands for a disk that stopped taking writes.
  const fs::path fifo = dir_ / "stalled";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A non-blocking reader opens without waiting for a writer, and its presence lets the log open
  // the other end.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto log = AccessLog::Open(fifo.string(), 64 << 10);
  ASSERT_TRUE(log) << log.error().Text();
  const std::string line(1000, 'x');
  for (int i = 0; i < 1000; ++i) (*log)->Write(line);  // 1 MB: past the pipe and the queue
  EXPECT_GT((*log)->Dropped(), 0u);
  // Draining the pipe lets the writer finish, so the destructor returns.
  std::thread drain([reader] {
    char buffer[65536];
    for (int i = 0; i < 2000; ++i) {
      // Zero means the write end is closed; an empty pipe gives -1 and the loop goes on.
      if (::read(reader, buffer, sizeof buffer) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  log->reset();
  drain.join();
  ::close(reader);
}

TEST(AccessLogOpen, AFolderThatDoesNotExistIsRefusedWithTheReason) {
  auto log = AccessLog::Open("/nonexistent-folder/access.log");
  ASSERT_FALSE(log);
  EXPECT_EQ(log.error().Text(), "open /nonexistent-folder/access.log: No such file or directory");
}

}  // namespace
}  // namespace platform::accesslog
