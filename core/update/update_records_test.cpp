#include "core/update/update_records.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "core/update/feed_signing.h"
#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

TEST(UpdateRecords, PendingInstallFormsAndBelonging) {
    testing::TempFolder temp;
    const auto archive = temp.write_file("data/update-package/0123456789abcdef.pkg", "p");
    const PendingInstall record{.version = "1.3.0", .build = 43, .stage = "/x/.vorna-update-0123456789abcdef",
                                .candidate = "/x/.vorna-update-0123456789abcdef/vorna-1.3.0-linux-x64",
                                .cache = "/tmp/vorna-update-0123456789abcdef", .install = "/x/app", .archive = archive};
    ASSERT_TRUE(save_pending_install(record, temp / "data"));
    const std::string written = testing::read_file(temp / "data/update-pending.json");
    EXPECT_TRUE(written.starts_with("{\n  \"version\": \"1.3.0\",\n  \"build\": 43,\n  \"stage\": ")) << written;
    EXPECT_EQ(load_pending_install(temp / "data"), record);

    EXPECT_EQ(parse_pending_install(R"(["1","2",3,"s","c","k","i"])"), std::nullopt) << "a build must be a number";
    const auto array = parse_pending_install(R"(["1.3.0",43,"s","c","k","i"])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->archive, std::filesystem::path()) << "a missing archive reads as empty";
    EXPECT_FALSE(parse_pending_install(R"(["1.3.0",43,"s","c","k","i","a","x"])"));
    EXPECT_FALSE(parse_pending_install(R"({"version":"1","version":"2","build":1,"stage":"","candidate":"","cache":"","install":""})"));
    EXPECT_FALSE(parse_pending_install(R"({"version":"1.3.0","build":-1,"stage":"","candidate":"","cache":"","install":""})"));

    struct Case {
        const char* what;
        std::string version;
        std::uint64_t build;
        std::filesystem::path install;
        bool belongs;
    };
    const Case cases[] = {
        {"same version, build equal", "1.3.0", 43, "/x/app", false},
        {"same version, build one greater", "1.3.0", 42, "/x/app", true},
        {"a newer version without a build", "1.2.0", 50, "/x//app/", true},
        {"an older version with a greater build", "1.4.0", 10, "/x/app", false},
        {"another app folder", "1.2.0", 10, "/y/app", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pending_install_belongs_to(record, c.version, c.build, c.install), c.belongs) << c.what;
    PendingInstall rebuild = record;
    rebuild.build = 0;
    EXPECT_TRUE(pending_install_belongs_to(rebuild, "1.2.0", 50, "/x/app")) << "a newer version recorded without a build";
    rebuild.archive.clear();
    EXPECT_FALSE(pending_install_belongs_to(rebuild, "1.2.0", 50, "/x/app")) << "no package file";
    remove_pending_install(temp / "data");
    EXPECT_EQ(load_pending_install(temp / "data"), std::nullopt);
    ::mkfifo((temp / "data/update-pending.json").c_str(), 0600);
    EXPECT_EQ(load_pending_install(temp / "data"), std::nullopt) << "a FIFO reads as no record, without blocking";
}

TEST(UpdateRecords, ResultIsReadOnceWithinItsLimitAndChannel) {
    testing::TempFolder temp;
    const std::string good = R"({"phase":"installed","version":"1.3.0","channel":"production","detail":"x"})";
    EXPECT_EQ(parse_update_result(good, "production"), (UpdateResult{"1.3.0", UpdateResultPhase::installed}));
    EXPECT_EQ(parse_update_result(good, "development"), std::nullopt);
    EXPECT_EQ(parse_update_result(R"({"phase":"rolledBack","version":"1","channel":"c"})", "c")->phase,
              UpdateResultPhase::rolledBack);
    EXPECT_EQ(parse_update_result(R"({"phase":"done","version":"1","channel":"c"})", "c"), std::nullopt);
    std::string padded = good;
    padded.append(8192 - padded.size(), ' ');
    EXPECT_TRUE(parse_update_result(padded, "production")) << "8192 bytes";
    temp.write_file("data/update-result.json", padded + " ");
    EXPECT_EQ(take_update_result(temp / "data", "production"), std::nullopt) << "8193 bytes";
    EXPECT_FALSE(std::filesystem::exists(temp / "data/update-result.json"));
    temp.write_file("data/update-result.json", good);
    EXPECT_TRUE(take_update_result(temp / "data", "production"));
    EXPECT_EQ(take_update_result(temp / "data", "production"), std::nullopt) << "seen once";
}

TEST(UpdateRecords, PrefsFormsAndExactOutput) {
    struct Case {
        const char* text;
        UpdatePrefs prefs;
    };
    const UpdatePrefs defaults{};
    const Case cases[] = {
        {R"({"autoCheck":false})", {.auto_check = false}},
        {R"({"autoCheck":"no"})", defaults},
        {R"({"optionalInstall":{"quiet":null}})", {.optional_install = OptionalInstallMode::quiet}},
        {R"({"optionalInstall":"later"})", defaults},
        {R"([7,false,"quiet"])", {.version = 7, .auto_check = false, .optional_install = OptionalInstallMode::quiet}},
        {R"([7])", {.version = 7}},
        {R"([7,true,"quiet",1])", defaults},
        {R"({"version":4294967296})", defaults},
        {R"({"autoCheck":false,"autoCheck":true})", defaults},
        {"\"x\"", defaults},
        {"{", defaults},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_update_prefs(c.text), c.prefs) << c.text;
    testing::TempFolder temp;
    EXPECT_EQ(load_update_prefs(temp / "data"), defaults);
    ASSERT_TRUE(save_update_prefs({.auto_check = false, .optional_install = OptionalInstallMode::quiet}, temp / "data"));
    EXPECT_EQ(testing::read_file(temp / "data/update-settings.json"),
              "{\n  \"version\": 1,\n  \"autoCheck\": false,\n  \"optionalInstall\": \"quiet\"\n}");
}

TEST(UpdateRecords, BuildIdentities) {
    const std::string key = signing_key_from_seed({}).public_text();
    const std::string other = signing_key_from_seed({1}).public_text();
    const UpdateSources sources{.keys = {" " + key, other, key + "\n", "c2hvcnQ="}, .feed_url = "http://127.0.0.1/f"};
    const BuildIdentity identity = expected_build_identity("1.1.9", 42, {.channel = 1}, sources);
    EXPECT_EQ(identity.channel, "dev");
    EXPECT_EQ(identity.arch, "x64");
    EXPECT_EQ(identity.os, "linux");
    EXPECT_EQ(identity.app, "vorna");
    EXPECT_EQ(identity.feed, "http://127.0.0.1/f");
    EXPECT_EQ(identity.policy, std::nullopt);
    ASSERT_TRUE(identity.keys);
    EXPECT_EQ(identity.keys->size(), 2u) << "one id a key, the short one adds nothing";
    EXPECT_TRUE(std::is_sorted(identity.keys->begin(), identity.keys->end()));
    EXPECT_EQ(expected_build_identity("1", 1, {}, {}).keys, std::vector<std::string>{}) << "present, empty";
    const std::array<std::uint8_t, 32> zeros{};
    EXPECT_EQ(key_id(zeros), sha256_hex(zeros).substr(0, 16));
    const BuildIdentity test = test_build_identity(false, true, false, "9.0.0", 10);
    EXPECT_EQ(test, (BuildIdentity{.channel = "production", .version = "9.0.0", .build = 10, .arch = "universal",
                                   .commit = "0123456789ab"}));
    EXPECT_EQ(test_build_identity(true, true, true, "1", 1).arch, "arm64");
}

} // namespace
} // namespace vorna::core
