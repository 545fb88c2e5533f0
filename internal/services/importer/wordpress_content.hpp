#pragma once

#include <set>
#include <string>
#include <string_view>

namespace blog::importer {

// A post's content as WordPress stores it, made into the HTML that it renders to.
struct ConvertedContent {
  std::string html;
  // The names of shortcodes left as text, each once ("gallery").
  std::set<std::string> unknownShortcodes;
};

// Block comments ("<!-- wp:paragraph -->" and their ends) are removed and their HTML kept;
// [code lang="cpp"], [sourcecode language="python"] and their kin become <pre><code
// class="language-…">, [caption] a <figure> with its <figcaption>; the text outside blocks
// that wpautop would wrap gets its paragraphs from double newlines and a <br /> for each
// single one. Other shortcodes stay as they are and are named.
ConvertedContent ConvertWordPressContent(std::string_view content);

}  // namespace blog::importer
