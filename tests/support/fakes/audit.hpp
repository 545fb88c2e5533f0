/*
 * Replaces the audit store in tests: writes become journal lines and reads hand back preset rows,
 * with no link between the two.
 */
#pragma once

#include <string>
#include <vector>

#include "internal/interfaces/audit.hpp"
#include "tests/support/fakes/journal.hpp"

namespace test_support {

// Records "audit.Record article.add 7 go by admin from 10.0.0.1"; the page lists `rows`.
struct FakeAudit : blog::IAuditRepository {
  Journal& journal;
  std::vector<blog::AuditRow> rows;
  explicit FakeAudit(Journal& j) : journal(j) {}

  platform::Error Record(const platform::Context&, const blog::Actor& actor,
                         const blog::AuditChange& change) override {
    std::string detail = change.action + " " + std::to_string(change.objectID);
    if (!change.url.empty()) detail += " " + change.url;
    return journal.Record("audit.Record", detail + " by " + actor.user + " from " + actor.address);
  }
  platform::Result<std::vector<blog::AuditRow>> Latest(const platform::Context&,
                                                       std::size_t) override {
    // Gives the whole list, whatever count is passed.
    return rows;
  }
};

}  // namespace test_support
