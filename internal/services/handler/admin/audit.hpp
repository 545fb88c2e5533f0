#pragma once

#include "internal/interfaces/audit.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler::admin {

// The page "Журнал": the latest administration writes, newest first.
platform::http::Handler AuditHandler(IAuditRepository& audit);

}  // namespace blog::handler::admin
