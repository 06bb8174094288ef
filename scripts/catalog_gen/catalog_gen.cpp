// Build-time tool: reads the text catalog table (core/text/catalog.tsv) and
// writes the C++ source of the compiled catalog. It refuses the table, and so
// fails the build, when a row is malformed, an id lacks a text in a language,
// a text is not valid UTF-8 or too long, the placeholders of an id differ
// between languages, or a name is malformed or given twice.
//
//   catalog_gen TABLE OUTPUT COUNT [NAMES [COUNT_HEADER]]
//
// Table: a header line "id\tko\ten\tja\tes\tfr\tde\tname", then one line per
// id in id order, from 0 up without a gap, so a row inserted or dropped
// anywhere but at the end fails until every later id is renumbered. COUNT is
// the number of ids the table must hold, or "-" for as many as it holds (the
// build's form: the table alone says how many texts there are). Inside a
// text "\n" stands for a line break, "\t" for a tab and "\\" for a
// backslash. The name column is empty or left out for rows no code refers
// to; a named row becomes a constant of the generated header NAMES
// (core/text/text_ids.h), which code uses instead of the number. The header
// COUNT_HEADER (core/text/text_count.h) holds the number of ids, text_count,
// for the few sources that walk or bound the whole catalog.
//
// A new row should rebuild only the sources that name it. So NAMES is
// rewritten only when its text changes, and when the change only adds names
// (every earlier name keeps its id) the rewritten file keeps its old
// modification time: an added constant changes nothing in a source that does
// not name it, and a source that does was edited to name it and is rebuilt
// for that. A name that is dropped, renamed or given another id dates the
// file anew, and every source that includes it is rebuilt.
//
// Counted texts: a row named "<name>_one" holds the form of the row named
// <name> for a count the language says with its singular ("1 item"); the
// count is the value of {n}, or of {placeholder} for a row named
// "<name>_one_<placeholder>". Both rows have the same placeholders. The
// generated table lists each such pair.

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view expected_header = "id\tko\ten\tja\tes\tfr\tde\tname";
constexpr std::string_view language_codes[] = {"ko", "en", "ja", "es", "fr", "de"};
constexpr std::size_t language_count = std::size(language_codes);
constexpr std::size_t max_text_bytes = 65535;

struct Row {
    std::size_t line = 0;
    std::string texts[language_count];
    std::string name;
};

class Problems {
public:
    explicit Problems(std::string table) : table_(std::move(table)) {}
    void add(std::size_t line, const std::string& message) {
        ++count_;
        if (count_ <= 100) {
            std::cerr << table_ << ':' << line << ": " << message << '\n';
        }
    }
    std::size_t count() const { return count_; }

private:
    std::string table_;
    std::size_t count_ = 0;
};

std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Undoes the table's escapes; false on a backslash that starts no escape.
bool unescape(std::string_view cell, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            out.push_back(cell[i]);
            continue;
        }
        if (i + 1 == cell.size()) {
            return false;
        }
        switch (cell[++i]) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        default: return false;
        }
    }
    return true;
}

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        std::size_t length = 0;
        unsigned min = 0;
        unsigned value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800, value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000, value = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
            value = (value << 6) | (byte(i + k) & 0x3F);
        }
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

// A name is lower_snake_case: ASCII letters and digits in words joined by
// single underscores, starting with a letter, and no C++ keyword.
bool valid_name(std::string_view name) {
    static const std::set<std::string_view> keywords = {
        "alignas",       "alignof",     "and",        "and_eq",   "asm",       "auto",
        "bitand",        "bitor",       "bool",       "break",    "case",      "catch",
        "char",          "class",       "compl",      "concept",  "const",     "consteval",
        "constexpr",     "constinit",   "const_cast", "continue", "co_await",  "co_return",
        "co_yield",      "decltype",    "default",    "delete",   "do",        "double",
        "dynamic_cast",  "else",        "enum",       "explicit", "export",    "extern",
        "false",         "float",       "for",        "friend",   "goto",      "if",
        "inline",        "int",         "long",       "mutable",  "namespace", "new",
        "noexcept",      "not",         "not_eq",     "nullptr",  "operator",  "or",
        "or_eq",         "private",     "protected",  "public",   "register",  "reinterpret_cast",
        "requires",      "return",      "short",      "signed",   "sizeof",    "static",
        "static_assert", "static_cast", "struct",     "switch",   "template",  "this",
        "thread_local",  "throw",       "true",       "try",      "typedef",   "typeid",
        "typename",      "union",       "unsigned",   "using",    "virtual",   "void",
        "volatile",      "wchar_t",     "while",      "xor",      "xor_eq",    "linux",
        "unix"};
    if (name.empty() || name.front() < 'a' || name.front() > 'z' || name.back() == '_') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!word && !(c == '_' && name[i - 1] != '_')) return false;
    }
    return !keywords.contains(name);
}

