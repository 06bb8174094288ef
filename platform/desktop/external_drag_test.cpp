#include "platform/desktop/external_drag.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

class ExternalDragTest : public vorna::testing::TempFolderTest {
protected:
    ExternalDragService drag_;
};

TEST_F(ExternalDragTest, PreparesACheckedReducedList) {
    const auto folder = temp.make_folder("folder").string();
    const auto inside = temp.write_file("folder/inside.txt", "").string();
    const auto sibling = temp.write_file("sibling.txt", "").string();
    const auto other = temp.write_file("other.txt", "").string();
    const std::vector<std::string> paths = {inside, sibling, folder, other, sibling};
    EXPECT_EQ(drag_.prepare_drag_items(paths), (std::vector<std::string>{sibling, folder, other}));
    const std::vector<std::string> spellings = {folder, folder + "/", sibling};
    EXPECT_EQ(drag_.prepare_drag_items(spellings), (std::vector<std::string>{folder, sibling}))
        << "two spellings of one folder are one item, not two that each lie inside the other";

    struct Case {
        std::string path;
        DragPrepareError::Kind kind;
    };
    const Case bad[] = {{"relative/path", DragPrepareError::Kind::NotLocalAbsolute},
                        {"sftp://host/x", DragPrepareError::Kind::NotLocalAbsolute},
                        {(temp / "deleted").string(), DragPrepareError::Kind::Unreadable}};
    for (const auto& c : bad) {
        const std::vector<std::string> list = {sibling, c.path};
        const auto prepared = drag_.prepare_drag_items(list);
        ASSERT_FALSE(prepared) << c.path;
        EXPECT_EQ(prepared.error().kind, c.kind);
        EXPECT_EQ(prepared.error().path, c.path);
    }
}

TEST_F(ExternalDragTest, ASystemDragIsRefusedBeforeTheCallReturns) {
    const std::vector<DragItem> items = {{"/tmp/a", false}};
    std::optional<SystemDragRefused> refused;
    drag_.start_system_drag(items, [&](const SystemDragRefused& answer) { refused = answer; });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text, "이 OS는 앱이 끌기 세션을 열지 않음");
    EXPECT_EQ(refused->items, items);
}

} // namespace
} // namespace vorna::platform
