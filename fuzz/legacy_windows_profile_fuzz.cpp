// The readers of the earlier Windows application's profile files over
// arbitrary JSON: none may fail other than by its text, and what each gives
// keeps its promises (tags named, layouts known, shortcuts canonical).
#include "core/json/json_reader.h"
#include "core/explorer/pane_layout.h"
#include "core/migration/windows_import.h"
#include "core/shortcuts/key_combination.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = vorna::fuzz::as_text(data + 1, size - 1);
    (void)parse_windows_history(text);
    if (auto accelerator = convert_windows_accelerator(text))
        vorna::fuzz::require(split_shortcut_text(*accelerator).has_value(), "an accelerator becomes a shortcut");
    const auto value = json::parse_json_value(text);
    if (!value) return 0;
    LegacyData legacy;
    switch (data[0] % 4) {
    case 0:
        (void)read_native_quick_links(legacy, *value);
        (void)windows_string_list(*value);
        (void)windows_categories(*value);
        break;
    case 1:
        if (!read_native_file_tags(legacy, *value))
            for (const Tagged& file : *legacy.file_tags)
                vorna::fuzz::require(!file.tags.empty(), "a tagged path keeps a tag");
        break;
    case 2:
        if (!read_native_workspaces(legacy, *value))
            for (const LegacyWorkspace& workspace : *legacy.workspaces)
                vorna::fuzz::require(PaneLayout::parse(workspace.layout).has_value(), "a layout is a known name");
        break;
    default:
        if (auto shortcuts = convert_windows_shortcuts(*value))
            for (const auto& [key, keys] : shortcuts->overrides)
                vorna::fuzz::require(key.starts_with("custom.") && split_shortcut_text(keys).has_value(),
                                     "an override is a custom shortcut");
        break;
    }
    return 0;
}
