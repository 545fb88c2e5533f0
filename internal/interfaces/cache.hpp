#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "internal/interfaces/env.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/http/context.hpp"
#include "internal/platform/value/value.hpp"

namespace blog {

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
inline Reach ReachEmptied(const IEnv& env, Reach reach) {
  return env.IsCacheFlushAffected() ? reach : Reach::kEverywhere;
}

// The cache of the public pages: the page data of each page, what it renders to, and the parts
// of page data that many pages share. Values are shared, never copied: every hit hands out the
// stored object.
class ICache {
 public:
  using Entry = std::shared_ptr<const platform::Value>;
  using Builder = std::function<platform::Result<platform::Value>()>;
  // How page data becomes a response body: sets the body and its Content-Type, or returns an
  // error and leaves the response untouched.
  using PageWriter =
      std::function<platform::Error(platform::http::Context&, const platform::Value&)>;

  virtual ~ICache() = default;
  virtual void FlushAll() = 0;
  // The stored value, or nullopt on a miss.
  virtual std::optional<Entry> Get(std::string_view key) = 0;
  virtual void Set(std::string key, Entry value) = 0;

  // Moves on with every flush: what was read before it must be read again.
  virtual std::uint64_t Generation() const = 0;

  // Empties the cache of what a change of that reach can show on.
  virtual void Empty(Reach reach) = 0;

  // Writes the page whose data is stored under `key`; on a miss builds it, stores it and
  // writes it. Nothing is stored when building fails, nor when the cache was emptied while the
  // page was being built from the older rows. A fresh body of the same page data is reused.
  // The page goes out with its entity tag and "Cache-Control: no-cache" (304 to a matching
  // If-None-Match), compressed as the request accepts.
  virtual platform::Error ServePage(platform::http::Context& c, std::string_view key,
                                    const PageWriter& write, const Builder& build) = 0;

  // A part of page data that many pages show beside their own content. With CACHE_SHARED_PARTS
  // on it is kept under `name`, read once and shared by every page built until the next
  // flush, which drops it with the pages; otherwise `build` runs for every page.
  virtual platform::Result<platform::Value> SharedPart(std::string_view name,
                                                       const Builder& build) = 0;
};

}  // namespace blog
