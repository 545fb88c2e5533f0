/*
 * Renders an import's counts and notes as plain Russian text, one labelled count per line and then
 * the notes.
 */
#include "internal/services/importer/report.hpp"

namespace blog::importer {

std::string Report::Text() const {
  std::string out = "статей: " + std::to_string(articles) +
                    "\nуже импортированных ранее: " + std::to_string(alreadyImported) +
                    "\nтегов: " + std::to_string(tags) + "\nкартинок: " + std::to_string(media) +
                    "\nстарых адресов: " + std::to_string(redirects) +
                    "\nстраниц (не импортированы): " + std::to_string(pages) +
                    "\nкомментариев (пропущены): " + std::to_string(comments) + "\n";
  // Zero counts are printed too; with no notes the text ends after them.
  for (const std::string& line : lines) out += "- " + line + "\n";
  return out;
}

}  // namespace blog::importer
