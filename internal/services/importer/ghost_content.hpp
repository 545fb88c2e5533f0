#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace blog::importer {

// The HTML of a post that an export holds only in the editor's document: the Lexical tree
// (root → paragraphs, headings, lists, quotes, code, images, links, text with bold, italic
// and code formats) or the older Mobiledoc sections (markup and list sections, and the
// markdown, html, image and code cards). Text is escaped; nodes it does not know are
// rendered by their children, or left out when they have none.
std::string LexicalHTML(const nlohmann::json& document);
std::string MobiledocHTML(const nlohmann::json& document);

}  // namespace blog::importer
