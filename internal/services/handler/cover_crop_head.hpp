#pragma once

#include "internal/interfaces/env.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/handler/responsive_pictures.hpp"

namespace blog::handler {

// The article page's head (ArticlePageHead) with its Open Graph image and the structured
// data's image made the cover's crop, with its size ("ogImageWidth", "ogImageHeight"; an
// ImageObject). Without SITE_URL the head has no image, and stays as it is.
platform::Value WithCoverCrop(const IEnv& env, const platform::Value& head, const CoverCrop& crop);

}  // namespace blog::handler
