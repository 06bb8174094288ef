#include "core/settings/file_manager_record.h"

#include <gtest/gtest.h>

#include "core/store/json_store.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

std::string error_text(std::string_view text) {
    auto state = json::from_json_slice<FileManagerState>(text);
    return state ? "no error" : state.error().text();
}

TEST(FileManagerRecord, ReadsDefaultsAndPositionalForms) {
    struct Case {
        std::string_view text;
        FileManagerState expected;
    };
    const FileManagerRecord one_slot{FileManagerStage::active,
                                     {{"inode/directory", std::nullopt, "vorna-folders.desktop"}}};
    const Case cases[] = {
        {"{}", {}},
        {R"({"asked": true})", {true, std::nullopt}},
        {R"({"record": null})", {}},
        {R"({"asked": true, "record": {"stage": "active", "junk": {"a": [1]},
            "slots": [{"key": "inode/directory", "ours": "vorna-folders.desktop"}]}})",
         {true, one_slot}},
        {R"([true, ["active", [["inode/directory", null, "vorna-folders.desktop"]]]])", {true, one_slot}},
        {R"([false])", {}},
    };
    for (const Case& c : cases) {
        auto state = json::from_json_slice<FileManagerState>(c.text);
        ASSERT_TRUE(state) << c.text << " -> " << state.error().text();
        EXPECT_EQ(*state, c.expected) << c.text;
    }
}

TEST(FileManagerRecord, RefusesIncompleteRecords) {
    struct Case {
        std::string_view text;
        std::string_view error_start;
    };
    const Case cases[] = {
        {R"({"record": {"slots": []}})", "missing field `stage`"},
        {R"({"record": {"stage": "active"}})", "missing field `slots`"},
        {R"({"record": {"stage": "active", "slots": [{"ours": "x"}]}})", "missing field `key`"},
        {R"({"record": {"stage": "active", "slots": [{"key": "k"}]}})", "missing field `ours`"},
        {R"({"record": {"stage": "Active", "slots": []}})",
         "unknown variant `Active`, expected one of `applying`, `active`, `restoring`"},
        {R"({"record": ["active"]})", "invalid length 1, expected struct Record with 2 elements"},
        {R"({"record": ["active", [["k", null]]]})", "invalid length 2, expected struct Slot with 3 elements"},
        {R"({"asked": true, "asked": false})", "duplicate field `asked`"},
        {R"({} x)", "trailing characters"},
        {"", "EOF while parsing"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(error_text(c.text).starts_with(c.error_start)) << c.text << " -> " << error_text(c.text);
}

TEST(FileManagerRecord, WritesEveryKeyInOrder) {
    FileManagerState state{true, FileManagerRecord{FileManagerStage::applying,
                                                   {{"inode/directory", std::nullopt, "vorna-folders.desktop"}}}};
    auto text = json::to_json_pretty(state);
    EXPECT_EQ(*text, R"({
  "asked": true,
  "record": {
    "stage": "applying",
    "slots": [
      {
        "key": "inode/directory",
        "previous": null,
        "ours": "vorna-folders.desktop"
      }
    ]
  }
})");
    EXPECT_EQ(json::from_json_slice<FileManagerState>(*text), state);
    FileManagerState restoring{false, FileManagerRecord{FileManagerStage::restoring, {}}};
    EXPECT_TRUE(json::to_json_pretty(restoring)->find("\"slots\": []") != std::string::npos);
    EXPECT_EQ(json::from_json_slice<FileManagerState>(*json::to_json_pretty(restoring)), restoring);
    EXPECT_EQ(*json::to_json_pretty(FileManagerState{}), "{\n  \"asked\": false,\n  \"record\": null\n}");
}

class FileManagerStore : public testing::TempFolderTest {};

TEST_F(FileManagerStore, LockedUpdateKeepsWhatItDoesNotChange) {
    auto path = temp / "file-manager.json";
    EXPECT_EQ(load_file_manager_state(path).value(), FileManagerState{});

    auto asked = update_file_manager_state(path, [](FileManagerState& s) { s.asked = true; });
    ASSERT_TRUE(asked);
    auto applying = update_file_manager_state(path, [](FileManagerState& s) {
        s.record =
            FileManagerRecord{FileManagerStage::applying, {{"inode/directory", "org.other.desktop", "ours.desktop"}}};
    });
    ASSERT_TRUE(applying);
    auto loaded = load_file_manager_state(path);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->asked);
    EXPECT_EQ(loaded->record->slots.at(0).previous, "org.other.desktop");

    temp.write_file("file-manager.json", " \n\t");
    EXPECT_TRUE(load_file_manager_state(path).error().display_text().starts_with("EOF while parsing"));
    EXPECT_FALSE(update_file_manager_state(path, [](FileManagerState& s) { s.asked = false; }));
    EXPECT_EQ(testing::read_file(path), " \n\t"); // a malformed file is left as it is
}

TEST_F(FileManagerStore, ReadingTellsAMissingFileApart) {
    auto path = temp / "file-manager.json";
    EXPECT_EQ(read_file_manager_state(path).value(), std::nullopt);
    ASSERT_TRUE(save_file_manager_state(path, FileManagerState{true, std::nullopt}));
    EXPECT_EQ(read_file_manager_state(path).value(), (FileManagerState{true, std::nullopt}));
}

TEST(DefaultSlot, KeepsOnlyARealEarlierDefault) {
    const struct {
        std::optional<std::string> current;
        std::optional<std::string> previous;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {" \t", std::nullopt},
        {"Ours.desktop;", std::nullopt},
        {"other.desktop;", "other.desktop;"},
        {";", ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current.value_or("(none)"));
        EXPECT_EQ(make_default_slot("inode/directory", c.current, "ours.desktop"),
                  (Slot{"inode/directory", c.previous, "ours.desktop"}));
    }
}

} // namespace
} // namespace vorna::core
