#pragma once

#include <cstddef>

namespace platform::http {

// How the descriptors the process may open are shared out.
struct DescriptorBudget {
  std::size_t connections = 0;  // client connections served at a time
  std::size_t reserve = 0;      // kept for everything else, and for answering 503
};

// Lifts the process's soft limit of open descriptors to its hard limit and shares the result
// out: an eighth is kept in reserve (at least 128, or half of a smaller limit) for the
// database's and the mail server's sockets, open files, and for answering connections beyond
// the limit with 503; the rest, up to `most`, serve connections.
DescriptorBudget LiftDescriptorLimit(std::size_t most);

}  // namespace platform::http
