#pragma once

#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::mysql {

// The one error a single-row read returns when the statement gave no row; recognise it with
// Is(), never by its text.
const Error& ErrNoRows();

// A connection that broke while a statement was on it; the statement may or may not have run.
const Error& ErrInvalidConnection();

// The server ended this statement's transaction to break a deadlock with another one, and
// rolled it back: nothing of it was written, and running it again from BEGIN is the remedy.
const Error& ErrDeadlock();

// COMMIT was sent and the connection broke before its answer came: the server may have written
// the transaction or not, and only reading the data again tells which.
const Error& ErrCommitUnknown();

// True when the server refused the statement because it would have given a second row the
// value of the unique key of that name (the server's error 1062).
bool IsDuplicateKey(const Error& err, std::string_view key);

}  // namespace platform::mysql
