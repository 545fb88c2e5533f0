/*
 * Returns a changed copy of an article's head that points its social and structured-data images at
 * the cover's crop.
 */
#include "internal/services/handler/cover_crop_head.hpp"

#include "internal/services/handler/addresses.hpp"

namespace blog::handler {

platform::Value WithCoverCrop(const IEnv& env, const platform::Value& head, const CoverCrop& crop) {
  using platform::Value;
  // The image address must be absolute, which is impossible without a base address.
  if (env.GetSiteURL().empty()) return head;
  const std::string image = Absolute(env.GetSiteURL(), crop.address);
  Value::Map out = head.AsMap();
  out["ogImage"] = image;
  out["ogImageWidth"] = crop.width;
  out["ogImageHeight"] = crop.height;
  out["twitterCard"] = "summary_large_image";
  // A head without structured data gets only the Open Graph and card fields.
  if (const Value* posting = head.Find("jsonLD")) {
    Value::Map withImage = posting->AsMap();
    withImage["image"] = Value::Map{
        {"@type", "ImageObject"}, {"url", image}, {"width", crop.width}, {"height", crop.height}};
    out["jsonLD"] = std::move(withImage);
  }
  return out;
}

}  // namespace blog::handler
