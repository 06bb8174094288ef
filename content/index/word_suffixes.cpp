#include "content/index/word_suffixes.h"

#include <algorithm>

#include "base/utf8.h"
#include "content/index/bigrams.h"
#include "content/sqlite/statement.h"

namespace vorna::content {

namespace {

void append_chars(std::string& out, std::u32string_view chars) {
    for (const char32_t c : chars) base::append_utf8(out, c);
}

IndexResult<bool> has_suffix_row(Connection& connection, std::int64_t id) {
    auto row = optional_row(query_row<bool>(connection, "SELECT 1 FROM suffix_docsize WHERE id = ?1", {SqlValue(id)},
                                            [](const Statement&) -> IndexResult<bool> { return true; }));
    if (!row) return std::unexpected(row.error());
    return row->has_value();
}

}  // namespace

namespace {

// The tokens of the words of `text`, bigrams into `grams` and suffixes into
// `suffixes` where they are asked for. Each word's UTF-8 is made once and
// every token is a piece of it.
void append_index_tokens(std::string_view text, std::string* grams, std::string* suffixes) {
    std::string word;
    std::vector<std::size_t> starts;
    const auto token = [](std::string& out, std::string_view piece) {
        if (!out.empty()) out += ' ';
        out += piece;
    };
    for (const std::u32string& chars : split_index_words(text)) {
        word.clear();
        starts.clear();
        for (const char32_t c : chars) {
            starts.push_back(word.size());
            base::append_utf8(word, c);
        }
        starts.push_back(word.size());
        const std::size_t n = chars.size();
        const std::string_view bytes = word;
        if (n == 1) {
            if (grams != nullptr) token(*grams, bytes);
            if (suffixes != nullptr) token(*suffixes, bytes);
            continue;
        }
        for (std::size_t at = 0; at + 1 < n; ++at) {
            if (grams != nullptr) token(*grams, bytes.substr(starts[at], starts[at + 2] - starts[at]));
            if (suffixes != nullptr) {
                const std::size_t end = starts[std::min(n, at + suffix_token_chars)];
                token(*suffixes, bytes.substr(starts[at], end - starts[at]));
            }
        }
    }
}

}  // namespace

std::string suffixes_text(std::string_view text) {
    std::string out;
    append_index_tokens(text, nullptr, &out);
    return out;
}

IndexTokens index_tokens(std::string_view text) {
    IndexTokens tokens;
    append_index_tokens(text, &tokens.grams, &tokens.suffixes);
    return tokens;
}

std::optional<std::string> build_suffix_match_query(std::span<const std::string> terms) {
    if (terms.empty()) return std::nullopt;
    std::string query;
    for (const std::string& term : terms) {
        const std::vector<std::u32string> words = split_index_words(term);
        if (words.size() != 1) return std::nullopt;
        if (!query.empty()) query += " AND ";
        const std::u32string_view word = words.front();
        query += '"';
        if (word.size() <= suffix_token_chars) {
            append_chars(query, word);
            query += word.size() == 1 ? "\"" : "\" *";
            continue;
        }
        // A longer word is the phrase of its full-length tokens, one a
        // character: only where the whole word stands inside an index word
        // do they follow one another, where a prefix of its first
        // characters would also take every longer word that merely starts
        // the same way ("redistribute" for "redistribution").
        for (std::size_t at = 0; at + suffix_token_chars <= word.size(); ++at) {
            if (at > 0) query += ' ';
            append_chars(query, word.substr(at, suffix_token_chars));
        }
        query += '"';
    }
    return query;
}

IndexResult<void> write_suffix_row(Connection& connection, std::int64_t id, std::string suffixes) {
    return without_count(execute(connection, "INSERT INTO suffix(rowid, suffixes) VALUES (?1, ?2)",
                                 {SqlValue(id), SqlValue(std::move(suffixes))}));
}

IndexResult<void> delete_suffix_row(Connection& connection, std::int64_t id) {
    auto present = has_suffix_row(connection, id);
    if (!present) return std::unexpected(present.error());
    if (!*present) return {};
    auto text = optional_row(query_row<std::string>(connection, "SELECT text FROM body WHERE id = ?1", {SqlValue(id)},
                                                    [](const Statement& row) { return row.column_text(0); }));
    if (!text) return std::unexpected(text.error());
    // A row without its text cannot be told apart token by token; it is
    // only ever written together with its text.
    const std::string tokens = *text ? suffixes_text(**text) : std::string();
    return without_count(execute(connection, "INSERT INTO suffix(suffix, rowid, suffixes) VALUES ('delete', ?1, ?2)",
                                 {SqlValue(id), SqlValue(tokens)}));
}

IndexResult<bool> suffix_rows_complete(Connection& connection) {
    auto value = optional_row(query_row<std::string>(connection, "SELECT value FROM meta WHERE key = ?1",
                                                     {SqlValue(std::string(suffix_rows_key))},
                                                     [](const Statement& row) { return row.column_text(0); }));
    if (!value) return std::unexpected(value.error());
    return value->has_value();
}

IndexResult<bool> fill_suffix_rows(Connection& connection, std::int64_t& after, std::size_t batch) {
    struct Text {
        std::int64_t id;
        std::string text;
    };
    std::vector<Text> texts;
    auto read = for_each_row(connection,
                             "SELECT id, text FROM body WHERE id > ?1 AND NOT EXISTS "
                             "(SELECT 1 FROM suffix_docsize WHERE suffix_docsize.id = body.id) ORDER BY id LIMIT ?2",
                             std::vector<SqlValue>{SqlValue(after), SqlValue(static_cast<std::int64_t>(batch))},
                             [&](const Statement& row) -> IndexResult<void> {
                                 auto id = row.column_int(0);
                                 if (!id) return std::unexpected(id.error());
                                 auto text = row.column_text(1);
                                 if (!text) return std::unexpected(text.error());
                                 texts.push_back(Text{.id = *id, .text = std::move(*text)});
                                 return {};
                             });
    if (!read) return std::unexpected(read.error());
    for (const Text& text : texts) {
        if (auto written = write_suffix_row(connection, text.id, suffixes_text(text.text)); !written) {
            return std::unexpected(written.error());
        }
        after = text.id;
    }
    if (texts.size() == batch) return false;
    if (auto marked = execute(connection, "INSERT OR REPLACE INTO meta(key, value) VALUES (?1, '1')",
                              {SqlValue(std::string(suffix_rows_key))});
        !marked) {
        return std::unexpected(marked.error());
    }
    return true;
}

void mark_empty_index_suffixed(Connection& connection) {
    auto complete = suffix_rows_complete(connection);
    if (!complete || *complete) return;
    auto any = optional_row(query_row<bool>(connection, "SELECT 1 FROM body LIMIT 1", {},
                                            [](const Statement&) -> IndexResult<bool> { return true; }));
    if (!any || any->has_value()) return;
    (void)execute(connection, "INSERT OR IGNORE INTO meta(key, value) VALUES (?1, '1')",
                  {SqlValue(std::string(suffix_rows_key))});
}

}  // namespace vorna::content
