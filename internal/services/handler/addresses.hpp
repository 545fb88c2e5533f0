#pragma once

#include <string>
#include <string_view>

namespace blog::handler {

// The paths of the public pages from a stored slug, with the bytes that a path may not carry
// percent-encoded (the slug as written otherwise, so the address finds the same row).
std::string ArticlePath(std::string_view slug);
std::string TagPath(std::string_view slug);

// `path` (beginning with "/") under the configured base address; "" without one, since an
// absolute address is never built from what a client sent.
std::string Absolute(std::string_view siteURL, std::string_view path);

// An article's image address made absolute: an address with a scheme stays as it is, one
// that begins with "/" goes under the base, any other is relative to the article's page.
std::string AbsoluteImage(std::string_view siteURL, std::string_view image);

}  // namespace blog::handler
