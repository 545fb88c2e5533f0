/*
 * Describes each table as data, so that export and restore can work from one list. The list is
 * built on the first call and lives until the program ends, so the span handed out stays valid.
 */
#include "internal/services/backup/tables.hpp"

#include <array>

namespace blog::backup {

std::span<const TableSpec> Tables() {
  // binaryColumn is a zero-based index into columns: media's 7 is bytes, the last of eight, so a
  // column put in before it shifts the number. The array's size is written out, so a ninth table
  // also needs the 8 raised.
  static const std::array<TableSpec, 8> tables = {{
      {.name = "article",
       .columns = {"id", "url", "publish_time", "title", "image", "text", "preview_text",
                   "meta_keywords", "meta_desc", "is_active", "markdown"},
       .keyColumns = 1,
       .binaryColumn = std::nullopt},
      {.name = "tag",
       .columns = {"id", "url", "tag"},
       .keyColumns = 1,
       .binaryColumn = std::nullopt},
      {.name = "article_tag",
       .columns = {"article_id", "tag_id"},
       .keyColumns = 2,
       .binaryColumn = std::nullopt},
      {.name = "article_search",
       .columns = {"article_id", "title_words", "words"},
       .keyColumns = 1,
       .binaryColumn = std::nullopt},
      {.name = "media",
       .columns = {"id", "name", "media_type", "size", "width", "height", "sha256", "bytes"},
       .keyColumns = 1,
       .binaryColumn = 7},
      {.name = "import_source",
       .columns = {"source", "item", "article_id"},
       .keyColumns = 2,
       .binaryColumn = std::nullopt},
      {.name = "old_address",
       .columns = {"path", "article_id", "tag_id"},
       .keyColumns = 1,
       .binaryColumn = std::nullopt},
      {.name = "admin_audit",
       .columns = {"id", "at", "user", "address", "action", "object_id", "url", "outcome"},
       .keyColumns = 1,
       .binaryColumn = std::nullopt},
  }};
  return tables;
}

}  // namespace blog::backup
