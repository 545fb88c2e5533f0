#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

// Clients that ask for pictures and leave the answers unread: the server holds one copy of
// each picture however many answers send it, and refuses to read more pictures than its bound
// allows until their answers are let go.
namespace admin_e2e {
namespace {

constexpr int kPictureBytes = 4'000'000;
// What the server lets the pictures in memory take, the cached ones among them.
constexpr std::size_t kPictureMemoryBytes = 128u << 20;

// A connection with a 4 KiB receive buffer that asks for a path and reads the head of the
// answer, and nothing after it: the server cannot send a picture's body to its end.
class SlowReader {
 public:
  struct Head {
    int status = 0;
    std::string text;
  };

  explicit SlowReader(int port, std::string_view path) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int buffer = 4096;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    sent_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size());
  }
  ~SlowReader() { close(fd_); }
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  // The status line and header fields; nullopt when they do not come within 10 s.
  std::optional<Head> ReadHead() {
    std::string got;
    for (int reads = 0; sent_ && reads < 64; ++reads) {
      pollfd ready{.fd = fd_, .events = POLLIN, .revents = 0};
      if (poll(&ready, 1, 10'000) != 1) break;
      char piece[1024];
      const ssize_t n = recv(fd_, piece, sizeof piece, 0);
      if (n <= 0) break;
      got.append(piece, static_cast<std::size_t>(n));
      const std::size_t end = got.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      got.resize(end);
      return Head{.status = std::stoi(got.substr(9, 3)), .text = got};
    }
    return std::nullopt;
  }

 private:
  int fd_;
  bool sent_ = false;
};

using Readers = std::vector<std::unique_ptr<SlowReader>>;

class MediaMemory : public AdminSite {
 public:
  void SetUp() override {
    metricsPort_ = test_support::FreePort();
    SiteOptions options;
    options.config = {"METRICS_ADDR=127.0.0.1:" + std::to_string(metricsPort_)};
    Open(options);
  }

  // Pictures 1..count of kPictureBytes each, every one of other bytes.
  void AddPictures(int count) {
    const std::string bytes =
        "CONCAT(LPAD(seq, 8, '0'), REPEAT('x', " + std::to_string(kPictureBytes - 8) + "))";
    Exec(
        "INSERT INTO media (id, name, media_type, size, width, height, sha256, bytes) "
        "SELECT seq, 'p', 'image/png', " +
        std::to_string(kPictureBytes) + ", 1, 1, SHA2(" + bytes + ", 256), " + bytes +
        " FROM seq_1_to_" + std::to_string(count));
  }

  // A slow reader of picture `id`, with the status it was answered.
  int Ask(Readers& readers, int id) {
    readers.push_back(std::make_unique<SlowReader>(Port(), Path(id)));
    const auto head = readers.back()->ReadHead();
    EXPECT_TRUE(head) << "no answer for " << Path(id);
    if (head && head->status == 503) {
      EXPECT_NE(head->text.find("\r\nRetry-After: 5"), std::string::npos) << head->text;
    }
    return head ? head->status : 0;
  }

  // The server's count of database statements that ended well.
  long StatementsRun() {
    auto c = test_support::HttpClient::Connect(metricsPort_);
    if (!c) return -1;
    auto reply = c->Request("GET", "/metrics");
    if (!reply) return -1;
    constexpr std::string_view kSample = "\nblog_db_statements_total{outcome=\"ok\"} ";
    const std::size_t at = reply->body.find(kSample);
    return at == std::string::npos ? -1 : std::stol(reply->body.substr(at + kSample.size()));
  }

  static std::string Path(int id) { return "/media/" + std::to_string(id) + "-p.png"; }

  // The sessions of the test's database, one a line, for a failure's message.
  std::string Sessions() {
    std::string lines = "sessions:";
    for (const std::string& line :
         Column("SELECT CONCAT_WS(' | ', ID, COMMAND, TIME, IFNULL(STATE, ''), "
                "IFNULL(LEFT(INFO, 90), '')) FROM information_schema.PROCESSLIST WHERE DB = "
                "DATABASE()"))
      lines += "\n  " + line;
    return lines;
  }

 private:
  int metricsPort_ = 0;
};

// One slow reader per picture, one after the other: the pictures past the bound are refused,
// more readers of pictures already held (the cache let most of them go long ago) share their
// copies, and once the readers have gone the refused pictures are served.
TEST_F(MediaMemory, SlowReadersHoldPicturesUpToTheBoundAndShareTheirCopies) {
  constexpr int kPictures = 36;  // more than the bound holds, with room for reads under way
  AddPictures(kPictures);
  int held = 0;
  {
    Readers readers;
    std::vector<int> refused;
    for (int id = 1; id <= kPictures; ++id) {
      const int status = Ask(readers, id);
      ASSERT_TRUE(status == 200 || status == 503) << status;
      if (status == 503) refused.push_back(id);
      if (status == 200) {
        ASSERT_TRUE(refused.empty()) << "picture " << id << " was served after a refusal";
        ++held;
      }
    }
    EXPECT_GT(held, 16);  // beyond the 64 MiB that the cache keeps
    EXPECT_LE(static_cast<std::size_t>(held) * kPictureBytes, kPictureMemoryBytes);
    ASSERT_FALSE(refused.empty());

    for (int round = 0; round < 2; ++round) {
      for (int id = 1; id <= held; ++id) EXPECT_EQ(Ask(readers, id), 200) << Path(id);
    }
    EXPECT_EQ(Ask(readers, refused.front()), 503);
  }

  // The server notices the closed connections as it next writes to them.
  std::optional<HttpReply> served;
  for (int tries = 0; tries < 100; ++tries) {
    served = Raw("GET", Path(kPictures));
    if (served->status != 503) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(served->status, 200);
  EXPECT_EQ(served->body.size(), static_cast<std::size_t>(kPictureBytes));
  EXPECT_EQ(served->body.substr(0, 8), "00000036");
}

// Requests for one picture that all miss while its read waits on the database read it once.
TEST_F(MediaMemory, ConcurrentMissesOfOnePictureReadItOnce) {
  AddPictures(2);
  const long beforeOne = StatementsRun();
  ASSERT_EQ(Raw("GET", Path(2)).status, 200);
  const long perRead = StatementsRun() - beforeOne;
  ASSERT_GT(perRead, 0);

  Exec("LOCK TABLES media WRITE");
  Readers readers;
  for (int i = 0; i < 20; ++i) readers.push_back(std::make_unique<SlowReader>(Port(), Path(1)));
  const std::string waiting =
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND "
      "INFO LIKE 'SELECT name, media_type%'";
  for (int tries = 0; tries < 100 && Column(waiting).at(0) == "0"; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(Column(waiting).at(0), "1") << Sessions();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the others queue behind it
  const long beforeMany = StatementsRun();
  Exec("UNLOCK TABLES");

  for (auto& reader : readers) {
    const auto head = reader->ReadHead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
  }
  EXPECT_EQ(StatementsRun() - beforeMany, perRead);
}

}  // namespace
}  // namespace admin_e2e