// The placeholder names of a text: "{" lower-case ASCII letters "}".
std::set<std::string> placeholder_names(std::string_view text) {
    std::set<std::string> names;
    std::size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string_view::npos) {
        std::size_t end = pos + 1;
        while (end < text.size() && text[end] >= 'a' && text[end] <= 'z') {
            ++end;
        }
        if (end > pos + 1 && end < text.size() && text[end] == '}') {
            names.emplace(text.substr(pos + 1, end - pos - 1));
        }
        pos += 1;
    }
    return names;
}

std::string joined(const std::set<std::string>& names) {
    std::string out = "{";
    for (const std::string& name : names) {
        out += out.size() > 1 ? ", " : "";
        out += name;
    }
    return out + "}";
}

// The number of ids a table must hold; any_count takes what it holds.
constexpr std::size_t any_count = static_cast<std::size_t>(-1);

std::vector<Row> read_table(std::istream& in, std::size_t count, Problems& problems) {
    std::vector<Row> rows;
    std::map<std::string, std::size_t, std::less<>> named_ids;
    std::string line;
    std::size_t line_number = 0;
    std::string text;
    while (std::getline(in, line)) {
        ++line_number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line_number == 1) {
            if (line != expected_header) {
                problems.add(line_number, "the header must be \"id\\tko\\ten\\tja\\tes\\tfr\\tde\\tname\"");
            }
            continue;
        }
        const std::vector<std::string_view> fields = split_tabs(line);
        const std::size_t id = rows.size();
        if (fields.size() != language_count + 1 && fields.size() != language_count + 2) {
            problems.add(line_number,
                         "expected 7 tab-separated fields (8 with a name), found " + std::to_string(fields.size()));
            rows.push_back({.line = line_number});
            continue;
        }
        if (fields[0] != std::to_string(id)) {
            problems.add(line_number, "expected id " + std::to_string(id) + ", found \"" + std::string(fields[0]) + "\"");
        }
        Row row{.line = line_number};
        if (fields.size() == language_count + 2 && !fields.back().empty()) {
            row.name = fields.back();
            if (!valid_name(row.name)) {
                problems.add(line_number, "id " + std::to_string(id) + ": the name \"" + row.name +
                                              "\" is not a lower_snake_case C++ name");
            } else if (const auto [earlier, added] = named_ids.try_emplace(row.name, id); !added) {
                problems.add(line_number, "id " + std::to_string(id) + ": the name \"" + row.name +
                                              "\" is already the name of id " + std::to_string(earlier->second));
            }
        }
        for (std::size_t lang = 0; lang < language_count; ++lang) {
            const std::string where = "id " + std::to_string(id) + " (" + std::string(language_codes[lang]) + "): ";
            if (!unescape(fields[lang + 1], text)) {
                problems.add(line_number, where + "a backslash must start \\n, \\t or \\\\");
            } else if (text.empty()) {
                problems.add(line_number, where + "no text");
            } else if (!valid_utf8(text)) {
                problems.add(line_number, where + "not valid UTF-8");
            } else if (text.size() > max_text_bytes) {
                problems.add(line_number, where + "longer than 65535 bytes");
            }
            row.texts[lang] = text;
        }
        const std::set<std::string> korean = placeholder_names(row.texts[0]);
        for (std::size_t lang = 1; lang < language_count; ++lang) {
            const std::set<std::string> names = placeholder_names(row.texts[lang]);
            if (!row.texts[0].empty() && !row.texts[lang].empty() && names != korean) {
                problems.add(line_number, "id " + std::to_string(id) + " (" + std::string(language_codes[lang]) +
                                              "): placeholders " + joined(names) + " differ from ko " +
                                              joined(korean));
            }
        }
        rows.push_back(std::move(row));
    }
    if (line_number == 0) {
        problems.add(1, "the table is empty");
    }
    if (count != any_count && rows.size() != count) {
        problems.add(line_number, "expected " + std::to_string(count) + " ids, found " + std::to_string(rows.size()));
    }
    return rows;
}

