#pragma once

#include <memory>
#include <string>

#include "internal/interfaces/search.hpp"

namespace blog::search {

// The search service over its repository, with this instance's index in `indexDirectory`.
// Until the index is ready, searches are answered from the database's own full-text index.
std::shared_ptr<ISearchService> Init(std::shared_ptr<ISearchRepository> repository,
                                     std::string indexDirectory);

}  // namespace blog::search
