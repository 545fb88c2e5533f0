#include "internal/platform/mysql/errors.hpp"

namespace platform::mysql {

const Error& ErrNoRows() {
  static const Error err("sql: no rows in result set");
  return err;
}

const Error& ErrInvalidConnection() {
  static const Error err("invalid connection");
  return err;
}

const Error& ErrDeadlock() {
  static const Error err(
      "Error 1213: Deadlock found when trying to get lock; try restarting transaction");
  return err;
}

const Error& ErrCommitUnknown() {
  static const Error err(
      "the connection to the database broke during COMMIT: the transaction may have been written");
  return err;
}

// The server's words for error 1062 end with the key's name in quotes, whatever the language
// of its messages: "Duplicate entry '<value>' for key '<name>'" (MySQL writes "<table>.<name>").
// Only the end is read, since the value may hold anything.
bool IsDuplicateKey(const Error& err, std::string_view key) {
  if (!err) return false;
  std::string_view text = err.Text();
  if (!text.starts_with("Error 1062: ") || !text.ends_with('\'')) return false;
  text.remove_suffix(1);
  const std::size_t open = text.rfind('\'');
  if (open == std::string_view::npos) return false;
  std::string_view name = text.substr(open + 1);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
    name.remove_prefix(dot + 1);
  return name == key;
}

}  // namespace platform::mysql
