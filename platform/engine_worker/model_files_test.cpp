// The model folder's checks over real files: links and wrong sizes fail the
// quick check, one changed byte the full one; a full check is remembered
// while the file keeps its size and time; the private copy is checked on the
// bytes it copied.
#include "platform/engine_worker/model_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

core::ModelFile row(std::string_view name, const std::string& content) {
    return {std::string(name), core::sha256_hex(content), content.size()};
}

// Contents of differing sizes, so that every row's bytes are told apart.
const std::string contents[] = {std::string(3000, 't'), std::string(200, 'p'), std::string(50, 's'),
                                std::string(7, 'v')};

core::ModelTable test_table() {
    return {{row(core::text_model_name, contents[0]), row(core::media_projector_name, contents[1]),
             row(core::speech_model_name, contents[2]), row(core::voice_activity_model_name, contents[3])}};
}

struct ModelFiles : vorna::testing::TempFolderTest {
    core::ModelTable table = test_table();
    fs::path root = temp.path();
    fs::path folder = model_folder(root);

    fs::path place(int row_index, std::string content = {}) {
        return temp.write_file("content-search/" + table.rows[static_cast<std::size_t>(row_index)].name,
                               content.empty() ? contents[row_index] : content);
    }
    // Writes in place and puts the old modification time back.
    static void change_keeping_time(const fs::path& path, std::string content) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << content;
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
};

TEST_F(ModelFiles, LinksAndSizesFailTheQuickCheckAndAChangedByteTheFullOne) {
    const fs::path file = place(0);
    EXPECT_TRUE(model_file_present(folder, table.text_model()));
    EXPECT_TRUE(model_file_verified(folder, table.text_model()));

    // The same bytes through a link, in a folder and as the folder.
    const fs::path real = temp.write_file("elsewhere/" + table.text_model().name, contents[0]);
    fs::remove(file);
    fs::create_symlink(real, file);
    EXPECT_FALSE(model_file_present(folder, table.text_model()));
    EXPECT_FALSE(model_file_verified(folder, table.text_model()));
    fs::remove_all(folder);
    fs::create_directory_symlink(real.parent_path(), folder);
    EXPECT_FALSE(model_file_present(folder, table.text_model()));
    EXPECT_FALSE(model_file_verified(folder, table.text_model()));
    fs::remove(folder);

    std::string changed = contents[0];
    changed[1234] = 'x';
    place(0, changed);
    EXPECT_TRUE(model_file_present(folder, table.text_model()));
    EXPECT_FALSE(model_file_verified(folder, table.text_model()));
    place(0, contents[0] + "t");
    EXPECT_FALSE(model_file_present(folder, table.text_model()));
}

TEST_F(ModelFiles, AFullCheckIsRememberedUntilTheFileIsTouched) {
    const fs::path file = place(1);
    const std::uint64_t before = model_hashes_done();
    ASSERT_TRUE(model_file_verified(folder, table.media_projector()));
    EXPECT_EQ(model_hashes_done(), before + 1);

    // Changed in place with the same size and time: taken as checked.
    change_keeping_time(file, std::string(200, 'q'));
    EXPECT_TRUE(model_file_verified(folder, table.media_projector()));
    EXPECT_EQ(model_hashes_done(), before + 1);

    // A new time: hashed once more, and found changed.
    const auto later = fs::last_write_time(file) + std::chrono::seconds(5);
    fs::last_write_time(file, later);
    EXPECT_FALSE(model_file_verified(folder, table.media_projector()));
    EXPECT_EQ(model_hashes_done(), before + 2);

    // Forgotten, the right bytes back under the same time are hashed again.
    change_keeping_time(file, contents[1]);
    ASSERT_TRUE(model_file_verified(folder, table.media_projector()));
    EXPECT_EQ(model_hashes_done(), before + 3);
    forget_verified_model(file);
    EXPECT_TRUE(model_file_verified(folder, table.media_projector()));
    EXPECT_EQ(model_hashes_done(), before + 4);

    // The verdict answers for the digest it was checked against, not another.
    core::ModelFile other = table.media_projector();
    other.sha256 = std::string(64, '0');
    EXPECT_FALSE(model_file_verified(folder, other));
    EXPECT_EQ(model_hashes_done(), before + 5);
}

TEST_F(ModelFiles, AvailabilityCodesCountTheMissingBytes) {
    const std::uint64_t sizes[] = {contents[0].size(), contents[1].size(), contents[2].size(), contents[3].size()};
    EXPECT_EQ(model_availability(root, table, false), (ModelAvailability{5, sizes[0] + sizes[1] + sizes[2] + sizes[3]}));
    place(0);
    EXPECT_EQ(model_availability(root, table, true), (ModelAvailability{3, sizes[1] + sizes[2] + sizes[3]}));
    place(1);
    place(2);
    EXPECT_EQ(model_availability(root, table, true), (ModelAvailability{4, sizes[3]}));
    place(3);
    EXPECT_EQ(model_availability(root, table, true), (ModelAvailability{2, 0}));
    // The quick check sees sizes only, the full one the bytes.
    place(3, "vvvvvvw");
    EXPECT_EQ(model_availability(root, table, false), (ModelAvailability{2, 0}));
    EXPECT_EQ(model_availability(root, table, true), (ModelAvailability{4, sizes[3]}));
    fs::remove(folder / table.text_model().name);
    EXPECT_EQ(model_availability(root, table, false), (ModelAvailability{5, sizes[0]}));
}

TEST_F(ModelFiles, APartialDownloadCountsOnlyBelowTheExpectedSize) {
    const core::ModelFile& file = table.text_model();
    EXPECT_EQ(partial_download_size(folder, file), 0u);
    for (const auto& [size, expected] : {std::pair<std::size_t, std::uint64_t>{10, 10}, {2999, 2999}, {3000, 0},
                                         {3001, 0}}) {
        temp.write_file("content-search/" + file.name + ".partial", std::string(size, 'x'));
        EXPECT_EQ(partial_download_size(folder, file), expected) << size;
    }
}

TEST_F(ModelFiles, APrivateCopyIsCheckedOnTheBytesItCopied) {
    const auto snapshot = create_model_snapshot_dir();
    ASSERT_TRUE(snapshot) << snapshot.error();
    struct stat status {};
    ASSERT_EQ(::stat(snapshot->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    const auto second = create_model_snapshot_dir();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *snapshot);

    const fs::path source = place(0);
    const auto copy = snapshot_model_file(source, *snapshot, table.text_model());
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(vorna::testing::read_file(*copy), contents[0]);
    ASSERT_EQ(::stat(copy->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    fs::remove(*copy);

    place(0, contents[0] + "t");
    EXPECT_EQ(snapshot_model_file(source, *snapshot, table.text_model()).error(), model_text::size_changed);
    std::string damaged = contents[0];
    damaged[10] = 'x';
    place(0, damaged);
    EXPECT_EQ(snapshot_model_file(source, *snapshot, table.text_model()).error(), model_text::integrity);
    EXPECT_FALSE(fs::exists(*snapshot / table.text_model().name));
    fs::remove(source);
    fs::create_symlink(temp.write_file("real", contents[0]), source);
    EXPECT_EQ(snapshot_model_file(source, *snapshot, table.text_model()).error(), model_text::not_regular);

    fs::remove_all(*snapshot);
    fs::remove_all(*second);
}

} // namespace
} // namespace vorna::platform
