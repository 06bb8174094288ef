#include "core/actions/action_table.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

// A lookup by name finds the first row of that name: a second row of the
// same name would never be reached.
TEST(ActionTable, EveryStoredAndScriptedNameFindsItsOwnRow) {
    for (const ActionRow& row : action_rows()) {
        if (!row.key_name.empty()) {
            ASSERT_NE(action_by_key_name(row.key_name), nullptr) << row.key_name;
            EXPECT_EQ(action_by_key_name(row.key_name)->id, row.id) << row.key_name;
        }
        if (!row.command_name.empty()) {
            ASSERT_NE(action_by_command_name(row.command_name), nullptr) << row.command_name;
            EXPECT_EQ(action_by_command_name(row.command_name)->id, row.id) << row.command_name;
        }
        if (row.key_from) EXPECT_FALSE(action_row(*row.key_from).key_name.empty()) << row.label;
    }
    EXPECT_EQ(action_by_key_name(""), nullptr);
    EXPECT_EQ(action_by_command_name(""), nullptr);
    EXPECT_EQ(action_by_command_name("newFolder"), nullptr) << "the scripted names are not the stored ones";
}

} // namespace
} // namespace vorna::core
