#include "core/text/catalog_gen_location.h"
#include "core/text/text_count.h"
#include "core/text/ui_text.h"
#include "base/utf8.h"

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vorna::core {
namespace {

using enum UiLanguage;

std::set<std::string> placeholder_names(std::string_view text) {
    std::set<std::string> names;
    for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
        const std::size_t close = text.find('}', open);
        if (close != std::string_view::npos) {
            names.emplace(text.substr(open + 1, close - open - 1));
        }
    }
    return names;
}

TEST(Catalog, EveryTextIsPresentValidAndHasTheKoreanPlaceholders) {
    const std::set<std::string> known = {
        "n",        "name",   "error",     "size",      "target", "total",   "reason", "names",  "place",
        "tag",      "path",   "done",      "mb",        "folder", "percent", "label",  "code",   "why",
        "warning",  "tool",   "time",      "version",   "build",  "layout",  "panes",  "tabs",   "restored",
        "remaining", "available", "copied", "message",  "held",   "partial", "class",  "access", "ext",
        "year",     "month",  "filter",    "read",      "current", "files",  "need",   "free",   "page",
        "snippet",  "tags",    "server",    "share",  "seconds", "output", "status", "detail", "program",
        "v",        "failed", "folders",   "kind",      "range",  "argument", "clipboard", "selection"};
    for (TextId id = 0; id < text_count; ++id) {
        const std::set<std::string> korean = placeholder_names(ui_text(Korean, id));
        for (const std::string& name : korean) {
            EXPECT_TRUE(known.contains(name)) << "id " << id << " uses {" << name << "}";
        }
        for (std::uint8_t language = 0; language < ui_language_count; ++language) {
            const std::string_view text = ui_text(UiLanguage{language}, id);
            EXPECT_FALSE(text.empty()) << "id " << id << " language " << int(language);
            EXPECT_EQ(base::utf8_lossy(text), text) << "id " << id << " language " << int(language);
            EXPECT_EQ(placeholder_names(text), korean) << "id " << id << " language " << int(language);
        }
    }
}

// A failure sheet puts "Could not open the terminal" over why: both must name
// the terminal with one word, and Spanish with one gender ("el terminal").
TEST(Catalog, EveryTextNamesTheTerminalAsTheOpenInTerminalItemDoes) {
    int naming = 0;
    for (TextId id = 0; id < text_count; ++id) {
        if (ui_text(Korean, id).find("터미널") == std::string_view::npos) continue;
        ++naming;
        const std::string_view japanese = ui_text(Japanese, id);
        EXPECT_NE(japanese.find("ターミナル"), std::string_view::npos) << "id " << id << ": " << japanese;
        EXPECT_EQ(japanese.find("端末"), std::string_view::npos) << "id " << id << ": " << japanese;
        const std::string spanish(ui_text(Spanish, id));
        for (const char* feminine : {"la terminal", "una terminal", "ninguna terminal", "terminal instalada"}) {
            EXPECT_EQ(spanish.find(feminine), std::string::npos) << "id " << id << ": " << spanish;
        }
    }
    EXPECT_GE(naming, 3) << "Open in Terminal, its failure and its reason";
}

// Japanese writes "folder" one way everywhere, as the sidebar and the menus do.
TEST(Catalog, EveryJapaneseTextNamesAFolderTheSameWay) {
    int naming = 0;
    for (TextId id = 0; id < text_count; ++id) {
        const std::string_view japanese = ui_text(Japanese, id);
        EXPECT_EQ(japanese.find("フォルダー"), std::string_view::npos) << "id " << id << ": " << japanese;
        if (ui_text(Korean, id).find("폴더") == std::string_view::npos) continue;
        ++naming;
        EXPECT_NE(japanese.find("フォルダ"), std::string_view::npos) << "id " << id << ": " << japanese;
    }
    EXPECT_GE(naming, 100);
}

TEST(Catalog, HoldsTheFixedTexts) {
    EXPECT_EQ(ui_text(Korean, 0), "열기");
    EXPECT_EQ(ui_text(English, 0), "Open");
    EXPECT_EQ(ui_text(Korean, 709), "읽을 수 없는 폴더 {n}개를 건너뛰었습니다.");
    EXPECT_EQ(ui_text(German, 709), "{n} Ordner, die nicht gelesen werden konnten, wurden übersprungen.");
    const std::string_view row_49[] = {"가로로 {n}개",      "{n} Side by Side", "横に{n}分割",
                                       "{n} en horizontal", "{n} côte à côte",  "{n} nebeneinander"};
    const std::string_view row_698[] = {"{folder} · 태그 {tags}",      "{folder} · Tags: {tags}",
                                        "{folder} · タグ: {tags}",     "{folder} · Etiquetas: {tags}",
                                        "{folder} · Tags : {tags}",    "{folder} · Tags: {tags}"};
    for (std::uint8_t language = 0; language < ui_language_count; ++language) {
        EXPECT_EQ(ui_text(UiLanguage{language}, 49), row_49[language]);
        EXPECT_EQ(ui_text(UiLanguage{language}, 698), row_698[language]);
    }
    // Ids are chosen by place: the same Korean word, different English ones.
    EXPECT_EQ(ui_text(Korean, 59), ui_text(Korean, 576));
    EXPECT_EQ(ui_text(English, 59), "Documents");
    EXPECT_EQ(ui_text(English, 576), "Document");
    EXPECT_EQ(ui_text(Korean, 423).substr(ui_text(Korean, 423).size() - 10), "\n{warning}");
}

std::string unescape(std::string_view cell) {
    std::string out;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            const char next = cell[++i];
            out.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
        } else {
            out.push_back(cell[i]);
        }
    }
    return out;
}

