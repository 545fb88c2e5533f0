/*
 * Each error is one shared object, built on first use and returned by reference, so every caller
 * gets the same one.
 */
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

}  // namespace platform::mysql
