#include "core/update/update_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorna::core {
namespace {

using Kind = UpdatePhase::Kind;

UpdateSnapshot snapshot_in(Kind kind, bool required = false, bool with_candidate = true) {
    UpdateSnapshot snapshot;
    snapshot.phase = {.kind = kind, .percent = kind == Kind::Downloading ? std::uint8_t{37} : std::uint8_t{0}};
    if (with_candidate) snapshot.candidate = Release{.version = "1.2.0", .build = 50};
    snapshot.policy = {.url = "http://127.0.0.1/policy",
                       .policy = UpdatePolicy{.latest_version = "1.2.0", .latest_build = 50, .min_supported_build = 45},
                       .installed_build = required ? 44u : 46u,
                       .fresh = true,
                       .attempted = true};
    return snapshot;
}

TEST(UpdateStatusTexts, ButtonsAndStatusByPhaseRequiredAndAnnounce) {
    struct Case {
        Kind kind;
        bool required, announce, start_failed, candidate;
        const char* status; // nullptr: none
        const char* primary;
        bool primary_enabled;
        std::uint8_t primary_action;
        const char* dismiss;
        bool dismiss_enabled;
        std::uint8_t dismiss_action;
    };
    const Case cases[] = {
        {Kind::Unavailable, false, false, false, false, "Update feed unavailable for this build", nullptr, false, 0, "Close", true, 0},
        {Kind::Idle, false, false, false, false, "Ready to check for updates", "Check for Updates", true, 0, "Close", true, 0},
        {Kind::Checking, false, false, false, false, "Checking for updates", "Check for Updates", false, 0, "Close", true, 0},
        {Kind::UpToDate, false, false, false, false, "Vorna is up to date", nullptr, false, 0, "Close", true, 0},
        {Kind::UpToDate, true, false, false, false, "Vorna is up to date", "Check Again", true, 0, "Quit", true, 2},
        {Kind::Available, false, false, false, true, "Vorna 1.2.0 update available", "Download Update", true, 1, "Close", true, 0},
        {Kind::Available, false, false, false, false, nullptr, "Download Update", true, 1, "Close", true, 0},
        {Kind::DownloadFailed, false, false, false, true, "Could not download or verify the update. Try again.", "Download Update", true, 1, "Close", true, 0},
        {Kind::Unsupported, true, false, false, false, "A supported update is not available in this update feed. Open Vorna downloads to install it.", "Check Again", true, 0, "Quit", true, 2},
        {Kind::CheckFailed, false, false, false, false, "Could not check for updates. Try again.", "Check Again", true, 0, "Close", true, 0},
        {Kind::Downloading, false, false, false, true, "Downloading and verifying update", "Download Update", false, 1, "Cancel", true, 3},
        {Kind::ReadyToInstall, false, true, false, true, "Ready to install", "Install and Restart", true, 2, "Later", true, 1},
        {Kind::ReadyToInstall, false, false, false, true, "Ready to install", "Install and Restart", true, 2, "Close", true, 0},
        {Kind::ReadyToInstall, false, false, true, true, "Could not start the installation. Try again.", "Install and Restart", true, 2, "Close", true, 0},
        {Kind::Installing, false, false, false, true, "Installing update", "Install and Restart", false, 2, "Close", false, 0},
        {Kind::Installing, true, false, false, true, "Installing update", "Install and Restart", false, 2, "Quit", false, 2},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        UpdateSnapshot snapshot = snapshot_in(c.kind, c.required, c.candidate);
        snapshot.install_start_failed = c.start_failed;
        const UpdateWindowTexts texts = update_status_texts(snapshot, "1.1.9", c.announce, UiLanguage::English);
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(texts.required, c.required);
        EXPECT_EQ(texts.title, c.required ? "Update Required" : c.announce ? "A New Update Is Available" : "Vorna Update");
        EXPECT_EQ(texts.status, c.status ? std::optional<std::string>(c.status) : std::nullopt);
        EXPECT_EQ(texts.primary_label, c.primary ? std::optional<std::string>(c.primary) : std::nullopt);
        if (c.primary) {
            EXPECT_EQ(texts.primary_enabled, c.primary_enabled);
            EXPECT_EQ(texts.primary_action, c.primary_action);
        }
        EXPECT_EQ(texts.dismiss_label, c.dismiss);
        EXPECT_EQ(texts.dismiss_enabled, c.dismiss_enabled);
        EXPECT_EQ(texts.dismiss_action, c.dismiss_action);
        EXPECT_EQ(texts.download_page_label,
                  c.required ? std::optional<std::string>("Open Vorna Downloads") : std::nullopt);
        EXPECT_EQ(texts.required_note.has_value(), c.required);
        EXPECT_EQ(texts.show_progress, c.kind == Kind::Downloading);
        EXPECT_EQ(texts.progress_percent, c.kind == Kind::Downloading ? 37 : 0);
        EXPECT_EQ(texts.versions, c.candidate ? "Current version 1.1.9, New version 1.2.0" : "Current version 1.1.9");
    }
}

TEST(UpdateStatusTexts, DetailJoinsTheResultAndTheKeptFilesUnlessThePolicyWentUnchecked) {
    UpdateSnapshot snapshot = snapshot_in(Kind::Idle, true);
    snapshot.last_result = UpdateResult{.version = "1.1.9", .phase = UpdateResultPhase::installed};
    snapshot.kept = KeptRecord{.files = 3, .bytes = 1887437};
    const auto detail = [&] { return update_status_texts(snapshot, "1.1.9", false, UiLanguage::English).detail; };
    const std::string kept = "Files kept from earlier installs are piling up (3 files, 2 MiB). Check the .<name>.user-files "
                             "folder next to the installation and delete what you no longer need.";
    EXPECT_EQ(detail(), "Vorna 1.1.9 installed\n" + kept);
    snapshot.policy.fresh = false;
    EXPECT_EQ(detail(), "Could not check the update policy. Check your internet connection and try again.")
        << "required, attempted and not fresh: the warning alone";
    snapshot.policy.installed_build = 46;
    snapshot.last_result->phase = UpdateResultPhase::rolledBack;
    EXPECT_EQ(detail(), "Installation failed. The previous version was restored.\n" + kept) << "not required";
    snapshot.kept.reset();
    snapshot.last_result->phase = UpdateResultPhase::restoreFailed;
    EXPECT_EQ(detail(), "Installation failed. The original app needs recovery.");
    snapshot.last_result.reset();
    EXPECT_EQ(detail(), std::nullopt);
    EXPECT_EQ(kept_summary({.files = 3, .bytes = 1258291}, UiLanguage::English), "3 files, 1 MiB");
    EXPECT_EQ(kept_summary({.files = 3, .bytes = 1887437}, UiLanguage::Korean), "3개, 2 MiB");

    snapshot.notes = " \n\t";
    EXPECT_EQ(update_status_texts(snapshot, "1", false, UiLanguage::English).notes, std::nullopt);
    snapshot.notes = "Vorna 1.2.0\nFixes";
    EXPECT_EQ(update_status_texts(snapshot, "1", false, UiLanguage::English).notes, "Vorna 1.2.0\nFixes");
}

std::string rendered(const UpdateWindowTexts& t) {
    std::ostringstream out;
    const auto optional = [&](const char* name, const std::optional<std::string>& value) {
        out << name << ": " << (value ? *value : "(none)") << "\n";
    };
    out << "title: " << t.title << "\nversions: " << t.versions << "\n";
    optional("status", t.status);
    optional("detail", t.detail);
    optional("required_note", t.required_note);
    optional("notes", t.notes);
    optional("primary", t.primary_label);
    out << "primary_enabled: " << t.primary_enabled << " action " << int(t.primary_action) << "\n";
    out << "dismiss: " << t.dismiss_label << " enabled " << t.dismiss_enabled << " action " << int(t.dismiss_action)
        << "\n";
    optional("download_page", t.download_page_label);
    out << "progress: " << t.show_progress << " " << int(t.progress_percent) << "\n\n";
    return out.str();
}

// One snapshot per phase in each language, compared with the checked-in
// texts byte for byte. VORNA_WRITE_GOLDEN=1 rewrites them after a wanted change.
TEST(UpdateStatusTexts, EveryPhaseInTheSixLanguagesMatchesItsGoldenFile) {
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const char* codes[] = {"ko", "en", "ja", "es", "fr", "de"};
    const Kind kinds[] = {Kind::Unavailable, Kind::Idle,        Kind::Checking,       Kind::UpToDate,
                          Kind::Available,   Kind::Unsupported, Kind::CheckFailed,    Kind::Downloading,
                          Kind::DownloadFailed, Kind::ReadyToInstall, Kind::Installing};
    for (std::uint8_t language = 0; language < ui_language_count; ++language) {
        std::string all;
        for (const Kind kind : kinds) {
            UpdateSnapshot snapshot = snapshot_in(kind, kind == Kind::Unsupported);
            snapshot.notes = "Vorna 1.2.0\n- notes";
            if (kind == Kind::Idle) snapshot.last_result = UpdateResult{.version = "1.1.9"};
            if (kind == Kind::UpToDate) snapshot.kept = KeptRecord{.files = 3, .bytes = 1887437};
            if (kind == Kind::CheckFailed) {
                snapshot.policy.installed_build = 1;
                snapshot.policy.fresh = false;
            }
            all += update_phase_name(snapshot.phase) + "\n" +
                   rendered(update_status_texts(snapshot, "1.1.9", kind == Kind::ReadyToInstall, UiLanguage{language}));
        }
        const auto path = std::filesystem::path(source) / "core/update/testdata" /
                          (std::string("update_texts.") + codes[language] + ".txt");
        if (std::getenv("VORNA_WRITE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << all;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(all, golden) << path;
    }
}

} // namespace
} // namespace vorna::core