// The compiled tables hold the source table's texts byte for byte.
TEST(Catalog, MatchesTheSourceTable) {
    const char* source = std::getenv("VORNA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::filesystem::path(source) / "core/text/catalog.tsv", std::ios::binary);
    ASSERT_TRUE(in);
    std::string line;
    std::getline(in, line);
    std::size_t id = 0;
    while (std::getline(in, line) && id < text_count) {
        std::istringstream fields(line);
        std::string cell;
        std::getline(fields, cell, '\t');
        for (std::uint8_t language = 0; language < ui_language_count; ++language) {
            std::getline(fields, cell, '\t');
            ASSERT_EQ(ui_text(UiLanguage{language}, static_cast<TextId>(id)), unescape(cell))
                << "id " << id << " language " << int(language);
        }
        ++id;
    }
    EXPECT_EQ(id, text_count);
}

class CatalogGenerator : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::ChildResult generate(const std::string& table, std::size_t count) {
        std::ofstream(temp.path() / "table.tsv", std::ios::binary) << table;
        return vorna::testing::run_child({VORNA_CATALOG_GEN, (temp.path() / "table.tsv").string(), output().string(),
                                          std::to_string(count), names().string()});
    }
    // The build's form: as many ids as the table holds, and the count header.
    vorna::testing::ChildResult generate_with_count(const std::string& table) {
        std::ofstream(temp.path() / "table.tsv", std::ios::binary) << table;
        return vorna::testing::run_child({VORNA_CATALOG_GEN, (temp.path() / "table.tsv").string(), output().string(),
                                          "-", names().string(), count().string()});
    }
    std::filesystem::path output() const { return temp.path() / "catalog.cpp"; }
    std::filesystem::path names() const { return temp.path() / "text_ids.h"; }
    std::filesystem::path count() const { return temp.path() / "text_count.h"; }
};

constexpr std::string_view header = "id\tko\ten\tja\tes\tfr\tde\tname\n";

TEST_F(CatalogGenerator, WritesTheTablesOfAGoodTable) {
    const std::string table = std::string(header) +
                              "0\t열기\tOpen\t開く\tAbrir\tOuvrir\tÖffnen\n"
                              "1\t{n}개\\n\"{name}\"\t{name}: {n}\\t?\t{n}{name}\t{name}{n}\t{n} \\\\ {name}\t{name}{n}\n";
    const auto result = generate(table, 2);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string code = vorna::testing::read_file(output());
    EXPECT_NE(code.find("std::string_view(\"열기\", 6)"), std::string::npos) << code;
    EXPECT_NE(code.find("std::string_view(\"{n} \\134 {name}\", 12)"), std::string::npos) << code;
    EXPECT_NE(code.find("std::string_view(\"{n}개\\012\\042{name}\\042\", 15)"), std::string::npos) << code;
}

// Named rows become constants of the header; rows without a name (no column
// or an empty one) get none.
TEST_F(CatalogGenerator, WritesTheNamedIds) {
    const std::string table = std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tnew_folder\n"
                                                    "1\tko\ten\tja\tes\tfr\tde\n"
                                                    "2\tko\ten\tja\tes\tfr\tde\t\n"
                                                    "3\tko\ten\tja\tes\tfr\tde\tsize_class_2\n";
    const auto result = generate(table, 4);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string ids = vorna::testing::read_file(names());
    EXPECT_NE(ids.find("namespace vorna::core::text {"), std::string::npos) << ids;
    EXPECT_NE(ids.find("inline constexpr TextId new_folder = 0;\n"
                       "inline constexpr TextId size_class_2 = 3;\n"),
              std::string::npos)
        << ids;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), '='), 2) << ids;
}

