#include "core/json/json_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support/child_process.h"

namespace vorna::core::json_record_test {

namespace json = vorna::core::json;

enum class Theme { system, light, dark };
enum class Column { name, modified, size };

struct Site {
    std::string prefix;
    std::string url;
    bool operator==(const Site&) const = default;
};

struct Prefs {
    std::uint32_t version = 0;
    std::optional<std::string> shortcut;
    bool enabled = true;
    std::optional<bool> notify;
    Theme theme = Theme::system;
    std::vector<Site> sites = {Site{"g", "https://example.org/?q={query}"}};
    float width = 224.0f;
    std::map<Column, double> widths;
    bool operator==(const Prefs&) const = default;
};

struct Report {
    std::string stage;
    std::uint64_t count = 0;
    std::vector<std::string> done;
};

struct Tagged {
    std::filesystem::path path;
    std::vector<std::string> tags;
};

struct TagIndex {
    std::map<std::string, Tagged> files;
};

inline auto json_form(json::Of<Theme>) {
    return json::enumeration<Theme>("enum Theme", {{"system", Theme::system}, {"light", Theme::light}, {"dark", Theme::dark}});
}

inline auto json_form(json::Of<Column>) {
    return json::enumeration<Column>("enum Column",
                                     {{"name", Column::name}, {"modified", Column::modified}, {"size", Column::size}});
}

inline auto json_form(json::Of<Site>) {
    return json::record<Site>("struct Site", json::field("prefix", &Site::prefix), json::field("url", &Site::url));
}

inline auto json_form(json::Of<Prefs>) {
    return json::record<Prefs>("struct Prefs",
                               json::field("version", &Prefs::version, 0),
                               json::field("shortcut", &Prefs::shortcut).omit_when_none(),
                               json::field("enabled", &Prefs::enabled, true),
                               json::field("notify", &Prefs::notify),
                               json::field("theme", &Prefs::theme, Theme::system),
                               json::field("sites", &Prefs::sites, json::record_default),
                               json::field("width", &Prefs::width, 224.0f),
                               json::field("widths", &Prefs::widths, json::record_default));
}

inline auto json_form(json::Of<Report>) {
    return json::record<Report>("struct Report",
                                json::field("stage", &Report::stage),
                                json::field("count", &Report::count),
                                json::field("done", &Report::done, json::record_default));
}

inline auto json_form(json::Of<Tagged>) {
    return json::record<Tagged>("struct Tagged", json::field("path", &Tagged::path), json::field("tags", &Tagged::tags));
}

inline auto json_form(json::Of<TagIndex>) {
    return json::record<TagIndex>("struct TagIndex", json::field("files", &TagIndex::files, json::record_default));
}

namespace {

template <class T> std::string error_of(std::string_view text) {
    auto read = json::from_json_slice<T>(text);
    if (read) return "(read without error)";
    return read.error().text();
}

TEST(JsonRecord, ObjectTakesDefaultsAndSkipsUnknownMembers) {
    auto prefs = json::from_json_slice<Prefs>(R"({"theme": "dark", "extra": {"deep": [1, {"x": null}]}, "version": 3})");
    ASSERT_TRUE(prefs.has_value()) << prefs.error().text();
    Prefs expected;
    expected.theme = Theme::dark;
    expected.version = 3;
    EXPECT_EQ(*prefs, expected);

    auto empty_list = json::from_json_slice<Prefs>(R"({"sites": [], "shortcut": null, "notify": false})");
    ASSERT_TRUE(empty_list.has_value());
    EXPECT_TRUE(empty_list->sites.empty()); // present but empty stays empty
    EXPECT_EQ(empty_list->shortcut, std::nullopt);
    EXPECT_EQ(empty_list->notify, std::optional<bool>(false));
}

TEST(JsonRecord, ArrayGivesTheValuesInDeclaredOrder) {
    auto report = json::from_json_slice<Report>(R"(["done", 6, ["favorites", "index"]])");
    ASSERT_TRUE(report.has_value()) << report.error().text();
    EXPECT_EQ(report->stage, "done");
    EXPECT_EQ(report->count, 6u);
    EXPECT_EQ(report->done, (std::vector<std::string>{"favorites", "index"}));

    auto short_form = json::from_json_slice<Report>(R"(["started", 0])");
    ASSERT_TRUE(short_form.has_value()); // the trailing field has a default
    EXPECT_TRUE(short_form->done.empty());

    auto site = json::from_json_slice<Site>(R"(["g", "u"])");
    ASSERT_TRUE(site.has_value());
    EXPECT_EQ(*site, (Site{"g", "u"}));
}

TEST(JsonRecord, RefusesRecordsThatBreakTheRules) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case prefs_cases[] = {
        {"null", "invalid type: null, expected struct Prefs at line 1 column 1"},
        {"\n  \"x\"", "invalid type: string \"x\", expected struct Prefs at line 2 column 3"},
        {R"({"theme": "dark", "theme": "light"})", "duplicate field `theme` at line 1 column 19"},
        {R"({"theme": "Dark"})", "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 11"},
        {R"({"theme": 1})", "invalid type: integer `1`, expected enum Theme at line 1 column 11"},
        {R"({"theme": {"dark": 1}})", "invalid type: integer `1`, expected unit variant at line 1 column 20"},
        {R"({"sites": [{"prefix": "g"}]})", "missing field `url` at line 1 column 12"},
        {R"({"sites": {}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {R"({"enabled": "yes"})", "invalid type: string \"yes\", expected a boolean at line 1 column 13"},
        {R"({"version": 7.0})", "invalid type: floating point `7.0`, expected u32 at line 1 column 13"},
        {R"({"version": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {R"({"version": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 13"},
        {R"({"width": "wide"})", "invalid type: string \"wide\", expected f32 at line 1 column 11"},
        {R"({"widths": {"name": 1, "tags": 2}})", "unknown variant `tags`, expected one of `name`, `modified`, `size` at line 1 column 24"},
        {R"({"version": 1} x)", "trailing characters at line 1 column 16"},
        {"", "EOF while parsing a value at line 1 column 0"},
    };
    for (const auto& c : prefs_cases) EXPECT_EQ(error_of<Prefs>(c.text), c.error) << c.text;

    const Case report_cases[] = {
        {R"({"count": 1})", "missing field `stage` at line 1 column 1"},
        {R"({})", "missing field `stage` at line 1 column 1"}, // the first missing field in declared order
        {R"(["a"])", "invalid length 1, expected struct Report with 3 elements at line 1 column 1"},
        {R"(["a", 1, [], 4])", "invalid length 4, expected fewer elements in array at line 1 column 1"},
        {R"({"stage": "a", "count": 18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 25"},
    };
    for (const auto& c : report_cases) EXPECT_EQ(error_of<Report>(c.text), c.error) << c.text;

    EXPECT_EQ(error_of<Site>(R"(["g"])"), "invalid length 1, expected struct Site with 2 elements at line 1 column 1");
}

TEST(JsonRecord, ReadingAParsedValueGivesErrorsWithoutPosition) {
    auto value = json::parse_json_value("{\n \"stage\": 5}");
    ASSERT_TRUE(value.has_value());
    auto report = json::from_json_value<Report>(*value);
    ASSERT_FALSE(report.has_value());
    EXPECT_EQ(report.error().text(), "invalid type: integer `5`, expected a string");
}

TEST(JsonRecord, EnumerationsReadFromTheirNameOrAUnitObject) {
    EXPECT_EQ(json::from_json_slice<Theme>(R"("light")").value(), Theme::light);
    EXPECT_EQ(json::from_json_slice<Theme>(R"({"dark": null})").value(), Theme::dark);
    EXPECT_EQ(error_of<std::vector<Theme>>(R"(["system", "SYSTEM"])"),
              "unknown variant `SYSTEM`, expected one of `system`, `light`, `dark` at line 1 column 12");
}

TEST(JsonRecord, MapsLetTheLaterEntryWinWhileRecordsRefuseRepeats) {
    auto index = json::from_json_slice<TagIndex>(R"({"files": {
        "/a": {"path": "/a", "tags": ["old"]},
        "/b": ["/b", []],
        "/a": {"path": "/A", "tags": ["new"]}}})");
    ASSERT_TRUE(index.has_value()) << index.error().text();
    ASSERT_EQ(index->files.size(), 2u);
    EXPECT_EQ(index->files["/a"].path, "/A");
    EXPECT_EQ(index->files["/a"].tags, std::vector<std::string>{"new"});

    EXPECT_EQ(error_of<TagIndex>(R"({"files": [], "files": {}})"), "invalid type: sequence, expected a map at line 1 column 11");
    EXPECT_EQ(error_of<TagIndex>(R"({"files": {}, "files": {}})"), "duplicate field `files` at line 1 column 15");
}

TEST(JsonRecord, NumbersFollowTheirWidth) {
    EXPECT_EQ(json::from_json_slice<std::uint64_t>("18446744073709551615").value(), 18446744073709551615u);
    EXPECT_EQ(json::from_json_slice<std::int32_t>("-2147483648").value(), -2147483648);
    EXPECT_EQ(error_of<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32 at line 1 column 1");
    EXPECT_EQ(error_of<std::uint8_t>("256"), "invalid value: integer `256`, expected u8 at line 1 column 1");
    EXPECT_EQ(json::from_json_slice<double>("5").value(), 5.0); // any number for a float
    EXPECT_EQ(json::from_json_slice<float>("0.1").value(), 0.1f);
    EXPECT_EQ(error_of<double>("null"), "invalid type: null, expected f64 at line 1 column 1");
}

TEST(JsonRecord, WritesEveryMemberInDeclaredOrder) {
    Prefs prefs;
    prefs.widths = {{Column::size, 90.5}, {Column::name, 280}};
    EXPECT_EQ(json::to_json_pretty(prefs).value(), R"({
  "version": 0,
  "enabled": true,
  "notify": null,
  "theme": "system",
  "sites": [
    {
      "prefix": "g",
      "url": "https://example.org/?q={query}"
    }
  ],
  "width": 224.0,
  "widths": {
    "name": 280.0,
    "size": 90.5
  }
})");

    prefs.shortcut = "control+k";
    prefs.sites.clear();
    prefs.widths.clear();
    EXPECT_EQ(json::to_json_compact(prefs).value(),
              R"({"version":0,"shortcut":"control+k","enabled":true,"notify":null,"theme":"system",)"
              R"("sites":[],"width":224.0,"widths":{}})");

    prefs.width = 0.1f;
    prefs.theme = Theme::light;
    prefs.notify = true;
    EXPECT_EQ(json::from_json_slice<Prefs>(json::to_json_pretty(prefs).value()).value(), prefs);
}

TEST(JsonRecord, PathsMustBeUtf8ToBeWritten) {
    TagIndex index;
    index.files["k"] = Tagged{.path = "/bad/\xff", .tags = {}};
    auto text = json::to_json_pretty(index);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().text(), "path contains invalid UTF-8 characters");
    EXPECT_EQ(error_of<Tagged>(R"({"path": 1, "tags": []})"), "invalid type: integer `1`, expected path string at line 1 column 10");
}

enum class Season { spring, summer, autumn, winter };

inline auto json_form(json::Of<Season>) {
    return json::enumeration<Season>("enum Season", {{"spring", Season::spring},
                                                     {"summer", Season::summer},
                                                     {"autumn", Season::autumn},
                                                     {"winter", Season::winter}});
}

// A store still read on a thread that outlives main (a trash still recording
// where its items came from at exit) must find the type's form whole: the
// exit handler below runs after the form's destructor would have, lets the
// thread read and waits for it. Run in a fresh process of this binary, so
// that the handler is registered before the form first exists.
TEST(JsonFormAtExit, AThreadReadingAfterMainReturnedFindsTheFormWhole) {
    if (std::getenv("VORNA_TEST_JSON_FORM_EXIT") != nullptr) {
        static auto* go_on = new std::promise<void>;
        static auto* thread = new std::thread;
        std::atexit([] {
            go_on->set_value();
            thread->join();
        });
        EXPECT_EQ(json::from_json_slice<Season>(R"("summer")").value(), Season::summer);
        *thread = std::thread([released = go_on->get_future()] {
            released.wait();
            // Printed, since a failed expectation this late reaches no report.
            const auto read = json::from_json_slice<Season>(R"("winter")");
            std::printf("%s\n", read && *read == Season::winter ? "read winter" : "misread");
            std::fflush(stdout);
        });
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const auto child = vorna::testing::run_child(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=JsonFormAtExit.*"},
        {.extra_environment = {"VORNA_TEST_JSON_FORM_EXIT=1"}});
    EXPECT_EQ(child.exit_code, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("read winter"), std::string::npos) << child.out << child.err;
}

} // namespace
} // namespace vorna::core::json_record_test
