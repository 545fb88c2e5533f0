#pragma once

#include <memory>

#include "internal/interfaces/pictures.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::pictures {

// The picture service over `workers` threads; the copies it makes are stored through
// `commit` and `media`, which must outlive it.
std::shared_ptr<IPictureService> Init(const writes::CommitServices& commit, IMediaRepository& media,
                                      unsigned workers);

}  // namespace blog::pictures
