/*
 * Turns the text cells of a row into typed values. Scan picks a Read overload by the type of each
 * target and stops at the first error, so targets before the failing column are already written.
 */
#include "internal/platform/mysql/row.hpp"

#include <charconv>

namespace platform::mysql {

Error Row::Failure(std::size_t i, std::string_view reason) const {
  return Error("cannot read column index " + std::to_string(i) + " \"" + names_[i] +
               "\": " + std::string(reason));
}

Error Row::CountMismatch(std::size_t targets) const {
  return Error("the row has " + std::to_string(cells_.size()) + " columns, but " +
               std::to_string(targets) + " were asked for");
}

Error Row::Read(std::size_t i, std::int64_t& out) const {
  const auto& cell = cells_[i];
  if (!cell) return Failure(i, "NULL into an integer");
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(cell->data(), cell->data() + cell->size(), v);
  // Both tests are needed: "12a" parses as 12 but ends early, while an empty cell or a number
  // beyond 64 bits sets `ec`. `out` is left alone on failure.
  if (ec != std::errc() || end != cell->data() + cell->size())
    return Failure(i, "\"" + std::string(*cell) + "\" is not an integer");
  out = v;
  return {};
}

Error Row::Read(std::size_t i, bool& out) const {
  const auto& cell = cells_[i];
  if (!cell) return Failure(i, "NULL into a boolean");
  if (*cell == "1") {
    out = true;
  } else if (*cell == "0") {
    out = false;
  } else {
    return Failure(i, "\"" + std::string(*cell) + "\" is not a boolean (0 or 1)");
  }
  return {};
}

Error Row::Read(std::size_t i, std::string& out) const {
  const auto& cell = cells_[i];
  if (!cell) return Failure(i, "NULL into a text");
  // Copies the text, because the cell's buffer is gone after the callback.
  out.assign(*cell);
  return {};
}

Error Row::Read(std::size_t i, std::optional<std::string>& out) const {
  const auto& cell = cells_[i];
  // NULL clears the target, so a value from an earlier row does not linger.
  if (cell)
    out.emplace(*cell);
  else
    out.reset();
  return {};
}

}  // namespace platform::mysql
