#include "core/fs/exact_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using ExactNamesTest = vorna::testing::TempFolderTest;
using Names = std::unordered_set<std::string>;

TEST_F(ExactNamesTest, TheListingAnswersOnlyWhereItIsCompleteAndExact) {
    temp.write_file("mixed/a.txt", "");
    temp.write_file("mixed/README", "");
    temp.make_folder("mixed/sub");
    ASSERT_EQ(::symlink("missing", (temp / "mixed/dangling").c_str()), 0);
    temp.write_file("both cases/a", "");
    temp.write_file("both cases/A", "");
    temp.write_file("no letters/123", "");
    temp.write_file("no letters/-_", "");
    temp.write_file("hangul/가나", "");
    temp.write_file("hangul and letters/가나.txt", "");
    temp.make_folder("empty");

    const struct {
        std::string folder;
        std::size_t limit;
        std::optional<Names> expected;
    } cases[] = {
        {"mixed", 100, Names{"a.txt", "README", "sub", "dangling"}},
        {"mixed", 4, Names{"a.txt", "README", "sub", "dangling"}},
        {"mixed", 3, std::nullopt}, // more entries than the limit
        {"both cases", 10, Names{"a", "A"}},
        {"no letters", 10, Names{"123", "-_"}},
        {"hangul", 10, std::nullopt}, // no letter to ask about case with
        {"hangul and letters", 10, Names{"가나.txt"}},
        {"empty", 10, Names{}},
        {"missing", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_exact_names((temp / c.folder).string(), c.limit), c.expected) << c.folder << " " << c.limit;
    }
}

} // namespace
} // namespace vorna::core
