// Every kind of sheet, once. Adding a sheet is its source pair under
// ui/sheets/ (see sheet.h for what a kind has) and one line in
// sheet_registry.cpp; the registry's test then opens, confirms and closes it
// with the others.
#pragma once

#include <span>
#include <string_view>

#include "ui/sheets/sheet.h"

namespace vorna::ui {

struct RegisteredSheet {
    std::string_view name;
    // A record of the kind with an empty payload.
    Sheet (*make)();
};

std::span<const RegisteredSheet> registered_sheets();

} // namespace vorna::ui
