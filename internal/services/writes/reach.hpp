#pragma once

#include "internal/interfaces/service_provider.hpp"

namespace blog::writes {

// How far a committed change can show on the public pages, as its transaction found it.
enum class Reach {
  // On no cached page: what it adds did not exist, and the pages of what does not exist are
  // not found and never stored.
  kNowhere,
  // On the pages and feeds of tags only: a tag that no active article is linked to.
  kTagPages,
  kEverywhere,
};

// Empties the page-data cache of what the change can show on; of everything unless
// CACHE_FLUSH is "affected".
void EmptyCache(const IServiceProvider& sp, Reach reach);

}  // namespace blog::writes
