// File names as people keep them, for timing the listing and the sort
// against other programs: every name distinct, in Latin, Hangul and kana,
// with dates, numbers, spaces, brackets and punctuation, and the usual
// extensions. The same count always gives the same names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

namespace vorna::bench {

inline std::vector<std::string> realistic_names(std::size_t count) {
    static const char* const words[] = {
        "report", "Photo", "notes", "Backup", "draft", "Invoice", "meeting", "Résumé", "budget", "IMG",
        "scan", "Final", "sketch", "README", "holiday", "contract", "Übersicht", "café", "Project", "todo",
        "사진", "영수증", "회의록", "보고서", "여행", "계약서", "초안", "가족", "음악", "발표자료",
        "しゃしん", "メモ", "資料", "カタログ", "ノート", "旅行", "レポート", "おしらせ",
    };
    static const char* const joins[] = {" ", "_", "-", " - ", ".", " (", "_v", "", " #", ", "};
    static const char* const extensions[] = {".pdf", ".jpg", ".txt", ".png", ".zip", ".docx", ".md",
                                             ".mp4", ".JPG", ".tar.gz", ".hwp", "", ".xlsx", ".mp3"};
    constexpr std::size_t word_count = std::size(words);
    std::vector<std::string> names;
    names.reserve(count);
    std::unordered_set<std::string> seen;
    seen.reserve(count);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    while (names.size() < count) {
        const std::uint64_t r = next();
        const char* first = words[r % word_count];
        const char* second = words[(r >> 8) % word_count];
        const char* join = joins[(r >> 16) % std::size(joins)];
        const char* extension = extensions[(r >> 24) % std::size(extensions)];
        const unsigned number = static_cast<unsigned>((r >> 32) % 100000);
        std::string name;
        switch ((r >> 28) % 6) {
        case 0: name = fmt::format("{}{}{}{}", first, join, number, extension); break;
        case 1: name = fmt::format("{} {}{}{}", first, second, join, number % 1000) + extension; break;
        case 2:
            name = fmt::format("{}-{:02}-{:02} {}{}", 2000 + number % 26, 1 + number % 12, 1 + number % 28, first,
                               extension);
            break;
        case 3: name = fmt::format("{}{}{}", first, number, extension); break;
        case 4: name = fmt::format("{} ({}){}", first, number % 40, extension); break;
        default: name = fmt::format("{}_{}_{:05}{}", second, first, number, extension); break;
        }
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

} // namespace vorna::bench
