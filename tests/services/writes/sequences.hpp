#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/services/writes/messages.hpp"
#include "tests/services/writes/fakes.hpp"

namespace blog::writes {

// One admin write sequence as a test runs it, with what it does when nothing fails.
struct Sequence {
  std::string_view name;
  std::function<void(Fakes&)> setup;
  // The messages of a form save (none: saved); the sequences that return no messages give an
  // empty set on success.
  std::function<platform::Result<Messages>(Fakes&)> run;
  std::vector<std::string> journal;
  Fakes::Keys keptKeys = {};
  // The field whose message reports a lost COMMIT; empty when the error itself is returned.
  std::string_view urlField = {};
};

// Every write sequence, and the tag's under each reach CACHE_FLUSH=affected can give it.
const std::vector<Sequence>& Sequences();
const Sequence& Named(std::string_view name);

}  // namespace blog::writes
