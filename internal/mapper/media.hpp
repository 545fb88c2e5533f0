#pragma once

#include <string>
#include <vector>

#include "internal/dto/media.hpp"
#include "internal/models/media.hpp"

namespace blog::mapper {

// The address a picture is served at: /media/<id>-<name>.<extension of its type>.
std::string MediaAddress(const models::Media& m);

std::vector<dto::MediaDTO> ConvertMediaModelsToDTO(const std::vector<models::Media>& m);

}  // namespace blog::mapper
