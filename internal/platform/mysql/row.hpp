#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::mysql {

// One result row as the server sent it: every column as text, NULL as no value. A Row refers
// to the client's buffers and is valid only inside the callback that receives it.
class Row {
 public:
  Row(std::span<const std::optional<std::string_view>> cells, std::span<const std::string> names)
      : cells_(cells), names_(names) {}

  // Reads the columns, in order, into the targets; as many targets as columns. A NULL goes
  // only into an optional text (as absent); a boolean takes only 0 or 1.
  template <class... T>
  Error Scan(T&... out) const {
    if (sizeof...(T) != cells_.size()) return CountMismatch(sizeof...(T));
    Error err;
    std::size_t i = 0;
    (void)(static_cast<bool>(err = Read(i++, out)) || ...);
    return err;
  }

  std::size_t Size() const { return cells_.size(); }
  // The column's text as sent, nullopt for NULL; valid as long as the row.
  std::optional<std::string_view> Cell(std::size_t i) const { return cells_[i]; }

 private:
  Error Read(std::size_t i, std::int64_t& out) const;
  Error Read(std::size_t i, bool& out) const;
  Error Read(std::size_t i, std::string& out) const;
  Error Read(std::size_t i, std::optional<std::string>& out) const;
  Error Failure(std::size_t i, std::string_view reason) const;
  Error CountMismatch(std::size_t targets) const;

  std::span<const std::optional<std::string_view>> cells_;
  std::span<const std::string> names_;
};

}  // namespace platform::mysql
