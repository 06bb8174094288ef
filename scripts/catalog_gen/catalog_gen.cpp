// Build-time tool: reads the text catalog table (core/text/catalog.tsv) and
// writes the C++ source of the compiled catalog. It refuses the table, and so
// fails the build, when a row is malformed, an id lacks a text in a language,
// a text is not valid UTF-8 or too long, or the placeholders of an id differ
// between languages.
//
//   catalog_gen TABLE OUTPUT COUNT
//
// Table: a header line "id\tko\ten\tja\tes\tfr\tde", then one line per id in
// id order (0 to COUNT-1). Inside a text "\n" stands for a line break, "\t"
// for a tab and "\\" for a backslash.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view expected_header = "id\tko\ten\tja\tes\tfr\tde";
constexpr std::string_view language_codes[] = {"ko", "en", "ja", "es", "fr", "de"};
constexpr std::size_t language_count = std::size(language_codes);
constexpr std::size_t max_text_bytes = 65535;

struct Row {
    std::size_t line = 0;
    std::string texts[language_count];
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

std::vector<Row> read_table(std::istream& in, std::size_t count, Problems& problems) {
    std::vector<Row> rows;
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
                problems.add(line_number, "the header must be \"id\\tko\\ten\\tja\\tes\\tfr\\tde\"");
            }
            continue;
        }
        const std::vector<std::string_view> fields = split_tabs(line);
        const std::size_t id = rows.size();
        if (fields.size() != language_count + 1) {
            problems.add(line_number, "expected 7 tab-separated fields, found " + std::to_string(fields.size()));
            rows.push_back({.line = line_number});
            continue;
        }
        if (fields[0] != std::to_string(id)) {
            problems.add(line_number, "expected id " + std::to_string(id) + ", found \"" + std::string(fields[0]) + "\"");
        }
        Row row{.line = line_number};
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
    if (rows.size() != count) {
        problems.add(line_number, "expected " + std::to_string(count) + " ids, found " + std::to_string(rows.size()));
    }
    return rows;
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

std::string generate(const std::vector<Row>& rows) {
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
    out << "};\n\n} // namespace vorna::core::detail\n";
    return out.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: catalog_gen TABLE OUTPUT COUNT\n";
        return 2;
    }
    const std::string table = argv[1];
    const std::string output = argv[2];
    std::size_t count = 0;
    try {
        count = std::stoul(argv[3]);
    } catch (...) {
        std::cerr << "catalog_gen: COUNT must be a number\n";
        return 2;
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
    if (problems.count() > 0) {
        std::cerr << table << ": " << problems.count() << " problem(s); the text catalog was not generated\n";
        return 1;
    }
    const std::string temporary = output + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << generate(rows);
        if (!out.flush()) {
            std::cerr << temporary << ": cannot be written\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cerr << output << ": cannot be written\n";
        return 1;
    }
    return 0;
}