// A text edit leaves the header untouched, so the sources that include it are
// not rebuilt; a new name rewrites it.
TEST_F(CatalogGenerator, RewritesTheNamedIdsOnlyWhenTheyChange) {
    ASSERT_EQ(generate(std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n", 1).exit_code, 0);
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(names(), old_time);
    ASSERT_EQ(generate(std::string(header) + "0\tko\tOpen…\tja\tes\tfr\tde\topen\n", 1).exit_code, 0);
    EXPECT_EQ(std::filesystem::last_write_time(names()), old_time);
    ASSERT_EQ(generate(std::string(header) + "0\tko\tOpen…\tja\tes\tfr\tde\topen_file\n", 1).exit_code, 0);
    EXPECT_NE(std::filesystem::last_write_time(names()), old_time);
    EXPECT_NE(vorna::testing::read_file(names()).find("open_file = 0;"), std::string::npos);
}

TEST_F(CatalogGenerator, RefusesBrokenTablesAndLeavesNoOutput) {
    const std::string good_row = "0\tko\ten\tja\tes\tfr\tde\n";
    const struct {
        const char* what;
        std::string table;
        std::size_t count;
        std::string_view message;
    } cases[] = {
        {"empty cell", std::string(header) + "0\tko\ten\t\tes\tfr\tde\n", 1, "id 0 (ja): no text"},
        {"placeholder missing in a language", std::string(header) + "0\t{n}개\t{n} items\t{n}\tes\t{n}\t{n}\n", 1,
         "id 0 (es): placeholders {} differ from ko {n}"},
        {"placeholder renamed", std::string(header) + "0\t{n}\t{count}\t{n}\t{n}\t{n}\t{n}\n", 1,
         "id 0 (en): placeholders {count} differ from ko {n}"},
        {"too few ids", std::string(header) + good_row, 2, "expected 2 ids, found 1"},
        {"ids out of order", std::string(header) + "1\tko\ten\tja\tes\tfr\tde\n", 1, "expected id 0"},
        {"missing column", std::string(header) + "0\tko\ten\tja\tes\tfr\n", 1, "expected 7 tab-separated fields"},
        {"bad escape", std::string(header) + "0\tko\\x\ten\tja\tes\tfr\tde\n", 1, "id 0 (ko): a backslash"},
        {"invalid UTF-8", std::string(header) + "0\tko\ten\tja\tes\tfr\td\xC3\n", 1, "id 0 (de): not valid UTF-8"},
        {"wrong header", "id\tko\ten\n" + good_row, 1, "the header must be"},
        {"empty file", "", 0, "the table is empty"},
        {"name given twice",
         std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tclose\n1\tko\ten\tja\tes\tfr\tde\tclose\n", 2,
         "id 1: the name \"close\" is already the name of id 0"},
        {"name not lower_snake_case", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tNewFolder\n", 1,
         "id 0: the name \"NewFolder\" is not a lower_snake_case C++ name"},
        {"name with a dash", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tnew-folder\n", 1,
         "is not a lower_snake_case C++ name"},
        {"name is a keyword", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tdelete\n", 1,
         "is not a lower_snake_case C++ name"},
        {"too many columns", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\tname\textra\n", 1,
         "expected 7 tab-separated fields"},
    };
    for (const auto& c : cases) {
        std::ofstream(output()) << "stale";
        std::ofstream(names()) << "stale";
        const auto result = generate(c.table, c.count);
        EXPECT_EQ(result.exit_code, 1) << c.what;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.what << ": " << result.err;
        EXPECT_FALSE(std::filesystem::exists(output())) << c.what;
        EXPECT_FALSE(std::filesystem::exists(names())) << c.what;
    }
}

// The table alone says how many texts there are: the count header follows
// it, and is rewritten only when the number of rows changes.
TEST_F(CatalogGenerator, WritesTheCountOfTheTable) {
    const std::string two_rows = std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                       "1\tko\ten\tja\tes\tfr\tde\n";
    ASSERT_EQ(generate_with_count(two_rows).exit_code, 0);
    EXPECT_NE(vorna::testing::read_file(count()).find("inline constexpr std::size_t text_count = 2;\n"),
              std::string::npos)
        << vorna::testing::read_file(count());
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(count(), old_time);
    ASSERT_EQ(generate_with_count(std::string(header) + "0\tko\tOpen…\tja\tes\tfr\tde\topen\n"
                                                        "1\tko\ten\tja\tes\tfr\tde\n")
                  .exit_code,
              0);
    EXPECT_EQ(std::filesystem::last_write_time(count()), old_time) << "a text edit keeps the count";
    ASSERT_EQ(generate_with_count(two_rows + "2\tko\ten\tja\tes\tfr\tde\tclose\n").exit_code, 0);
    EXPECT_NE(vorna::testing::read_file(count()).find("text_count = 3;"), std::string::npos);

    // A refused table leaves no count behind.
    const auto refused = generate_with_count(two_rows + "3\tko\ten\tja\tes\tfr\tde\n");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("expected id 2, found \"3\""), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(count()));
    EXPECT_FALSE(std::filesystem::exists(names()));
}

// A row appended with a new name adds its constant to the header but leaves
// the header's time, so the build recompiles only the sources that name it;
// every other change of a name or an id dates the header anew.
TEST_F(CatalogGenerator, AnAddedNameLeavesTheNamedIdsTime) {
    const std::string base = std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                   "1\tko\ten\tja\tes\tfr\tde\n"
                                                   "2\tko\ten\tja\tes\tfr\tde\tclose\n";
    const struct {
        const char* what;
        std::string table;
        bool keeps_time;
        std::string_view holds;
    } cases[] = {
        {"a named row appended", base + "3\tko\ten\tja\tes\tfr\tde\tscratch\n", true,
         "inline constexpr TextId close = 2;\ninline constexpr TextId scratch = 3;\n"},
        {"two named rows appended, as two merged branches add them",
         base + "3\tko\ten\tja\tes\tfr\tde\tfirst\n4\tko\ten\tja\tes\tfr\tde\tsecond\n", true,
         "inline constexpr TextId first = 3;\ninline constexpr TextId second = 4;\n"},
        {"a name given to an unnamed row", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                                 "1\tko\ten\tja\tes\tfr\tde\tsave\n"
                                                                 "2\tko\ten\tja\tes\tfr\tde\tclose\n",
         true, "inline constexpr TextId save = 1;\n"},
        {"a named row inserted, later ids renumbered",
         std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                               "1\tko\ten\tja\tes\tfr\tde\tscratch\n"
                               "2\tko\ten\tja\tes\tfr\tde\n"
                               "3\tko\ten\tja\tes\tfr\tde\tclose\n",
         false, "inline constexpr TextId close = 3;\n"},
        {"a name renamed", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen_file\n"
                                                 "1\tko\ten\tja\tes\tfr\tde\n"
                                                 "2\tko\ten\tja\tes\tfr\tde\tclose\n",
         false, "inline constexpr TextId open_file = 0;\n"},
        {"the last row dropped", std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                       "1\tko\ten\tja\tes\tfr\tde\n",
         false, "inline constexpr TextId open = 0;\n\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(generate_with_count(base).exit_code, 0) << c.what;
        const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(names(), old_time);
        const auto result = generate_with_count(c.table);
        ASSERT_EQ(result.exit_code, 0) << c.what << ": " << result.err;
        const std::string ids = vorna::testing::read_file(names());
        EXPECT_NE(ids.find(c.holds), std::string::npos) << c.what << ": " << ids;
        EXPECT_EQ(std::filesystem::last_write_time(names()) == old_time, c.keeps_time) << c.what;
    }
}

// A row put in anywhere but at the end must renumber every later id, or the
// table is refused: no text takes another's id unnoticed. The build's "-"
// takes any number of rows.
TEST_F(CatalogGenerator, RefusesARowInsertedWithoutRenumbering) {
    const std::string inserted = std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                       "1\tko\ten\tja\tes\tfr\tde\tscratch\n"
                                                       "1\tko\ten\tja\tes\tfr\tde\tclose\n";
    const auto result = generate_with_count(inserted);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("table.tsv:4: expected id 2, found \"1\""), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(output()));

    const std::string appended_twice = std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n"
                                                             "1\tko\ten\tja\tes\tfr\tde\tfirst\n"
                                                             "1\tko\ten\tja\tes\tfr\tde\tsecond\n";
    EXPECT_NE(generate_with_count(appended_twice).err.find("expected id 2, found \"1\""), std::string::npos)
        << "two branches' rows merged with one id";
    EXPECT_EQ(generate_with_count(std::string(header) + "0\tko\ten\tja\tes\tfr\tde\topen\n").exit_code, 0);
}

} // namespace
} // namespace vorna::core
