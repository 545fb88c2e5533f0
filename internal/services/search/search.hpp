#pragma once

#include <memory>

#include "internal/interfaces/search.hpp"

namespace blog::search {

// The search service over its repository.
std::shared_ptr<ISearchService> Init(std::shared_ptr<ISearchRepository> repository);

}  // namespace blog::search
