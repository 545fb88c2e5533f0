#pragma once

#include <string>
#include <string_view>

namespace platform::highlight {

// The HTML with the content of every <pre><code class="language-NAME"> block highlighted.
// A block whose language is unknown, or whose content holds markup or an entity other than
// the ones an escaper writes, is left exactly as it is.
std::string CodeBlocks(std::string_view html);

}  // namespace platform::highlight
