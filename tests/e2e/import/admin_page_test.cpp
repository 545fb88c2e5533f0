/*
 * Takes the admin import page through a full run: limits on uploads, sending an export and its
 * pictures, starting the import, polling its state, and downloading an export. Both files must be
 * uploaded before the start is accepted, and the import goes on after that request has been
 * answered, so its result is read from the status address.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/e2e/import/import_site.hpp"

namespace import_e2e {
namespace {

using admin_e2e::HttpReply;
using ::testing::HasSubstr;

using AdminImportPage = ImportSite;

// Bytes that no compression shrinks, as photographs are.
std::string Noise(std::size_t size) {
  // The fixed seed gives the same bytes on every run, so the size of the archive does not vary
  // either.
  std::mt19937_64 random(42);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST_F(AdminImportPage, TakesFilesLargerThanTheRequestLimitImportsThemAndTellsHowItWent) {
  const HttpReply page = Get("/admin/import");
  ASSERT_EQ(page.status, 200);
  EXPECT_THAT(page.body, HasSubstr("<h1>Импорт и экспорт</h1>"));
  EXPECT_THAT(page.body, HasSubstr("<a href=\"/admin/import\" aria-current=\"page\">"));
  // Nothing has been uploaded yet, so there is nothing to start.
  EXPECT_EQ(Authed("POST", "/admin/import/start?format=wordpress").status, 400);

  // Over the 4 MiB that every other route keeps, and without valid credentials not even read.
  const std::string pictures = Read(
      Zip("uploads.zip", {{"wp-content/uploads/2019/05/cover.png", Read(kFixtures / "cover.png")},
                          {"wp-content/uploads/2019/05/large.jpg", Noise(6u << 20)}}));
  // Makes sure the archive really stayed above 6 MiB, and with it above the usual 4 MiB limit;
  // otherwise the 413 below would prove nothing.
  ASSERT_GT(pictures.size(), 6u << 20);
  // Answered from the head alone: the body is never read.
  auto answerToHead = [&](std::string_view path, bool login, std::size_t length) {
    auto client = test_support::HttpClient::Connect(Port());
    std::string head = "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (login)
      head +=
          "Authorization: " + admin_e2e::BasicCredentials(admin_e2e::kUser, admin_e2e::kPassword) +
          "\r\n";
    // Only the head is sent, with the length of a body that never follows. A server that waited
    // for the body first would not answer here.
    EXPECT_TRUE(client->SendRaw(head + "Content-Length: " + std::to_string(length) + "\r\n\r\n"));
    auto reply = client->Read();
    // No reply counts as 0, which equals none of the expected statuses and fails the comparison
    // instead of crashing.
    return reply ? reply->status : 0;
  };
  EXPECT_EQ(answerToHead("/admin/import/file?part=pictures", false, pictures.size()), 401);
  EXPECT_EQ(answerToHead("/admin/media", true, pictures.size()), 413);
  // One byte over 512 MiB: the import route has a higher limit of its own, but it does have one.
  // Only the number is sent, so the test needs no such amount of data.
  EXPECT_EQ(answerToHead("/admin/import/file?part=pictures", true, (512u << 20) + 1), 413);
  ASSERT_EQ(Authed("POST", "/admin/import/file?part=export", {}, Read(kFixtures / "wordpress.xml"))
                .status,
            200);
  ASSERT_EQ(Authed("POST", "/admin/import/file?part=pictures", {}, pictures).status, 200);
  ASSERT_EQ(Authed("POST", "/admin/import/start?format=wordpress").status, 202);

  std::string status;
  // Waits up to about a minute. The loop ends on any state other than running, so a failed import
  // shows up at once in the check for "done".
  for (int i = 0; i < 600; ++i) {
    status = Get("/admin/import/status").body;
    if (status.find("\"state\":\"running\"") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_THAT(status, HasSubstr("\"state\":\"done\""));
  EXPECT_THAT(status, HasSubstr("\"done\":9,\"error\":\"\",\"report\":\"статей: 6\\n"));
  EXPECT_THAT(status, HasSubstr("«privet-mir» записан латиницей"));
  EXPECT_THAT(Get("/admin/import").body, HasSubstr("статей: 6"));
  EXPECT_THAT(Get("/article/privet-mir").body, HasSubstr("/media/1-cover.png"));
  // The audit entry must name the admin who started the import, although the work is done after
  // the request.
  EXPECT_EQ(Column("SELECT user FROM admin_audit WHERE action = 'article.import' LIMIT 1").at(0),
            admin_e2e::kUser);

  const HttpReply exported = Get("/admin/export");
  ASSERT_EQ(exported.status, 200);
  EXPECT_EQ(exported.Header("Content-Type"), "application/gzip");
  EXPECT_THAT(exported.Header("Content-Disposition"),
              HasSubstr("attachment; filename=\"blog-export-"));
  // 1f 8b are the two bytes with which every gzip file begins.
  EXPECT_TRUE(exported.body.starts_with("\x1f\x8b"));
}

}  // namespace
}  // namespace import_e2e
