#pragma once

#include <vector>

#include "internal/dto/tag.hpp"
#include "internal/models/tag.hpp"
#include "internal/models/tag_form.hpp"

namespace blog::mapper {

// Names and slugs made valid UTF-8 without control characters, as article view records are.
std::vector<dto::TagDTO> ConvertTagModelsToDTO(const std::vector<models::Tag>& m);

// The stored tags with their texts made valid in the same way.
std::vector<models::Tag> WithShowableText(std::vector<models::Tag> m);

models::Tag ConvertTagFormToModel(const models::TagForm& form);

}  // namespace blog::mapper
