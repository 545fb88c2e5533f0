/*
 * Declares the conversions of stored tags for display and of a posted tag form for storage.
 */
#pragma once

#include <vector>

#include "internal/dto/tag.hpp"
#include "internal/models/tag.hpp"
#include "internal/models/tag_form.hpp"

namespace blog::mapper {

// Keeps the order of the input.
std::vector<dto::TagDTO> ConvertTagModelsToDTO(const std::vector<models::Tag>& m);

models::Tag ConvertTagFormToModel(const models::TagForm& form);

}  // namespace blog::mapper
