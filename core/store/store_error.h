// The error of the state-file store: the OS error every layer reports (the
// system's error number, or a kind with a fixed message).
#pragma once

#include <string_view>

#include "base/os_error.h"

namespace vorna::core {

using ErrorKind = base::ErrorKind;
using StoreError = base::OsError;

// The one line a window prints when a store cannot be saved: a fixed text
// ending in ": ", then the error's text.
void print_store_failure(std::string_view prefix, const StoreError& error);

} // namespace vorna::core
