#include "core/update/update_check.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

using Kind = UpdatePhase::Kind;

Release rel(std::string version, std::uint64_t build, bool package = true) {
    Release release{.version = std::move(version), .build = build};
    if (package) release.package = UpdatePackage{.url = "http://127.0.0.1/p", .sha256 = std::string(64, 'a'), .bytes = 1};
    return release;
}

std::vector<std::string> names(const std::vector<Release>& releases) {
    std::vector<std::string> out;
    for (const Release& r : releases) out.push_back(r.version + "+" + std::to_string(r.build));
    return out;
}

PolicyFacts facts(UpdateType type, std::uint64_t minimum, std::uint64_t latest, std::uint64_t running) {
    return policy_facts({.url = "http://127.0.0.1/policy",
                         .policy = UpdatePolicy{.latest_version = "9.0", .latest_build = latest,
                                                .min_supported_build = minimum, .update_type = type},
                         .installed_build = running});
}

TEST(SelectReleases, OffersOnlyNewerReleasesThePolicyAllows) {
    struct Case {
        const char* what;
        std::vector<Release> feed;
        std::string version;
        std::uint64_t build;
        PolicyFacts facts;
        std::optional<std::string> candidate; // "version+build"
        std::vector<std::string> list;
        bool listed;
    };
    const PolicyFacts none{};
    const Case cases[] = {
        {"a newer version without a build", {rel("1.3.0", 0)}, "1.2.0", 41, none, "1.3.0+0", {"1.3.0+0"}, false},
        {"a newer version whose build is not above", {rel("1.3.0", 40)}, "1.2.0", 41, none, std::nullopt, {}, false},
        {"an older version", {rel("1.1.0", 99)}, "1.2.0", 41, none, std::nullopt, {}, false},
        {"the same version and build", {rel("1.2.0", 41)}, "1.2.0", 41, none, std::nullopt, {}, true},
        {"a rebuild of the same version", {rel("1.2.0", 42)}, "1.2.0", 41, none, "1.2.0+42", {"1.2.0+42"}, false},
        {"another platform only", {rel("1.3.0", 50, false), rel("1.2.0", 41, false)}, "1.2.0", 41, none, std::nullopt, {}, false},
        {"required, floor 45", {rel("1.3.0", 43), rel("1.4.0", 46), rel("1.5.0", 48)}, "1.2.0", 41,
         facts(UpdateType::optional, 45, 47, 41), "1.4.0+46", {"1.4.0+46", "1.3.0+43"}, false},
        {"required and forced, floor 47", {rel("1.3.0", 43), rel("1.4.0", 46), rel("1.5.0", 48)}, "1.2.0", 41,
         facts(UpdateType::force, 45, 47, 41), std::nullopt, {}, false},
        {"required and forced, a build at the floor", {rel("1.4.0", 46), rel("1.4.1", 47)}, "1.2.0", 41,
         facts(UpdateType::force, 45, 47, 41), "1.4.1+47", {"1.4.1+47", "1.4.0+46"}, false},
        {"not required, above the latest held back", {rel("1.4.0", 52), rel("1.3.0", 0)}, "1.2.0", 41,
         facts(UpdateType::optional, 10, 50, 41), "1.3.0+0", {"1.3.0+0"}, false},
        {"newer ones held back leave the list", {rel("1.2.5", 0), rel("1.4.0", 52), rel("1.3.0", 0)}, "1.2.0", 41,
         facts(UpdateType::optional, 10, 50, 41), "1.3.0+0", {"1.3.0+0", "1.2.5+0"}, false},
    };
    for (const Case& c : cases) {
        const ReleaseChoice choice = select_releases(c.feed, c.version, c.build, c.facts);
        EXPECT_EQ(choice.candidate ? std::optional(names({*choice.candidate}).front()) : std::nullopt, c.candidate)
            << c.what;
        EXPECT_EQ(names(choice.releases), c.list) << c.what;
        EXPECT_EQ(choice.installed_release_listed, c.listed) << c.what;
    }
}

TEST(UpdatePhaseMachine, EveryPhaseAgainstCheckDownloadAndInstall) {
    const Kind all[] = {Kind::Unavailable, Kind::Idle,        Kind::Checking,       Kind::UpToDate,
                        Kind::Available,   Kind::Unsupported, Kind::CheckFailed,    Kind::Downloading,
                        Kind::DownloadFailed, Kind::ReadyToInstall, Kind::Installing};
    const PolicyState no_policy{};
    for (const Kind kind : all) {
        SCOPED_TRACE(update_phase_name({.kind = kind}));
        UpdateState state{.phase = {.kind = kind}, .candidate = rel("1.3.0", 50), .install_start_failed = true};
        UpdateState checked = state;
        const bool began = begin_check(checked, check_trigger_user);
        const bool may_check = kind != Kind::Unavailable && kind != Kind::Checking && kind != Kind::Downloading &&
                               kind != Kind::ReadyToInstall && kind != Kind::Installing;
        EXPECT_EQ(began, may_check);
        if (began) {
            EXPECT_EQ(checked.phase.kind, Kind::Checking);
            EXPECT_FALSE(checked.candidate);
            EXPECT_FALSE(checked.install_start_failed);
            EXPECT_EQ(checked.trigger, check_trigger_user);
        } else {
            EXPECT_EQ(checked.phase, state.phase) << "a refused request keeps the phase";
            EXPECT_EQ(checked.trigger, kind == Kind::ReadyToInstall ? check_trigger_user : check_trigger_automatic)
                << "only ReadyToInstall stores a user's trigger";
        }

        UpdateState downloading = state;
        const auto download = begin_download(downloading, no_policy);
        const bool may_download = kind == Kind::Available || kind == Kind::DownloadFailed;
        EXPECT_EQ(download.has_value(), may_download);
        EXPECT_EQ(downloading.phase, may_download ? UpdatePhase{.kind = Kind::Downloading} : state.phase);

        UpdateState installing = state;
        const auto install = begin_install(installing, no_policy);
        EXPECT_EQ(install.has_value(), kind == Kind::ReadyToInstall);
        if (install) EXPECT_FALSE(installing.install_start_failed);
        EXPECT_EQ(installing.phase.kind, kind == Kind::ReadyToInstall ? Kind::Installing : kind);
    }

    // A required update: a candidate below the floor is dropped.
    const PolicyState required{.url = "http://127.0.0.1/p",
                               .policy = UpdatePolicy{.latest_build = 47, .min_supported_build = 45,
                                                      .update_type = UpdateType::force},
                               .installed_build = 41};
    UpdateState below{.phase = {.kind = Kind::Available}, .candidate = rel("1.3.0", 46)};
    EXPECT_FALSE(begin_download(below, required));
    EXPECT_EQ(below.phase.kind, Kind::CheckFailed);
    EXPECT_FALSE(below.candidate);
    UpdateState at_floor{.phase = {.kind = Kind::Available}, .candidate = rel("1.3.0", 47)};
    EXPECT_TRUE(begin_download(at_floor, required));
    UpdateState without{.phase = {.kind = Kind::ReadyToInstall}};
    EXPECT_FALSE(begin_install(without, no_policy));
    EXPECT_EQ(without.phase.kind, Kind::CheckFailed);
}

} // namespace
} // namespace vorna::core
