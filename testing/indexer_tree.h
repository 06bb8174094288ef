// A content index in a temporary folder with an indexer context over the real
// file system, and a root folder to fill with documents: the fixture of the
// indexer's scan and rescan tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/index/content_index.h"
#include "content/indexer/folder_scan.h"
#include "content/indexer/indexer_context.h"
#include "core/fs/local_file_system.h"
#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::testing {

class IndexerTreeTest : public TempFolderTest {
protected:
    void SetUp() override {
        auto opened = content::open_content_index((temp / "data").string());
        ASSERT_TRUE(opened) << opened.error().display_text();
        index = *opened;
        context = content::IndexerContext::make(index, std::make_shared<core::DiskFileSystem>(os), {});
        context.home = (temp / "home").string();
        context.mounts = [this] { return mounts; };
        // Plain text is the document itself; reads are counted so tests can
        // see which files were read.
        context.text_reader = [this](std::string_view, base::UniqueFd fd, content::IndexKind) {
            reads += 1;
            if (on_read) on_read(reads.load());
            std::string text;
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(fd.get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
            return content::finish_extracted_text(std::move(text));
        };
        root = (temp / "root").string();
        std::filesystem::create_directories(root);
    }

    std::string write(const std::string& relative, const std::string& text) {
        return temp.write_file("root/" + relative, text).string();
    }

    content::IndexResult<content::ScanReport> scan(std::optional<std::string> folder = std::nullopt) {
        events.clear();
        return content::scan_folder(context, root, folder.value_or(root), options, cancel,
                                    [this](const content::ScanProgress& event) { events.push_back(event); });
    }

    // The stored stamps under the root, keyed by the path below it.
    std::map<std::string, content::FileStamp> stored() {
        auto stamps = index->file_stamps_under(root);
        EXPECT_TRUE(stamps);
        std::map<std::string, content::FileStamp> out;
        for (auto& [path, stamp] : *stamps) out[path.substr(root.size() + 1)] = stamp;
        return out;
    }

    std::optional<std::string> text_of(const std::string& relative) {
        auto text = index->body_text(root + "/" + relative);
        EXPECT_TRUE(text);
        return text ? *text : std::nullopt;
    }

    static void set_time(const std::string& path, std::int64_t seconds, long nanoseconds) {
        const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    RealCoreOs os;
    content::SharedContentIndex index;
    content::IndexerContext context;
    std::vector<std::string> mounts;
    std::string root;
    content::BatchOptions options{.workers = 3};
    std::atomic<bool> cancel{false};
    std::vector<content::ScanProgress> events;
    std::atomic<int> reads{0};
    std::function<void(int)> on_read;
};

} // namespace vorna::testing
