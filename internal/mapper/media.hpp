#pragma once

#include <string>
#include <vector>

#include "internal/dto/media.hpp"
#include "internal/models/media.hpp"

namespace blog::mapper {

// The address a picture is served at: /media/<id>-<name>.<extension of its type>.
std::string MediaAddress(const models::Media& m);

// The address of one of its copies: /media/<id>-<name>.<width>.<webp|avif>, or for the cover
// /media/<id>-<name>.cover.jpg.
std::string MediaVariantAddress(const models::Media& m, const models::MediaVariant& v);

// Without copies, or with each picture's copies among `variants`.
std::vector<dto::MediaDTO> ConvertMediaModelsToDTO(
    const std::vector<models::Media>& m, const std::vector<models::MediaVariant>& variants = {});

}  // namespace blog::mapper
