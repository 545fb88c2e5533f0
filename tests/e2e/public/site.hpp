#pragma once

// What the end-to-end tests of the public pages and the error pages share: the server started
// over a test database of its own, requests on fresh loopback connections, and rows written
// behind the server's back.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/app/app.hpp"
#include "tests/support/db/test_database.hpp"
#include "tests/support/http/client.hpp"
#include "tests/support/smtp/smtp_peer.hpp"

namespace e2e {

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kSiteTitle = "Записки программиста";
inline constexpr std::string_view kAdminEmail = "admin@blog.test";
// The basic-auth header for ADMIN_USER=editor, ADMIN_PASSWORD=e2e-pass-Vq7wK9zT
// (strong enough that start-up logs no warning).
inline const Headers kAdminAuth = {{"Authorization", "Basic ZWRpdG9yOmUyZS1wYXNzLVZxN3dLOXpU"}};

inline std::vector<std::string> SiteConfig(int port, const test_support::DbSettings& db) {
  return {"APP_PORT=" + std::to_string(port),
          "DB_HOST=" + db.host,
          "DB_PORT=" + db.port,
          "DB_NAME=" + db.name,
          "DB_USER=" + db.user,
          "DB_PASSWORD=" + db.password,
          "ADMIN_USER=editor",
          "ADMIN_PASSWORD=e2e-pass-Vq7wK9zT",
          "ADMIN_EMAIL=" + std::string(kAdminEmail)};
}

inline std::vector<std::string> MailConfig(const test_support::SmtpPeer& peer) {
  return {"SMTP_HOST=" + peer.Host(), "SMTP_PORT=" + std::to_string(peer.Port()),
          "SMTP_USER=" + peer.User(), "SMTP_PASSWORD=" + peer.Password()};
}

inline void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// Starts the server into `slot` and waits until it listens; false (and a test failure) when
// it does not come up.
inline bool StartSite(std::optional<test_support::App>& slot,
                      const test_support::AppOptions& options) {
  test_support::App& app = slot.emplace(test_support::App::Start(options));
  if (app.WaitListening()) return true;
  ADD_FAILURE() << "the server did not start; stdout:\n"
                << app.Stdout() << "\nstderr:\n"
                << app.Stderr();
  return false;
}

// One request on a connection of its own. A failed exchange fails the test and gives a reply
// with status 0.
inline test_support::HttpReply Fetch(int port, std::string_view method, std::string_view target,
                                     const Headers& headers = {}, std::string_view body = {}) {
  std::string why;
  auto client = test_support::HttpClient::Connect(port, &why);
  if (!client) {
    ADD_FAILURE() << "connect: " << why;
    return {};
  }
  std::optional<test_support::HttpReply> reply;
  if (client->Send(method, target, headers, body)) reply = client->Read(method == "HEAD");
  if (!reply) {
    ADD_FAILURE() << method << " " << target << ": " << client->LastError();
    return {};
  }
  return *reply;
}

inline test_support::HttpReply Get(int port, std::string_view target) {
  return Fetch(port, "GET", target);
}

// An admin write that succeeds and so empties the page cache.
inline void FlushThroughAdmin(int port, std::string_view slug) {
  Headers headers = kAdminAuth;
  headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  const std::string body = "tag=" + std::string(slug) + "&url=" + std::string(slug);
  auto reply = Fetch(port, "POST", "/admin/tag/add", headers, body);
  EXPECT_EQ(reply.status, 302) << reply.body;
}

struct ArticleRow {
  std::string url;
  std::string title;
  std::string publish = "2021-03-05 00:00:00";
  bool active = true;
  std::string text = "<p>Текст статьи</p>";
  std::optional<std::string> preview = std::nullopt;
  std::optional<std::string> metaKeywords = std::nullopt;
  std::optional<std::string> metaDescription = std::nullopt;
  std::optional<std::string> image = std::nullopt;
};

// A SQL literal for the tests' own fixed texts.
inline std::string Quote(std::string_view s) {
  std::string out = "'";
  for (char ch : s) {
    if (ch == '\'' || ch == '\\') out += ch;
    out += ch;
  }
  return out + "'";
}

inline std::string QuoteOrNull(const std::optional<std::string>& s) {
  return s ? Quote(*s) : "NULL";
}

// Inserts the article and returns its id, failing the test when the database refuses it.
inline std::int64_t InsertArticle(test_support::TestDatabase& db, const ArticleRow& a) {
  const std::string sql =
      "INSERT INTO article (url, title, publish_time, is_active, text, preview_text, "
      "meta_keywords, meta_desc, image) VALUES (" +
      Quote(a.url) + ", " + Quote(a.title) + ", " + Quote(a.publish) + ", " +
      (a.active ? "1" : "0") + ", " + Quote(a.text) + ", " + QuoteOrNull(a.preview) + ", " +
      QuoteOrNull(a.metaKeywords) + ", " + QuoteOrNull(a.metaDescription) + ", " +
      QuoteOrNull(a.image) + ")";
  EXPECT_EQ(db.Exec(sql), "");
  auto rows = db.Query("SELECT id FROM article WHERE url = " + Quote(a.url));
  if (rows.empty() || !rows[0][0]) return 0;
  return std::stoll(*rows[0][0]);
}

inline std::int64_t InsertTag(test_support::TestDatabase& db, std::string_view url,
                              std::string_view name) {
  EXPECT_EQ(db.Exec("INSERT INTO tag (url, tag) VALUES (" + Quote(url) + ", " + Quote(name) + ")"),
            "");
  auto rows = db.Query("SELECT id FROM tag WHERE url = " + Quote(url) + " COLLATE utf8mb4_bin");
  if (rows.empty() || !rows[0][0]) return 0;
  return std::stoll(*rows[0][0]);
}

inline void Link(test_support::TestDatabase& db, std::int64_t article, std::int64_t tag) {
  EXPECT_EQ(db.Exec("INSERT INTO article_tag (article_id, tag_id) VALUES (" +
                    std::to_string(article) + ", " + std::to_string(tag) + ")"),
            "");
}

inline bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// The lines of the process log on standard error: what the database client writes about its
// own connections ("[mysql] ...") is left out.
inline std::vector<std::string> LogLines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("[mysql] ")) lines.push_back(line);
  }
  return lines;
}

// The body of a received mail: what follows the empty line after its header block.
inline std::string MailBody(const test_support::ReceivedMail& mail) {
  const auto at = mail.data.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : mail.data.substr(at + 4);
}

}  // namespace e2e
