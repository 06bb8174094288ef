#include "core/batch_rename/rename_ops.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(ApplyRenameOps, OperationsWorkOnTheStemAndKeepTheExtension) {
    struct Case {
        std::vector<std::string> names;
        std::vector<RenameOp> ops;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"IMG_01.jpg", "IMG_02.jpg"},
         build_rename_ops("IMG_", "trip ", "2024 ", true),
         {"2024 1 trip 01.jpg", "2024 2 trip 02.jpg"}},
        {{"archive.tar.gz"}, build_rename_ops("", "", "x", false), {"xarchive.tar.gz"}},
        {{"archive.tar.gz"}, build_rename_ops("gz", "zip", "", false), {"archive.tar.gz"}},
        {{".profile", "notes.", "README"},
         build_rename_ops("e", "E", "", false),
         {".profilE", "notEs.", "README"}},
        {{"aAaa.txt"}, build_rename_ops("a", "b", "", false), {"bAbb.txt"}},
        {{"aaa"}, build_rename_ops("aa", "", "", false), {"a"}}, // non-overlapping, deleting
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         build_rename_ops("", "", "", true),
         {"1 a", "2 b", "3 c", "4 d", "5 e", "6 f", "7 g", "8 h", "9 i", "10 j"}},
        {{"a.x", "b.x"}, {NumberingOp{.start = 7, .step = 5, .min_width = 3, .separator = "_"}}, {"007_a.x", "012_b.x"}},
        {{"same.txt"}, build_rename_ops("", "repl", "", false), {"same.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        EXPECT_EQ(apply_rename_ops(c.names, c.ops), c.expected);
    }
}

TEST(BuildRenameOps, EmptyFieldsGiveNoOperations) {
    EXPECT_TRUE(build_rename_ops("", "x", "", false).empty());
    auto ops = build_rename_ops("f", "", "p", true);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<FindReplaceOp>(ops[0]));
    EXPECT_TRUE(std::holds_alternative<NumberingOp>(ops[1]));
    EXPECT_TRUE(std::holds_alternative<PrefixOp>(ops[2]));
}

} // namespace
} // namespace vorna::core
