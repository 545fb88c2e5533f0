/*
 * Builds the handler of the audit page. For each request it reads the latest rows, flattens the
 * actor, the change and the outcome of a row into one map of template fields, and renders the list
 * in the administration layout. The repository is held by reference and must outlive the handler.
 */
#include "internal/services/handler/admin/audit.hpp"

#include <vector>

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Value;

// The most rows one page asks for; with no paging, older rows do not appear here.
constexpr std::size_t kShown = 200;

Value ToValue(const std::vector<AuditRow>& rows) {
  Value::List list;
  for (const AuditRow& r : rows) {
    list.push_back(Value::Map{{"At", r.at},
                              {"User", r.actor.user},
                              {"Address", r.actor.address},
                              {"Action", r.change.action},
                              {"ID", r.change.objectID},
                              {"URL", r.change.url},
                              {"Outcome", r.outcome}});
  }
  return list;
}

}  // namespace

http::Handler AuditHandler(IAuditRepository& audit) {
  return [&audit](http::Context& c) -> platform::Error {
    auto rows = audit.Latest(c.RequestContext(), kShown);
    if (!rows) return rows.error();
    return c.Render("admin/audit", Value::Map{{"rows", ToValue(*rows)}, {"section", "audit"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