// A counted row, its one form and the placeholder that holds the count.
struct OneForm {
    std::size_t counted = 0;
    std::size_t one = 0;
    std::string count_name;
};

// The pairs of counted rows and their one forms, in the counted rows' order.
std::vector<OneForm> one_forms(const std::vector<Row>& rows, Problems& problems) {
    std::map<std::string, std::size_t, std::less<>> named;
    for (std::size_t id = 0; id < rows.size(); ++id) {
        if (!rows[id].name.empty()) named.emplace(rows[id].name, id);
    }
    std::vector<OneForm> forms;
    for (std::size_t id = 0; id < rows.size(); ++id) {
        const std::string& name = rows[id].name;
        const std::size_t marker = name.rfind("_one");
        if (marker == std::string::npos || marker == 0) continue;
        const std::string rest = name.substr(marker + 4);
        if (!rest.empty() && rest.front() != '_') continue;
        const std::string base = name.substr(0, marker);
        const auto counted = named.find(base);
        // Names such as "delete_one_permanently" are texts of their own.
        if (counted == named.end()) continue;
        OneForm form{.counted = counted->second, .one = id, .count_name = rest.empty() ? "n" : rest.substr(1)};
        const std::set<std::string> placeholders = placeholder_names(rows[form.counted].texts[0]);
        const std::string where = "id " + std::to_string(id) + ": ";
        if (!placeholders.contains(form.count_name)) {
            problems.add(rows[id].line, where + "the counted row \"" + base + "\" has no {" + form.count_name + "}");
        } else if (placeholder_names(rows[id].texts[0]) != placeholders) {
            problems.add(rows[id].line, where + "the placeholders differ from those of \"" + base + "\"");
        }
        forms.push_back(std::move(form));
    }
    std::ranges::sort(forms, {}, &OneForm::counted);
    for (std::size_t i = 1; i < forms.size(); ++i) {
        if (forms[i].counted == forms[i - 1].counted) {
            problems.add(rows[forms[i].one].line, "id " + std::to_string(forms[i].one) + ": a second one form of id " +
                                                      std::to_string(forms[i].counted));
        }
    }
    return forms;
}

// A C++ string literal of the bytes; valid UTF-8 passes through, control
// characters, quotes and backslashes become octal escapes.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '"' || c == '\\' || c == '?') {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

std::string generate(const std::vector<Row>& rows, const std::vector<OneForm>& forms) {
    std::ostringstream out;
    out << "// Generated by catalog_gen from core/text/catalog.tsv. Do not edit.\n"
           "#include \"core/text/catalog_texts.h\"\n\n"
           "namespace vorna::core::detail {\n\n"
           "const std::string_view catalog_texts[ui_language_count][text_count] = {\n";
    for (std::size_t lang = 0; lang < language_count; ++lang) {
        out << "    { // " << language_codes[lang] << '\n';
        for (std::size_t id = 0; id < rows.size(); ++id) {
            const std::string& text = rows[id].texts[lang];
            out << "        std::string_view(" << literal(text) << ", " << text.size() << "), // " << id << '\n';
        }
        out << "    },\n";
    }
    out << "};\n\n";
    // A last entry past every id, so that the table is never empty.
    out << "const CatalogOneForm catalog_one_forms[] = {\n";
    for (const OneForm& form : forms) {
        out << "    {" << form.counted << ", " << form.one << ", " << literal(form.count_name) << "},\n";
    }
    out << "    {text_count, text_count, \"\"},\n};\n\n";
    out << "const std::size_t catalog_one_form_count = " << forms.size() << ";\n\n";
    out << "} // namespace vorna::core::detail\n";
    return out.str();
}

