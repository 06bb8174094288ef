// Model file downloads against the real curl and two loopback HTTPS servers
// (a file's first and second source), in a temporary model folder.
#include "platform/model_install/model_download.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "platform/core_os/safe_delete.h"
#include "test_support/loopback_https_server.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;

std::string korean(core::TextId row) { return std::string(core::ui_text(core::UiLanguage::Korean, row)); }
using Fault = testing::LoopbackHttpsServer::Fault;
using Kind = DownloadError::Kind;

std::string random_bytes(std::size_t size, unsigned seed = 11) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

class ModelDownloadTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        // curl trusts both servers through one bundle of their certificates.
        const fs::path bundle = temp / "servers.pem";
        std::ofstream(bundle) << testing::read_file(first.ca_bundle()) << testing::read_file(second.ca_bundle());
        env.set("CURL_CA_BUNDLE", bundle.string());
        first.serve("/models/" + file.name, body);
        second.serve("/models/" + file.name, body);
    }

    std::expected<fs::path, DownloadError> download(std::vector<std::string> sources = {}, core::ModelFile model = {}) {
        if (sources.empty()) sources = {first.url("/models/"), second.url("/models/")};
        return download_model_file({.sources = std::move(sources),
                                    .folder = folder,
                                    .file = model.name.empty() ? file : model,
                                    .cancel = &cancel,
                                    .progress = [this](std::uint64_t done, std::uint64_t) {
                                        if (on_progress) on_progress(done);
                                    }});
    }
    void write_partial(std::string_view bytes) const {
        temp.write_file("explorer/content-search/" + file.name + ".partial", bytes);
    }
    void expect_placed(const std::expected<fs::path, DownloadError>& result) const {
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_EQ(*result, folder / file.name);
        EXPECT_TRUE(testing::read_file(folder / file.name) == body);
    }

    testing::LoopbackHttpsServer first;
    testing::LoopbackHttpsServer second;
    testing::ScopedEnv env;
    const std::string body = random_bytes(256 * 1024);
    const std::size_t half = body.size() / 2;
    const core::ModelFile file{"model.gguf", core::sha256_hex(body), body.size()};
    const fs::path folder = temp / "explorer" / "content-search";
    std::atomic<bool> cancel{false};
    std::function<void(std::uint64_t)> on_progress;
};

TEST_F(ModelDownloadTest, AHalfPartialIsResumedAtItsSizeAndTheWholeFilePlaced) {
    write_partial(body.substr(0, half));
    expect_placed(download());
    EXPECT_EQ(first.ranges_seen(), (std::vector<std::string>{"bytes=" + std::to_string(half) + "-"}));
    EXPECT_EQ(second.requests(), 0);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name}));
}

TEST_F(ModelDownloadTest, ACompletePartialWithTheRightDigestIsPlacedWithoutARequest) {
    write_partial(body);
    expect_placed(download());
    EXPECT_EQ(first.requests() + second.requests(), 0);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name}));
}

TEST_F(ModelDownloadTest, AnUnusablePartialIsRemovedAndTheFileFetchedFromTheStart) {
    std::string wrong = body;
    wrong[10] ^= 1;
    const std::pair<const char*, std::string> partials[] = {
        {"longer", body + "x"}, {"empty", ""}, {"full length, wrong digest", wrong}};
    for (const auto& [name, partial] : partials) {
        SCOPED_TRACE(name);
        fs::remove(folder / file.name);
        write_partial(partial);
        const int before = first.requests();
        expect_placed(download());
        EXPECT_EQ(first.requests(), before + 1);
        EXPECT_EQ(first.ranges_seen().back(), "");
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name}));
    }
}

TEST_F(ModelDownloadTest, APartialThatIsALinkOrHasTwoLinksIsLeftAloneForAOneOffFile) {
    const fs::path outside = temp.write_file("outside", body.substr(0, half));
    const fs::path partial = folder / (file.name + ".partial");
    fs::create_directories(folder);
    for (const bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        fs::remove(partial);
        fs::remove(folder / file.name);
        if (hard)
            fs::create_hard_link(outside, partial);
        else
            fs::create_symlink(outside, partial);
        expect_placed(download());
        EXPECT_EQ(first.ranges_seen().back(), "");
        // The one-off file became the model; the link and its target are as they were.
        EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name, file.name + ".partial"}));
        EXPECT_EQ(fs::is_symlink(partial), !hard);
        EXPECT_TRUE(testing::read_file(outside) == body.substr(0, half));
    }
}

