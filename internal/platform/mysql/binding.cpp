/*
 * Sends long text parameters ahead of a statement's execution, in pieces of at most 1 MiB.
 */
#include "internal/platform/mysql/binding.hpp"

namespace platform::mysql {

namespace {
constexpr std::size_t kPiece = 1024 * 1024;
}

bool SendLongValues(MYSQL_STMT* stmt, std::span<const Param> params,
                    std::span<const std::size_t> positions) {
  for (const std::size_t i : positions) {
    // std::get throws on a parameter that holds no text, so the positions must name text values
    // only.
    const auto text = std::get<std::string_view>(params[i].Get());
    for (std::size_t at = 0; at < text.size(); at += kPiece) {
      const auto piece = text.substr(at, kPiece);
      if (mysql_stmt_send_long_data(stmt, static_cast<unsigned>(i), piece.data(), piece.size()) !=
          0)
        return false;
    }
  }
  return true;
}

}  // namespace platform::mysql
