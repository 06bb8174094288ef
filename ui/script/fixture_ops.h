// The ops that build a scenario's test folder: folders, text files, a test
// tone, a test picture, permission bits and symbolic links, each path
// checked to lie inside the run's root folder before anything is written;
// and the probes of what the platform supports (links, hidden marks,
// permission bits).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/script/op_executor.h"

namespace vorna::ui {

// "mkdir", "write_file", "write_tone", "write_png", "chmod", "make_link",
// "probe_symlink", "probe_hidden", "probe_permissions"; not_mine for any
// other name, and for "write_tone" without a path.
StepOutcome fixture_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx);

// An optional "+", then one or more octal digits whose value fits 32 bits.
std::optional<std::uint32_t> parse_octal_mode(std::string_view text);

} // namespace vorna::ui
