#pragma once

// A running blog server with an administration login, its own database and a mail peer that
// receives the failure mails, for tests that drive the administration pages over HTTP.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/app/app.hpp"
#include "tests/support/db/test_database.hpp"
#include "tests/support/http/client.hpp"
#include "tests/support/mysql_relay/mysql_relay.hpp"
#include "tests/support/smtp/smtp_peer.hpp"

namespace admin_e2e {

using Headers = std::vector<std::pair<std::string, std::string>>;
using Fields = std::vector<std::pair<std::string, std::string>>;
using test_support::HttpReply;
using test_support::Row;

inline constexpr std::string_view kUser = "editor";
// Holds a ":" so that a login which cuts the password at it is caught.
inline constexpr std::string_view kPassword = "s3cr:et pass";

// How long a statement of the test waits for a lock that another session holds.
inline constexpr int kLockWaitSeconds = 10;

struct SiteOptions {
  std::string adminUser{kUser};
  std::string adminPassword{kPassword};
  std::optional<std::filesystem::path> web;
  // Further configuration lines ("KEY=value").
  std::vector<std::string> config;
  // The server reaches the database through relay_, which can break or hold a statement.
  bool throughRelay = false;
};

// "Basic " and the Base64 of "user:password".
std::string BasicCredentials(std::string_view user, std::string_view password);

// An application/x-www-form-urlencoded body of the pairs, in order.
std::string EncodeForm(const Fields& fields);

// The text of the field's message paragraph on an administration form (id "<field>-error");
// nullopt when the page has no such paragraph.
std::optional<std::string> FieldError(const std::string& html, std::string_view field);

// The value attribute of the input with that id, as the page writes it; nullopt when absent.
std::optional<std::string> InputValue(const std::string& html, std::string_view id);

class AdminSite : public ::testing::Test {
 public:
  void SetUp() override { Open({}); }

  // Opens a fresh database and mail peer and starts the server with them; fixtures that need
  // another configuration override SetUp and call it with their options.
  void Open(const SiteOptions& options);
  // Stops the server and starts it again on the same database and configuration.
  void Restart();

  // A request as a browser of the administrator sends it (with the login).
  HttpReply Get(std::string_view path, Headers headers = {});
  HttpReply PostForm(std::string_view path, const Fields& fields, Headers headers = {});
  // A request exactly as given: no login is added.
  HttpReply Raw(std::string_view method, std::string_view path, const Headers& headers = {},
                std::string_view body = {});
  // A request with the login added.
  HttpReply Authed(std::string_view method, std::string_view path, Headers headers = {},
                   std::string_view body = {});

  // Runs SQL as root; a failure is fatal to the test (check with ASSERT_NO_FATAL_FAILURE in a
  // loop) and names the transactions other sessions have open, since a lock one of them holds
  // is the usual cause.
  void Exec(std::string_view sql);
  std::vector<Row> Query(std::string_view sql);
  // The first column of every row, NULL as "NULL".
  std::vector<std::string> Column(std::string_view sql);
  std::size_t Count(std::string_view table);

  void AddTag(int id, std::string_view url, std::string_view name);
  void AddArticle(int id, std::string_view url, std::string_view title,
                  std::string_view publish = "2024-01-10 08:30:00", bool active = true);
  void Link(int article, int tag);

  // The failure mails received so far. They go out after the error page, from the server's
  // background sender, and repeats of one failure within a minute are one mail.
  std::vector<test_support::ReceivedMail> MailsSoFar() const { return mail_->Mails(); }
  std::vector<test_support::ReceivedMail> WaitForMails(std::size_t count) const {
    return mail_->WaitForMails(count);
  }

  // Sends `request` on a thread of its own, and once the server's database conversation
  // reaches the text statement `sql`, holds it there while `meanwhile` runs (SiteOptions::
  // throughRelay); the request's reply.
  HttpReply WhileHeld(std::string sql, const std::function<HttpReply()>& request,
                      const std::function<void()>& meanwhile);

  int Port() const { return app_->Port(); }
  // What the server wrote to its standard error, for failure messages.
  std::string Stderr() const { return app_ ? app_->Stderr() : ""; }

  std::unique_ptr<test_support::TestDatabase> db_;
  std::optional<test_support::SmtpPeer> mail_;
  // With SiteOptions::throughRelay; outlives the server.
  std::unique_ptr<test_support::MysqlRelay> relay_;
  std::optional<test_support::App> app_;

 private:
  test_support::AppOptions appOptions_;
  HttpReply Exchange(std::string_view method, std::string_view path, const Headers& headers,
                     std::string_view body);
};

// The site with its database conversation through the relay, for tests that hold or break
// one statement of it.
class RelayedAdminSite : public AdminSite {
 public:
  void SetUp() override {
    SiteOptions options;
    options.throughRelay = true;
    Open(options);
  }
};

// The site's not-found page, sent with status 404.
void ExpectNotFoundPage(const HttpReply& reply);
// The site's internal-error page, sent with the real status of the error.
void ExpectInternalErrorPage(const HttpReply& reply, int status);

// The text of a failure mail after its header block; fails the test when the header block is
// not that of a failure mail to the administrator.
std::string FailureMailText(const test_support::ReceivedMail& mail);

// A complete article form that passes every rule.
Fields ValidArticle(std::string_view url, std::string_view title);

}  // namespace admin_e2e
