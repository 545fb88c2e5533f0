#pragma once

#include <mariadb/mysql.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "internal/platform/mysql/param.hpp"

// The buffers a prepared statement's parameters and result columns are bound to.
namespace platform::mysql {

// The parameter values of one execution, in the form the client library binds them; the
// binds point into this object and into the parameters' own text.
class ParamBinding {
 public:
  // Values at least this long go in pieces (SendLongValues).
  static constexpr std::size_t kLongValue = 64 * 1024;

  explicit ParamBinding(std::span<const Param> params)
      : binds_(params.size()), ints_(params.size()), flags_(params.size()) {
    for (std::size_t i = 0; i < params.size(); ++i) Bind(i, params[i].Get());
  }

  MYSQL_BIND* Binds() { return binds_.data(); }
  // The positions of the values sent in pieces ahead of the execution.
  std::span<const std::size_t> LongValues() const { return long_values_; }

 private:
  void Bind(std::size_t i, const Param::Value& v) {
    MYSQL_BIND& b = binds_[i];
    std::memset(&b, 0, sizeof b);
    if (std::holds_alternative<std::monostate>(v)) {
      b.buffer_type = MYSQL_TYPE_NULL;
    } else if (const auto* num = std::get_if<std::int64_t>(&v)) {
      ints_[i] = *num;
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &ints_[i];
    } else if (const auto* flag = std::get_if<bool>(&v)) {
      flags_[i] = *flag ? 1 : 0;
      b.buffer_type = MYSQL_TYPE_TINY;
      b.buffer = &flags_[i];
    } else {
      const auto text = std::get<std::string_view>(v);
      b.buffer_type = MYSQL_TYPE_STRING;
      if (text.size() >= kLongValue) {
        long_values_.push_back(i);
      } else {
        b.buffer = const_cast<char*>(text.data());
        b.buffer_length = text.size();
      }
    }
  }

  std::vector<MYSQL_BIND> binds_;
  std::vector<long long> ints_;
  std::vector<signed char> flags_;
  std::vector<std::size_t> long_values_;
};

// Sends the values at `positions` in pieces ahead of the execution, so that no packet
// outgrows the 4 MiB limit however long a value is; false when a piece could not be sent.
bool SendLongValues(MYSQL_STMT* stmt, std::span<const Param> params,
                    std::span<const std::size_t> positions);

// The buffers that the columns of a prepared statement's rows are fetched into. Each starts
// small; a longer value is fetched again whole into a buffer grown to its size.
class ResultBinding {
 public:
  explicit ResultBinding(std::size_t columns) : cols_(columns), out_(columns), cells_(columns) {}

  bool Bind(MYSQL_STMT* stmt) {
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      std::memset(&out_[i], 0, sizeof out_[i]);
      out_[i].buffer_type = MYSQL_TYPE_STRING;
      out_[i].buffer = cols_[i].buffer.data();
      out_[i].buffer_length = cols_[i].buffer.size();
      out_[i].length = &cols_[i].length;
      out_[i].is_null = &cols_[i].is_null;
      out_[i].error = &cols_[i].truncated;
    }
    return mysql_stmt_bind_result(stmt, out_.data()) == 0;
  }

  // Fetches again, whole, every value of the current row that its buffer cut short; `grown`
  // tells that a buffer grew and must be bound again. False when a fetch failed.
  bool FetchLongValues(MYSQL_STMT* stmt, bool& grown) {
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      Column& c = cols_[i];
      if (c.is_null || c.length <= c.buffer.size()) continue;
      c.buffer.resize(c.length);
      MYSQL_BIND whole;
      std::memset(&whole, 0, sizeof whole);
      whole.buffer_type = MYSQL_TYPE_STRING;
      whole.buffer = c.buffer.data();
      whole.buffer_length = c.buffer.size();
      whole.length = &c.length;
      if (mysql_stmt_fetch_column(stmt, &whole, static_cast<unsigned>(i), 0) != 0) return false;
      grown = true;
    }
    return true;
  }

  // The current row's values.
  std::span<const std::optional<std::string_view>> Cells() {
    for (std::size_t i = 0; i < cols_.size(); ++i) {
      if (cols_[i].is_null)
        cells_[i].reset();
      else
        cells_[i].emplace(cols_[i].buffer.data(), cols_[i].length);
    }
    return cells_;
  }

 private:
  // Room for most columns.
  static constexpr std::size_t kColumnBuffer = 256;

  struct Column {
    std::vector<char> buffer = std::vector<char>(kColumnBuffer);
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool truncated = 0;
  };
  std::vector<Column> cols_;
  std::vector<MYSQL_BIND> out_;
  std::vector<std::optional<std::string_view>> cells_;
};

}  // namespace platform::mysql
