/*
 * Starts the blog server against a test database and a local SMTP peer, sends it requests and
 * reads back what it stored and mailed. Open builds the configuration and keeps it, so that
 * Restart can bring the same server up again over the same data. The request helpers all end in
 * Exchange, which uses one connection per request, while the SQL helpers talk to the database past
 * the server. A failed exchange is recorded and gives an empty reply; the fatal assertions in
 * Open, Restart and Exec end only that helper, so the caller goes on unless it checks.
 */
#include "tests/e2e/admin/admin_site.hpp"

#include <cctype>
#include <cstdint>
#include <thread>

namespace admin_e2e {

namespace {

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make 24 bits, written as four characters of six bits each. A short last group is
// filled with zero bits and "=": "a:" is 0x613A00, the indexes 24, 19 and 40, and so "YTo=".
std::string Base64(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Cast through unsigned char, or a byte above 127 would be sign-extended and set bits that
    // belong to its neighbours.
    std::uint32_t bits = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) bits |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) bits |= static_cast<unsigned char>(in[i + 2]);
    out += kBase64[(bits >> 18) & 63];
    out += kBase64[(bits >> 12) & 63];
    out += i + 1 < in.size() ? kBase64[(bits >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kBase64[bits & 63] : '=';
  }
  return out;
}

// Form encoding, where a space becomes "+" and a real plus must therefore be escaped: "C++" gives
// "C%2B%2B". UTF-8 text is escaped byte by byte.
std::string PercentEncode(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum is undefined for negative values and c >> 4 must stay a valid index
  // into kHex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A MySQL string literal: it's becomes 'it\'s'. The backslash is escaped as well, or one at the
// end of the text would swallow the closing quote.
std::string Quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace

// The user must have no colon, since the first one in the pair ends the name; the password may
// have them.
std::string BasicCredentials(std::string_view user, std::string_view password) {
  return "Basic " + Base64(std::string(user) + ":" + std::string(password));
}

std::string EncodeForm(const Fields& fields) {
  std::string body;
  for (const auto& [key, value] : fields) {
    // Each pair writes at least its "=", so a non-empty body means that a pair came before.
    if (!body.empty()) body += '&';
    body += PercentEncode(key) + "=" + PercentEncode(value);
  }
  return body;
}

// None when the page has no such element. The text between the tags comes back as the page has it,
// with its HTML escapes.
std::optional<std::string> FieldError(const std::string& html, std::string_view field) {
  const std::string open = "id=\"" + std::string(field) + "-error\">";
  std::size_t start = html.find(open);
  if (start == std::string::npos) return std::nullopt;
  start += open.size();
  std::size_t end = html.find("</p>", start);
  if (end == std::string::npos) return std::nullopt;
  return html.substr(start, end - start);
}

std::optional<std::string> InputValue(const std::string& html, std::string_view id) {
  const std::string open = "id=\"" + std::string(id) + "\"";
  std::size_t tag = html.find(open);
  if (tag == std::string::npos) return std::nullopt;
  // The value must begin before this tag closes. Otherwise an input without one would be given the
  // value of the next input. The search starts at the id, so the value attribute has to follow it.
  std::size_t tagEnd = html.find('>', tag);
  std::size_t value = html.find("value=\"", tag);
  if (value == std::string::npos || value > tagEnd) return std::nullopt;
  // The length of value=", which leads to the first character inside the quotes.
  value += 7;
  return html.substr(value, html.find('"', value) - value);
}

void ExpectNotFoundPage(const HttpReply& reply) {
  EXPECT_EQ(reply.status, 404);
  EXPECT_NE(reply.body.find(" — Записки программиста</title>"), std::string::npos);
  EXPECT_NE(reply.body.find("Страница не найдена"), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("Запрашиваемая вами страница не найдена"), std::string::npos);
}

// The status is a parameter because the same page also answers other failures, such as a 405.
void ExpectInternalErrorPage(const HttpReply& reply, int status) {
  EXPECT_EQ(reply.status, status);
  EXPECT_NE(reply.body.find(" — Записки программиста</title>"), std::string::npos);
  EXPECT_NE(reply.body.find("Внутренняя ошибка сервера, идем исправлять..."), std::string::npos)
      << reply.body;
}

std::string FailureMailText(const test_support::ReceivedMail& mail) {
  const std::size_t end = mail.data.find("\r\n\r\n");
  if (end == std::string::npos) {
    ADD_FAILURE() << "no header block in " << mail.data;
    return "";
  }
  // Up to end + 2 the last header line keeps its line break; the body starts at end + 4, past the
  // blank line. The headers are compared as one text, so their order counts too.
  EXPECT_EQ(mail.data.substr(0, end + 2),
            "To: admin@blog.test\r\nFrom: mailer@blog.test\r\n"
            "Subject: Ошибка на сайте blog.example.ru\r\n"
            "Content-Type: text/plain; charset=\"UTF-8\"\r\n");
  EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{"admin@blog.test"});
  return mail.data.substr(end + 4);
}

// The "on" is what a browser posts for a ticked checkbox; an unticked one is not posted at all.
Fields ValidArticle(std::string_view url, std::string_view title) {
  return {
      {"title", std::string(title)},   {"image", "/img/cover.svg"}, {"url", std::string(url)},
      {"text", "<p>Текст статьи</p>"}, {"preview_text", ""},        {"meta_keywords", ""},
      {"meta_description", ""},        {"is_active", "on"},         {"publish_time", "2024-03-05"}};
}

void AdminSite::Open(const SiteOptions& options) {
  // A server from an earlier Open stops first, because the database and the mail peer it uses are
  // replaced below.
  app_.reset();
  BLOG_OPEN_TEST_DATABASE(db_);
  // A transaction that the server leaves open holds its locks until the session ends; the
  // test's own statements meet them and fail after these seconds instead of waiting for a
  // year (the server's default for metadata locks).
  ASSERT_EQ(db_->Exec("SET SESSION lock_wait_timeout = " + std::to_string(kLockWaitSeconds) +
                      ", innodb_lock_wait_timeout = " + std::to_string(kLockWaitSeconds)),
            "");
  mail_.emplace(test_support::SmtpPeer::Start({}));
  const test_support::DbSettings& db = db_->Settings();
  relay_.reset();
  std::string dbPort = db.port;
  // With the relay the server is given the relay's port in place of the database's own, so
  // WhileHeld can stop one of its statements. The test's own SQL still goes directly.
  if (options.throughRelay) {
    std::string why;
    relay_ = test_support::MysqlRelay::Start(std::stoi(db.port), &why);
    ASSERT_TRUE(relay_) << why;
    dbPort = std::to_string(relay_->Port());
  }
  test_support::AppOptions app;
  app.config = {"APP_PORT=" + std::to_string(test_support::FreePort()),
                "DB_HOST=" + db.host,
                "DB_PORT=" + dbPort,
                "DB_NAME=" + db.name,
                "DB_USER=" + db.user,
                "DB_PASSWORD=" + db.password,
                "SMTP_HOST=127.0.0.1",
                "SMTP_PORT=" + std::to_string(mail_->Port()),
                "SMTP_USER=" + mail_->User(),
                "SMTP_PASSWORD=" + mail_->Password(),
                "ADMIN_EMAIL=admin@blog.test",
                "ADMIN_USER=" + options.adminUser,
                "ADMIN_PASSWORD=" + options.adminPassword};
  app.config.insert(app.config.end(), options.config.begin(), options.config.end());
  app.web = options.web;
  // Kept for Restart, which needs the same port, database and mail peer.
  appOptions_ = app;
  app_.emplace(test_support::App::Start(app));
  ASSERT_TRUE(app_->WaitListening()) << app_->Stderr();
}

void AdminSite::Restart() {
  // The old process must end before the new one starts, as both use the same APP_PORT.
  app_.reset();
  app_.emplace(test_support::App::Start(appOptions_));
  ASSERT_TRUE(app_->WaitListening()) << app_->Stderr();
}

HttpReply AdminSite::Exchange(std::string_view method, std::string_view path,
                              const Headers& headers, std::string_view body) {
  std::string why;
  auto client = test_support::HttpClient::Connect(Port(), &why);
  if (!client) {
    ADD_FAILURE() << "cannot connect: " << why;
    return {};
  }
  if (!client->Send(method, path, headers, body)) {
    ADD_FAILURE() << "cannot send " << method << " " << path;
    return {};
  }
  // A reply to HEAD may state a Content-Length with no body after it, so the reader is told not to
  // expect one.
  auto reply = client->Read(method == "HEAD");
  if (!reply) {
    ADD_FAILURE() << method << " " << path << ": " << client->LastError() << "\n" << Stderr();
    return {};
  }
  return *reply;
}

HttpReply AdminSite::Raw(std::string_view method, std::string_view path, const Headers& headers,
                         std::string_view body) {
  return Exchange(method, path, headers, body);
}

HttpReply AdminSite::Authed(std::string_view method, std::string_view path, Headers headers,
                            std::string_view body) {
  headers.emplace_back("Authorization", BasicCredentials(kUser, kPassword));
  return Exchange(method, path, headers, body);
}

HttpReply AdminSite::Get(std::string_view path, Headers headers) {
  return Authed("GET", path, std::move(headers));
}

HttpReply AdminSite::PostForm(std::string_view path, const Fields& fields, Headers headers) {
  headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  return Authed("POST", path, std::move(headers), EncodeForm(fields));
}

// Runs `meanwhile` while the server is stopped at the statement `sql`. Needs a site opened with
// throughRelay, since relay_ is null otherwise, and `meanwhile` must not throw: leaving before the
// join would end the whole test program.
HttpReply AdminSite::WhileHeld(std::string sql, const std::function<HttpReply()>& request,
                               const std::function<void()>& meanwhile) {
  // Armed before the request starts, or the statement could pass before the relay watches for it.
  relay_->Arm(sql, test_support::MysqlRelay::Fault::kHold);
  // Written by the sender's thread and read only after the join, so it needs no lock.
  std::optional<HttpReply> reply;
  std::thread sender([&] { reply = request(); });
  const bool held = relay_->WaitStruck();
  if (held) meanwhile();
  // Released even when the statement never came, and before the join: the sender waits for a reply
  // that a held statement keeps back.
  relay_->Release();
  sender.join();
  EXPECT_TRUE(held) << "the server never sent " << sql;
  return reply.value_or(HttpReply{});
}

void AdminSite::Exec(std::string_view sql) {
  const std::string err = db_->Exec(sql);
  if (err.empty()) return;
  // A failure is often a lock wait that ran out, so the message lists the transactions other
  // sessions have open, with the statement each is running; the test's own session is left out.
  std::string open;
  for (const Row& trx :
       db_->Query("SELECT CONCAT('session ', trx_mysql_thread_id, ', ', trx_state, ' since ', "
                  "trx_started, ', running: ', IFNULL(trx_query, 'nothing')) FROM "
                  "information_schema.INNODB_TRX WHERE trx_mysql_thread_id <> CONNECTION_ID()"))
    open += "\n  " + trx.at(0).value_or("");
  FAIL() << sql << "\n"
         << err << (open.empty() ? "" : "\nopen transactions of other sessions:" + open);
}

std::vector<Row> AdminSite::Query(std::string_view sql) { return db_->Query(sql); }

// The first column of each row, with an SQL NULL given as the text NULL.
std::vector<std::string> AdminSite::Column(std::string_view sql) {
  std::vector<std::string> values;
  for (const Row& row : db_->Query(sql)) values.push_back(row.at(0).value_or("NULL"));
  return values;
}

// The name goes into the statement unquoted, so a WHERE clause may follow it.
std::size_t AdminSite::Count(std::string_view table) {
  return db_->Query("SELECT 1 FROM " + std::string(table)).size();
}

// The id is set by the caller, so that Link can name the row. It is written past the server, which
// therefore does not empty its page cache for it.
void AdminSite::AddTag(int id, std::string_view url, std::string_view name) {
  Exec("INSERT INTO tag (id, url, tag) VALUES (" + std::to_string(id) + ", " + Quote(url) + ", " +
       Quote(name) + ")");
}

void AdminSite::AddArticle(int id, std::string_view url, std::string_view title,
                           std::string_view publish, bool active) {
  Exec("INSERT INTO article (id, url, publish_time, title, image, text, is_active) VALUES (" +
       std::to_string(id) + ", " + Quote(url) + ", " + Quote(publish) + ", " + Quote(title) +
       ", '/img/a.svg', '<p>Тело</p>', " + (active ? "1" : "0") + ")");
}

void AdminSite::Link(int article, int tag) {
  Exec("INSERT INTO article_tag (article_id, tag_id) VALUES (" + std::to_string(article) + ", " +
       std::to_string(tag) + ")");
}

}  // namespace admin_e2e
