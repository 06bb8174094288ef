#include "ui/script/folder_lookup.h"

#include <gtest/gtest.h>

namespace vorna::ui {
namespace {

core::RowSnapshot row(std::string_view path, bool is_file, bool expanded = false) {
    return core::RowSnapshot{.row = core::Entry::make(path, is_file), .expanded = expanded};
}

TEST(FolderLookupByName, FindsTheFirstFolderRowOfThatExactName) {
    core::PaneSnapshot pane;
    pane.rows = {
        core::RowSnapshot{.row = core::GroupHeaderRow{}},
        row("/r/Photos", true),
        row("/r/photos", false),
        row("/r/Photos", false, true),
        row("/r/sub/Photos", false),
    };
    using Found = std::optional<std::pair<std::string, bool>>;
    struct Case {
        std::string_view name;
        Found found;
    };
    const Case cases[] = {
        {"Photos", Found{{"/r/Photos", true}}},
        {"photos", Found{{"/r/photos", false}}},
        {"PHOTOS", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entry_path_and_flag_by_name(pane, c.name), c.found) << c.name;
    EXPECT_EQ(entry_path_and_flag_by_name(core::PaneSnapshot{}, "Photos"), std::nullopt);
}

} // namespace
} // namespace vorna::ui
