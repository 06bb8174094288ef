// The five menus handed to the platform at start: the application menu and
// File, Edit, File Actions and Go, in the run's language. Explorer items
// send AppCommand with their command id; the focused window carries it out.
#pragma once

#include <vector>

#include "core/shortcuts/shortcut_model.h"
#include "core/text/ui_language.h"
#include "kelv/platform/menu.h"

namespace vorna::ui {

std::vector<kelv::Menu> build_app_menus(core::UiLanguage language, core::ShortcutProfile profile);

} // namespace vorna::ui
