#pragma once

#include <set>
#include <string>

#include "tests/support/fakes/services.hpp"

namespace blog::writes {

// The fakes with a cache that starts holding a page of each kind. BlindKeys are those of the
// pages a tag linked to no active article cannot show on.
struct Fakes : test_support::Fakes {
  using Keys = std::set<std::string, std::less<>>;
  static Keys BlindKeys() {
    return {"all-preview-articles", "page:2", "articlego", "feed:", "sitemap"};
  }
  static Keys AllKeys() {
    Keys keys = BlindKeys();
    keys.insert({"taggo", "page-tag:2:go", "feed-tag:go", "part:tags-in-use"});
    return keys;
  }

  Fakes() { cache.keys = AllKeys(); }
};

}  // namespace blog::writes
