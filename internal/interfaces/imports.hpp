#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// What an import remembers of the blog it came from: which article each item of the export
// became, and the paths the articles and tags had there.
class IImportRepository {
 public:
  virtual ~IImportRepository() = default;
  // The article that the item of `source` became, or nullopt.
  virtual platform::Result<std::optional<std::int64_t>> FindArticle(const platform::Context& ctx,
                                                                    std::string_view source,
                                                                    std::string_view item) = 0;
  virtual platform::Error RememberArticle(const platform::Context& ctx, std::string_view source,
                                          std::string_view item, std::int64_t articleID) = 0;
  // Keeps `path` (as OldAddressKey gives it) for the article or the tag; a path already kept
  // stays as it was. True when the path is new.
  virtual platform::Result<bool> AddOldAddress(const platform::Context& ctx, std::string_view path,
                                               std::optional<std::int64_t> articleID,
                                               std::optional<std::int64_t> tagID) = 0;
};

// Where an old path leads now: the slug of the article or of the tag it was kept for.
struct OldAddressTarget {
  std::optional<std::string> articleURL;
  std::optional<std::string> tagURL;
};

class IOldAddressRepository {
 public:
  virtual ~IOldAddressRepository() = default;
  // nullopt when no article or tag has the path.
  virtual platform::Result<std::optional<OldAddressTarget>> Find(const platform::Context& ctx,
                                                                 std::string_view path) = 0;
};

}  // namespace blog
