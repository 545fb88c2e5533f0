#pragma once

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

}  // namespace platform::mysql
