/*
 * Supplies a configuration for the mailer tests, which fill in plain fields and pass the object to
 * the code that builds a mailer. The getters hand out references to those fields, so a test can
 * change a setting at any time before it is read, and the object must outlive any reference taken
 * from it.
 */
#pragma once

#include <string>

#include "internal/interfaces/env.hpp"

namespace blog::mailer {

// Configuration with only the SMTP settings filled in.
struct FakeEnv : IEnv {
  // The getters return const references, so even an unset value needs a real member behind it; a
  // temporary would dangle. `empty` is shared by the text settings outside SMTP, so writing to it
  // would change them all at once.
  std::string host, port, user, password, empty;

  const std::string& GetAdminEmail() const override { return empty; }
  const std::string& GetAdminPassword() const override { return empty; }
  const std::string& GetAdminUser() const override { return empty; }
  const std::string& GetAppPort() const override { return empty; }
  const std::string& GetDBHost() const override { return empty; }
  const std::string& GetDBName() const override { return empty; }
  const std::string& GetDBPassword() const override { return empty; }
  const std::string& GetDBPort() const override { return empty; }
  const std::string& GetDBUser() const override { return empty; }
  const std::string& GetSMTPHost() const override { return host; }
  const std::string& GetSMTPPassword() const override { return password; }
  const std::string& GetSMTPPort() const override { return port; }
  const std::string& GetSMTPUser() const override { return user; }
  const std::string& GetStaticVersion() const override { return empty; }
  bool IsGAEnabled() const override { return false; }
  const std::string& GetCompression() const override { return empty; }
  bool IsStaticCacheEnabled() const override { return false; }
  bool IsCacheSingleFlight() const override { return false; }
  bool IsCacheSharedParts() const override { return false; }
  bool IsCacheFlushAffected() const override { return false; }
  std::size_t GetDBStatementCache() const override { return 0; }
  // The one number here that is not zero.
  std::size_t GetDBIdleConnections() const override { return 2; }
  const std::string& GetSiteURL() const override { return empty; }
  const std::string& GetSiteAuthor() const override { return empty; }
  std::size_t GetPageSize() const override { return 0; }
  // The braces give a duration of zero milliseconds.
  std::chrono::milliseconds GetCacheSync() const override { return {}; }
  const std::string& GetMetricsAddr() const override { return empty; }
  const std::string& GetAccessLog() const override { return empty; }
  const std::string& GetTrustedProxy() const override { return empty; }
};

}  // namespace blog::mailer
