#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/admin/admin_site.hpp"

namespace admin_e2e {
namespace {

using LoginBeforeBody = AdminSite;
using Client = std::unique_ptr<test_support::HttpClient>;

constexpr std::size_t kBodySize = 4'194'303;  // just under the body limit

std::string PostHead(std::string_view path, std::string_view extraFields) {
  return "POST " + std::string(path) +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(kBodySize) + "\r\n" + std::string(extraFields) + "\r\n";
}

// Resident memory of a process in KiB; 0 when it cannot be read.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

// The head alone is sent: the 401 must come without the body, which never will.
TEST_F(LoginBeforeBody, AnAnnouncedBodyWithoutValidCredentialsIsRefusedRightAfterItsHead) {
  const std::vector<std::string> logins = {
      "",
      "Authorization: " + BasicCredentials(kUser, "wrong") + "\r\n",
      "Authorization: Bearer x\r\n",
      "Expect: 100-continue\r\n",
  };
  for (const std::string& login : logins) {
    SCOPED_TRACE(login);
    auto c = test_support::HttpClient::Connect(Port());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->SendRaw(PostHead("/admin/tag/add", login)));
    auto reply = c->Read();
    ASSERT_TRUE(reply) << c->LastError();
    EXPECT_EQ(reply->status, 401);
    EXPECT_EQ(reply->All("WWW-Authenticate"), std::vector<std::string>{"basic realm=Restricted"});
    EXPECT_EQ(reply->body, "Unauthorized");
    EXPECT_EQ(reply->Header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(reply->Header("Connection"), "close");
    EXPECT_TRUE(c->PeerClosed());
  }
  EXPECT_EQ(Count("tag"), 0u);
}

// The routes before the login answer as they always did: CORS answers OPTIONS with the body
// read and the connection kept, and a login that is valid gets its body read and saved.
TEST_F(LoginBeforeBody, EarlierRoutesAndValidLoginsAreServedWithTheirBodies) {
  auto c = test_support::HttpClient::Connect(Port());
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->SendRaw(
      "OPTIONS /admin/tag/add HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\nabc"));
  auto options = c->Read();
  ASSERT_TRUE(options) << c->LastError();
  EXPECT_EQ(options->status, 204);
  EXPECT_EQ(options->Header("Connection"), "");

  HttpReply saved = PostForm("/admin/tag/add", {{"tag", "Go"}, {"url", "go"}});
  EXPECT_EQ(saved.status, 302) << saved.body;
  EXPECT_EQ(Count("tag"), 1u);
}

// Unauthenticated 4 MiB posts at once leave the server's memory as it was.
TEST_F(LoginBeforeBody, ManyLargeUnauthenticatedPostsLeaveMemoryAsItWas) {
  auto warm = test_support::HttpClient::Connect(Port());
  ASSERT_TRUE(warm && warm->SendRaw(PostHead("/admin/tag/add", "")) && warm->Read());
  const long before = ResidentKiB(app_->Pid());
  ASSERT_GT(before, 0);

  std::vector<Client> clients;
  for (int i = 0; i < 20; ++i) {
    auto c = test_support::HttpClient::Connect(Port());
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->SendRaw(PostHead("/admin/tag/add", "")));
    clients.push_back(std::move(c));
  }
  const std::string body(kBodySize, 'a');
  for (auto& c : clients) {
    auto reply = c->Read();
    ASSERT_TRUE(reply) << c->LastError();
    EXPECT_EQ(reply->status, 401);
    c->SendRaw(body);  // read and dropped for a moment, then the connection is closed
  }
  const long after = ResidentKiB(app_->Pid());
  EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " after";
  EXPECT_EQ(Raw("GET", "/admin/").status, 401);
}

}  // namespace
}  // namespace admin_e2e
