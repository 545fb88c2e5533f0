#pragma once

namespace platform {

// The context handed to every repository operation. It carries no deadline and is never
// cancelled: a statement runs to its end even when the visitor has gone.
struct Context {};

}  // namespace platform
