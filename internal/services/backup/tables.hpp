#pragma once

#include <span>

#include "internal/interfaces/backup.hpp"

namespace blog::backup {

// Every table an export holds, in the order a restore writes them (each after the tables its
// rows point to; deleted in the reverse order). A feature that adds a table adds it here, and
// export and restore carry it.
std::span<const TableSpec> Tables();

// What the export's format is and which version of it; a restore refuses other versions.
inline constexpr std::string_view kFormat = "blog-export";
inline constexpr int kFormatVersion = 1;

}  // namespace blog::backup
