/*
 * Keeps a log of admin actions in the admin_audit table, one row for each recorded change. Record
 * writes the actor and the change, and Latest reads them back into the same two parts of an
 * AuditRow.
 */
#include "internal/repositories/audit.hpp"

#include <utility>

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;
using platform::mysql::Row;

class auditRepository final : public IAuditRepository {
 public:
  explicit auditRepository(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  // Runs on the caller's `tx`, so the row can share a transaction with the change it describes.
  // The outcome is fixed as 'ok', and the time and id are left for the table to fill in.
  Error Record(const Context& tx, const Actor& actor, const AuditChange& change) override {
    return Written(
        db->Exec(tx,
                 "INSERT INTO admin_audit (user, address, action, object_id, url, "
                 "outcome) VALUES (?, ?, ?, ?, ?, 'ok')",
                 {actor.user, actor.address, change.action, change.objectID, change.url}));
  }

  // Orders by id rather than by time, so rows written within the same second still have a definite
  // order.
  Result<std::vector<AuditRow>> Latest(const Context& ctx, std::size_t limit) override {
    return db->QueryList<AuditRow>(
        ctx,
        "SELECT DATE_FORMAT(at, '%Y-%m-%d %H:%i:%s'), user, address, action, object_id, url, "
        "outcome FROM admin_audit ORDER BY id DESC LIMIT ?",
        {static_cast<std::int64_t>(limit)}, [](const Row& row, AuditRow& r) {
          // The targets follow the SELECT list by position, with the formatted time first.
          return row.Scan(r.at, r.actor.user, r.actor.address, r.change.action, r.change.objectID,
                          r.change.url, r.outcome);
        });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IAuditRepository> NewAuditRepository(std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<auditRepository>(std::move(db));
}

}  // namespace blog::repositories
