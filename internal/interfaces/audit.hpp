#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// Who made an administration write, and from where.
struct Actor {
  std::string user;
  std::string address;
};

// One administration write: "article.add", its object's id and URL (empty where it has none).
struct AuditChange {
  std::string action;
  std::int64_t objectID = 0;
  std::string url;
};

// One row of the journal as the admin page lists it.
struct AuditRow {
  std::string at;  // "2027-01-03 17:30:00", the database's time
  Actor actor;
  AuditChange change;
  std::string outcome;
};

// The journal of administration writes. Record joins the write's transaction, so a write that
// is rolled back leaves no row; the rows it writes have the outcome "ok".
class IAuditRepository {
 public:
  virtual ~IAuditRepository() = default;
  virtual platform::Error Record(const platform::Context& tx, const Actor& actor,
                                 const AuditChange& change) = 0;
  // Newest first.
  virtual platform::Result<std::vector<AuditRow>> Latest(const platform::Context& ctx,
                                                         std::size_t limit) = 0;
};

}  // namespace blog
