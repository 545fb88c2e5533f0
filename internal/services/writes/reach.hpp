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

// What the cache is emptied for after a change of that reach: the reach itself under
// CACHE_FLUSH=affected, else everything.
Reach ReachEmptied(const IEnv& env, Reach reach);

// Empties the page-data cache of what a change of that reach can show on.
void EmptyCache(ICache& cache, Reach reach);

}  // namespace blog::writes