std::string generate_names(const std::vector<Row>& rows) {
    std::ostringstream out;
    out << "// Generated by catalog_gen from the name column of core/text/catalog.tsv. Do not edit.\n"
           "// The catalog texts that code refers to, by name: core::ui_text(language, text::new_folder).\n"
           "#pragma once\n\n"
           "#include \"core/text/ui_language.h\"\n\n"
           "namespace vorna::core::text {\n\n";
    for (std::size_t id = 0; id < rows.size(); ++id) {
        if (!rows[id].name.empty()) {
            out << "inline constexpr TextId " << rows[id].name << " = " << id << ";\n";
        }
    }
    out << "\n} // namespace vorna::core::text\n";
    return out.str();
}

std::string generate_count(std::size_t count) {
    std::ostringstream out;
    out << "// Generated by catalog_gen from core/text/catalog.tsv. Do not edit.\n"
           "// The number of catalog texts; it changes with every row, so only the sources\n"
           "// that walk or bound the whole catalog include it.\n"
           "#pragma once\n\n"
           "#include <cstddef>\n\n"
           "namespace vorna::core {\n\n"
           "// Ids from text_count upward are never texts (menus use them for separators\n"
           "// and their own entries).\n"
           "inline constexpr std::size_t text_count = "
        << count << ";\n\n} // namespace vorna::core\n";
    return out.str();
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string_view> lines_of(std::string_view text) {
    std::set<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Whether `after` only adds lines to `before`: each name is one line
// "inline constexpr TextId <name> = <id>;", so every earlier name keeps its id.
bool only_adds_lines(std::string_view before, std::string_view after) {
    const std::set<std::string_view> kept = lines_of(after);
    return std::ranges::includes(kept, lines_of(before));
}

// How a file that exists already is written.
enum class Rewrite {
    always,             // whatever it holds
    if_changed,         // not at all when it holds the content already
    keep_time_if_added, // as if_changed, and keeping its time when the content only adds lines
};

// Writes through a temporary file and a rename, so a reader never sees half
// a file. Unless always, an equal file stays untouched: a text edit in the
// catalog leaves the names, and so every source that includes them, as they
// were, and the build recompiles nothing for them.
bool write_file(const std::string& path, const std::string& content, Rewrite rewrite) {
    std::error_code error;
    const auto old_time = std::filesystem::last_write_time(path, error);
    const bool existed = !error;
    const std::string old_content = existed ? file_text(path) : std::string();
    if (existed && rewrite != Rewrite::always && old_content == content) {
        return true;
    }
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out.flush()) {
            std::cerr << temporary << ": cannot be written\n";
            return false;
        }
    }
    if (existed && rewrite == Rewrite::keep_time_if_added && only_adds_lines(old_content, content)) {
        std::filesystem::last_write_time(temporary, old_time, error);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cerr << path << ": cannot be written\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::cerr << "usage: catalog_gen TABLE OUTPUT COUNT [NAMES [COUNT_HEADER]]\n";
        return 2;
    }
    const std::string table = argv[1];
    const std::string output = argv[2];
    const std::string names_output = argc >= 5 ? argv[4] : "";
    const std::string count_output = argc == 6 ? argv[5] : "";
    std::size_t count = any_count;
    if (std::string_view(argv[3]) != "-") {
        try {
            count = std::stoul(argv[3]);
        } catch (...) {
            std::cerr << "catalog_gen: COUNT must be a number or \"-\"\n";
            return 2;
        }
    }
    // Never leave an older catalog behind when this table is refused.
    std::remove(output.c_str());

    std::ifstream in(table, std::ios::binary);
    if (!in) {
        std::cerr << table << ": cannot be read\n";
        return 1;
    }
    Problems problems(table);
    const std::vector<Row> rows = read_table(in, count, problems);
    const std::vector<OneForm> forms = one_forms(rows, problems);
    if (problems.count() > 0) {
        for (const std::string& generated : {names_output, count_output}) {
            if (!generated.empty()) {
                std::remove(generated.c_str());
            }
        }
        std::cerr << table << ": " << problems.count() << " problem(s); the text catalog was not generated\n";
        return 1;
    }
    if (!names_output.empty() && !write_file(names_output, generate_names(rows), Rewrite::keep_time_if_added)) {
        return 1;
    }
    if (!count_output.empty() && !write_file(count_output, generate_count(rows.size()), Rewrite::if_changed)) {
        return 1;
    }
    return write_file(output, generate(rows, forms), Rewrite::always) ? 0 : 1;
}
