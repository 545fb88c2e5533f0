#pragma once

#include <cstdint>

namespace blog {

// Told of every article write once it has committed, by the id of the article written. It
// must return at once: whatever follows from the write happens elsewhere.
class IArticleListener {
 public:
  virtual ~IArticleListener() = default;
  virtual void ArticleChanged(std::int64_t id) = 0;
};

}  // namespace blog
