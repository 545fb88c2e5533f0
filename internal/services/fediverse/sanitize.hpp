#pragma once

#include <string>
#include <string_view>

namespace blog::fediverse {

// The HTML of a reply from another server, made safe to show on the blog's pages. It is read
// by an HTML5 parser as a browser would; of what it finds only the elements p, br, a, strong,
// em, code, pre, blockquote, ul, ol and li are written out again, without attributes but a
// link's href, and that only with http or https (rel="nofollow noopener ugc" added; a link
// without one loses its tag). The tags of any other element go, their text stays; what script,
// style, template and the like hold is no text and goes too, as do comments.
std::string SanitizeReply(std::string_view html);

// The text a reader sees of sanitised HTML, for the structured data.
std::string TextOfReply(std::string_view html);

}  // namespace blog::fediverse