TEST_F(ModelDownloadTest, APartialLockedByAnotherProcessGivesAOneOffFileFromTheStart) {
    write_partial(body.substr(0, half));
    const fs::path partial = folder / (file.name + ".partial");
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe2(locked, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Only calls that are safe after a fork: lock, say so, wait to be let go.
        ::close(locked[0]);
        ::close(release[1]);
        const int fd = ::open(partial.c_str(), O_RDWR | O_CLOEXEC);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
        (void)::write(locked[1], &ok, 1);
        char ignored;
        (void)::read(release[0], &ignored, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char answer = 0;
    ASSERT_EQ(::read(locked[0], &answer, 1), 1);
    ASSERT_EQ(answer, 'y');

    expect_placed(download());
    EXPECT_EQ(first.ranges_seen(), (std::vector<std::string>{""}));
    // The holder's partial file is untouched.
    EXPECT_TRUE(testing::read_file(partial) == body.substr(0, half));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name, file.name + ".partial"}));

    ::close(release[1]);
    ::close(locked[0]);
    int status = 0;
    ::waitpid(holder, &status, 0);
}

TEST_F(ModelDownloadTest, ANetworkErrorKeepsThePartialAndTheSecondSourceResumesIt) {
    first.set_fault(Fault::early_close);
    expect_placed(download());
    EXPECT_EQ(first.ranges_seen(), (std::vector<std::string>{""}));
    EXPECT_EQ(second.ranges_seen(), (std::vector<std::string>{"bytes=" + std::to_string(half) + "-"}));
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{file.name}));
}

TEST_F(ModelDownloadTest, ARefusedResumeRemovesThePartialAndTheSecondSourceStartsOver) {
    write_partial(body.substr(0, half));
    first.set_fault(Fault::status_416);
    expect_placed(download());
    EXPECT_EQ(first.ranges_seen(), (std::vector<std::string>{"bytes=" + std::to_string(half) + "-"}));
    EXPECT_EQ(second.ranges_seen(), (std::vector<std::string>{""}));
}

TEST_F(ModelDownloadTest, AModelFolderThatIsALinkIsNotWrittenTo) {
    const fs::path elsewhere = temp.make_folder("elsewhere");
    fs::create_directories(folder.parent_path());
    fs::create_directory_symlink(elsewhere, folder);
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (DownloadError{.kind = Kind::Message,
                                             .message = korean(core::text::model_folder_not_real)}));
    EXPECT_TRUE(names_in(elsewhere).empty());
    EXPECT_EQ(first.requests() + second.requests(), 0);
}

TEST_F(ModelDownloadTest, NamesWithAPathOrANulAreRefusedAndNothingIsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"sub/model.gguf", korean(core::text::file_name_has_path)},
        {std::string("model\0.gguf", 11), korean(core::text::download_nul_in_name)},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        const auto result = download({}, {name, file.sha256, file.size});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), (DownloadError{.kind = Kind::Message, .message = std::string(message)}));
        EXPECT_TRUE(names_in(folder).empty());
    }
    EXPECT_EQ(first.requests() + second.requests(), 0);
}

TEST_F(ModelDownloadTest, WrongBytesAtEverySourceGiveTheIntegrityMessage) {
    const std::string wrong = random_bytes(body.size(), 12);
    first.serve("/models/" + file.name, wrong);
    second.serve("/models/" + file.name, wrong);
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (DownloadError{.kind = Kind::Message,
                                             .message = korean(core::text::download_integrity_failed)}));
    ASSERT_TRUE(result.error().reason);
    EXPECT_EQ(core::error_text(core::UiLanguage::French, *result.error().reason),
              "Le fichier n'a pas réussi le contrôle d'intégrité.");
    EXPECT_EQ(first.requests() + second.requests(), 2);
    EXPECT_TRUE(names_in(folder).empty());

    const auto nowhere = download_model_file({.sources = {}, .folder = folder, .file = file, .cancel = &cancel});
    ASSERT_FALSE(nowhere);
    EXPECT_EQ(nowhere.error().message, korean(core::text::download_address_missing));
}

TEST_F(ModelDownloadTest, AFolderMovedDuringTheDownloadIsReported) {
    const fs::path moved = temp / "explorer" / "moved";
    on_progress = [&](std::uint64_t done) {
        if (done > 0 && !fs::exists(moved)) fs::rename(folder, moved);
    };
    const auto result = download();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (DownloadError{.kind = Kind::Message,
                                             .message = korean(core::text::model_folder_moved)}));
    // The file went where the open folder went.
    EXPECT_TRUE(testing::read_file(moved / file.name) == body);
}

TEST_F(ModelDownloadTest, ACancelKeepsAPartialWithSomeBytesForTheNextRun) {
    first.set_fault(Fault::silence);
    on_progress = [&](std::uint64_t done) {
        if (done > 0) cancel = true;
    };
    const auto cancelled = download({first.url("/models/")});
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, Kind::Cancelled);
    const auto kept = fs::file_size(folder / (file.name + ".partial"));
    EXPECT_GT(kept, 0u);

    cancel = false;
    on_progress = {};
    expect_placed(download({second.url("/models/")}));
    EXPECT_EQ(second.ranges_seen(), (std::vector<std::string>{"bytes=" + std::to_string(kept) + "-"}));
}

} // namespace
} // namespace vorna::platform
