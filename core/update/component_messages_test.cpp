#include "core/update/component_messages.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/text/os_error_text.h"
#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {
namespace {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

using Args = std::vector<std::pair<std::string, std::string>>;

LocalizedMessage message(TextId id, Args args = {}) {
    LocalizedMessage m(id);
    m.args = std::move(args);
    return m;
}

TEST(ComponentSizes, RoundingAndPercent) {
    EXPECT_EQ(mib_floor_min1(0), 1u);
    EXPECT_EQ(mib_floor_min1(mib / 2), 1u);
    EXPECT_EQ(mib_floor_min1(3 * mib), 3u);
    EXPECT_EQ(mib_floor(mib - 1), 0u);
    EXPECT_EQ(mib_ceil(mib + 1), 2u);
    EXPECT_EQ(mib_ceil(0), 0u);
    EXPECT_EQ(download_percent(5, 0), 0);
    EXPECT_EQ(download_percent(3 * mib / 2, 102 * mib / 10), 14);
    EXPECT_EQ(download_percent(20, 10), 100) << "capped";
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(download_percent(huge / 2, huge), 49) << "the product does not wrap";
}

TEST(ComponentMessages, SemanticOffer) {
    EXPECT_EQ(semantic_offer_message(0, 0, false), message(673, {{"size", "1"}}));
    EXPECT_EQ(semantic_offer_message(0, 3 * mib, false), message(678, {{"mb", "3"}}));
    EXPECT_EQ(semantic_offer_message(mib / 2, 0, false), message(673, {{"size", "1"}}));
    EXPECT_EQ(semantic_offer_message(5 * mib, 2 * mib, false), message(674, {{"size", "5"}, {"mb", "2"}}));
    EXPECT_EQ(semantic_offer_message(5 * mib, 2 * mib, true), message(676));
}

// The engine can be had where its text model is in use, or where this build
// can fetch what is missing; never without a data folder or on an
// unsupported system.
TEST(ComponentMessages, SemanticSearchObtainable) {
    using S = SemanticAvailability;
    const struct {
        S availability;
        bool downloadable, obtainable;
    } cases[] = {
        {S::installed, false, true},          {S::without_image_audio, false, true},
        {S::without_transcription, false, true}, {S::download_required, true, true},
        {S::download_required, false, false}, {S::no_data_folder, true, false},
        {S::unsupported, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(semantic_search_obtainable({.availability = c.availability, .models_downloadable = c.downloadable}),
                  c.obtainable)
            << int(c.availability) << (c.downloadable ? " downloadable" : "");
    }
}

TEST(ComponentMessages, FfmpegStatusByContextAvailabilityAndState) {
    const FfmpegManifest* linux = ffmpeg_manifest("linux-x64");
    const FfmpegManifest* mac = ffmpeg_manifest("macos-arm64");
    using Code = FfmpegInstallState::Code;
    const FfmpegInstallState downloading{.code = Code::downloading, .done = 3 * mib / 2, .total = 102 * mib / 10};
    const FfmpegInstallState verifying{.code = Code::verifying};
    const FfmpegInstallState failed{.code = Code::download_failed, .text = "HTTP 404"};
    const FfmpegInstallState installed{.code = Code::installed};
    struct Case {
        std::uint8_t context;
        bool available;
        std::optional<FfmpegInstallState> state;
        const FfmpegManifest* manifest;
        std::optional<std::pair<LocalizedMessage, std::uint8_t>> expected;
    };
    const auto some = [](LocalizedMessage m, std::uint8_t tone) { return std::optional{std::pair{std::move(m), tone}}; };
    const Case cases[] = {
        {2, false, downloading, linux, some(message(556, {{"percent", "14"}, {"done", "1"}, {"total", "11"}}), 1)},
        {0, true, downloading, linux, some(message(556, {{"percent", "14"}, {"done", "1"}, {"total", "11"}}), 1)},
        {1, false, verifying, linux, some(message(557), 255)},
        {2, true, failed, linux, some(message(551), 255)},
        {1, true, failed, linux, std::nullopt},
        {0, true, failed, linux, std::nullopt},
        {1, false, failed, linux, some(message(562, {{"reason", "HTTP 404"}}), 2)},
        {2, true, std::nullopt, linux, some(message(551), 255)},
        {2, false, std::nullopt, linux, some(message(552, {{"mb", "0"}}), 0)},
        {2, false, installed, mac, some(message(553, {{"mb", "0"}}), 0)},
        {2, false, std::nullopt, nullptr, some(message(555), 255)},
        {1, false, std::nullopt, linux, some(message(554, {{"mb", "0"}}), 0)},
        {3, false, std::nullopt, nullptr, some(message(555), 255)},
        {1, true, std::nullopt, linux, std::nullopt},
        {0, false, std::nullopt, linux, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(ffmpeg_install_message(c.context, c.available, c.state, c.manifest), c.expected) << "row " << i;
    }
}

TEST(ComponentMessages, InstallFailures) {
    using Code = FfmpegInstallState::Code;
    const std::pair<FfmpegInstallState, LocalizedMessage> ffmpeg[] = {
        {{.code = Code::unsupported_platform}, message(555)},
        {{.code = Code::cancelled}, message(560)},
        {{.code = Code::tool_missing, .text = "curl"}, message(561, {{"tool", "curl"}})},
        {{.code = Code::download_failed, .text = "r"}, message(562, {{"reason", "r"}})},
        {{.code = Code::invalid_file}, message(563)},
        {{.code = Code::extraction_failed, .text = "x"}, message(564, {{"reason", "x"}})},
        {{.code = Code::placing_failed, .text = "p"}, message(565, {{"reason", "p"}})},
        {{.code = Code::placing_failed_runtime}, message(565, {{"reason", "runtime"}})},
        {{.code = Code::unsafe_folder, .text = "/tmp/x"}, message(566, {{"path", "/tmp/x"}})},
    };
    for (const auto& [state, expected] : ffmpeg) {
        EXPECT_TRUE(state.failed());
        EXPECT_EQ(ffmpeg_install_failure_message(state), expected) << int(state.code);
    }
    // A reason of the program's own reads in the window's language.
    const FfmpegInstallState kept{
        .code = Code::placing_failed,
        .text = "",
        .reason = text_error(base::ErrorKind::AlreadyExists, text::install_folder_exists, {{"path", "/d/ffmpeg"}})};
    EXPECT_EQ(ffmpeg_install_failure_message(kept).render(UiLanguage::English),
              "Could not place FFmpeg in the app data folder. (An existing folder is not changed. Delete it, then "
              "download again: /d/ffmpeg)");
    using Kind = SemanticInstallState::Kind;
    const std::pair<SemanticInstallState, LocalizedMessage> semantic[] = {
        {{.kind = Kind::Failed, .problem = InstallProblem::Cancelled}, message(568)},
        {{.kind = Kind::Failed, .problem = InstallProblem::NoTool, .text = "curl"}, message(569, {{"tool", "curl"}})},
        {{.kind = Kind::Failed, .problem = InstallProblem::Network, .text = "n"}, message(570, {{"reason", "n"}})},
        {{.kind = Kind::Failed, .problem = InstallProblem::Disk, .text = "d"}, message(571, {{"reason", "d"}})},
    };
    for (const auto& [state, expected] : semantic)
        EXPECT_EQ(semantic_install_failure_message(state), expected) << int(state.problem);
    const SemanticInstallState download{.kind = Kind::Failed,
                                        .problem = InstallProblem::Network,
                                        .text = "파일 크기가 맞지 않습니다.",
                                        .reason = text_error(base::ErrorKind::Other, text::download_size_differs)};
    EXPECT_EQ(semantic_install_failure_message(download).render(UiLanguage::German),
              fill_placeholders(ui_text(UiLanguage::German, 570), {{"reason", "Die Dateigröße stimmt nicht überein."}}));
}

TEST(ComponentMessages, SemanticStatusLines) {
    using Kind = SemanticInstallState::Kind;
    using A = SemanticAvailability;
    const SemanticInstallState no_space{.kind = Kind::NoSpace, .done = 900 * mib, .total = 100 * mib};
    const SemanticInstallState failed{.kind = Kind::Failed, .problem = InstallProblem::Cancelled};
    struct Case {
        A availability;
        std::optional<SemanticInstallState> state;
        StatusLine expected;
    };
    const Case cases[] = {
        {A::download_required, SemanticInstallState{.kind = Kind::Checking}, {message(679), false, 4}},
        {A::download_required, SemanticInstallState{.kind = Kind::Running, .done = 5 * mib, .total = 0},
         {message(659, {{"percent", "0"}, {"done", "5"}, {"total", "0"}}), false, 4}},
        {A::without_image_audio, no_space, {message(680, {{"need", "900"}, {"free", "100"}}), false, 3}},
        {A::installed, no_space, {message(663), true, 255}},
        {A::download_required, failed, {message(568), false, 3}},
        {A::no_data_folder, failed, {message(662), false, 255}},
        {A::unsupported, std::nullopt, {message(681), false, 255}},
        {A::without_image_audio, std::nullopt, {message(664, {{"size", "7"}}), false, 1}},
        {A::without_transcription, SemanticInstallState{.kind = Kind::Finished}, {message(666, {{"size", "7"}}), false, 2}},
        {A::download_required, std::nullopt, {message(668, {{"size", "7"}}), false, 0}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(semantic_install_message(cases[i].availability, 7 * mib + 5, cases[i].state), cases[i].expected)
            << "row " << i;
}

TEST(ComponentMessages, PromptLinesAndButtons) {
    using Kind = SemanticInstallState::Kind;
    using A = SemanticAvailability;
    using B = PromptButton;
    const FfmpegManifest* linux = ffmpeg_manifest("linux-x64");
    const PromptInput installed{.availability = A::installed};
    EXPECT_EQ(semantic_prompt_lines(installed, 0, linux), (std::vector<std::pair<LocalizedMessage, bool>>{{message(663), true}}));
    EXPECT_EQ(semantic_prompt_buttons(false, installed), std::vector<B>{B::close});

    // Models installed, FFmpeg still needed, nothing running: no "Installed" line, Install offered.
    const PromptInput ffmpeg_only{.ffmpeg_needed = true, .ffmpeg_bytes = 3 * mib, .availability = A::installed};
    EXPECT_TRUE(semantic_prompt_lines(ffmpeg_only, 3 * mib, linux).empty());
    EXPECT_EQ(semantic_prompt_buttons(false, ffmpeg_only), (std::vector<B>{B::dont_show_again, B::close, B::install}));
    EXPECT_EQ(semantic_prompt_buttons(true, ffmpeg_only), (std::vector<B>{B::close, B::install}));

    PromptInput running = ffmpeg_only;
    running.availability = A::download_required;
    running.model_bytes = 10 * mib;
    running.semantic_state = SemanticInstallState{.kind = Kind::Running, .done = 2 * mib, .total = 10 * mib};
    running.ffmpeg_state = FfmpegInstallState{.code = FfmpegInstallState::Code::verifying};
    EXPECT_EQ(semantic_prompt_lines(running, 3 * mib, linux),
              (std::vector<std::pair<LocalizedMessage, bool>>{
                  {message(659, {{"percent", "20"}, {"done", "2"}, {"total", "10"}}), false},
                  {message(557), false},
                  {message(675), false}}));
    EXPECT_EQ(semantic_prompt_lines(running, 0, linux).size(), 2u) << "no FFmpeg line when none is offered";
    EXPECT_EQ(semantic_prompt_buttons(false, running), std::vector<B>{B::close});

    for (A availability : {A::no_data_folder, A::unsupported})
        EXPECT_EQ(semantic_prompt_buttons(false, PromptInput{.availability = availability}), std::vector<B>{B::close});
    EXPECT_EQ(semantic_prompt_buttons(false, PromptInput{.availability = A::without_transcription}).size(), 3u);
}

} // namespace
} // namespace vorna::core
