// Documents of the kinds the content index reads, written from scratch for
// benchmarks: prose of common words, ZIP packages as office programs write
// them, and PDFs drawn through Cairo.
#pragma once

#include <cairo-pdf.h>
#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vorna::bench {

inline std::string prose(std::mt19937& rng, std::size_t bytes) {
    static const std::vector<std::string> words = {"report",  "quarterly", "budget",   "meeting",  "notes",
                                                   "project", "invoice",   "contract", "schedule", "analysis"};
    std::string text;
    while (text.size() < bytes)
        text += words[rng() % words.size()] + " ";
    return text;
}

// Prose of common English and Korean words and a long tail of rarer made-up
// words, so that queries range from a word in every document to one in a few.
inline std::string mixed_prose(std::mt19937& rng, std::size_t bytes) {
    static const std::vector<std::string> common = {"report",  "quarterly", "budget",   "meeting",  "notes",
                                                    "project", "invoice",   "contract", "schedule", "analysis"};
    static const std::vector<std::string> korean = {"예산", "회의록", "보고서", "계약", "일정", "분석", "프로젝트", "송장"};
    static const std::vector<std::string> tail = [] {
        static const char* syllables[] = {"ba", "ko", "ri", "mu", "te", "sa", "ni", "lo", "ve", "du", "ka", "pe"};
        std::vector<std::string> words;
        for (const char* a : syllables)
            for (const char* b : syllables)
                for (const char* c : syllables) words.push_back(std::string(a) + b + c);
        return words;
    }();
    std::string text;
    while (text.size() < bytes) {
        const unsigned pick = rng() % 10;
        if (pick < 4) {
            text += common[rng() % common.size()];
        } else if (pick < 6) {
            text += korean[rng() % korean.size()];
        } else {
            // Lower ranks of the tail come up far more often than higher ones.
            const std::size_t rank = (rng() % tail.size()) * (rng() % tail.size()) / tail.size();
            text += tail[rank];
        }
        text += rng() % 12 == 0 ? ". " : " ";
    }
    return text;
}

// Words longer than ten characters, as licences and legal texts hold them:
// some start the way absent words do ("redistribute" beside the absent
// "redistribution", "merchantable" beside "merchantability"), so that a
// query for the absent word has thousands of texts that start to match.
inline std::string long_word_prose(std::mt19937& rng, std::size_t bytes) {
    static const std::vector<std::string> words = {
        "redistribute",   "redistributed", "redistributing", "merchantable", "implementation",
        "documentation",  "responsibility", "notwithstanding", "정보통신망이용촉진및정보보호등에관한법률",
        "개인정보보호위원회사무처", "the", "and", "of"};
    std::string text;
    while (text.size() < bytes)
        text += words[rng() % words.size()] + " ";
    return text;
}

inline void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP archive of deflated members, as office programs write them.
inline std::string zip_archive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out;
    std::string directory;
    for (const auto& [name, data] : members) {
        z_stream stream{};
        deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string packed(deflateBound(&stream, data.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = static_cast<uInt>(packed.size());
        deflate(&stream, Z_FINISH);
        packed.resize(stream.total_out);
        deflateEnd(&stream);
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        out += "PK\3\4";
        put(out, 20, 2), put(out, 0, 2), put(out, 8, 2), put(out, 0, 4), put(out, crc, 4);
        put(out, static_cast<std::uint32_t>(packed.size()), 4), put(out, static_cast<std::uint32_t>(data.size()), 4);
        put(out, static_cast<std::uint32_t>(name.size()), 2), put(out, 0, 2);
        out += name + packed;
        directory += "PK\1\2";
        put(directory, 20, 2), put(directory, 20, 2), put(directory, 0, 2), put(directory, 8, 2);
        put(directory, 0, 4), put(directory, crc, 4);
        put(directory, static_cast<std::uint32_t>(packed.size()), 4);
        put(directory, static_cast<std::uint32_t>(data.size()), 4);
        put(directory, static_cast<std::uint32_t>(name.size()), 2);
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4);
        put(directory, offset, 4);
        directory += name;
    }
    const auto directory_offset = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\5\6";
    put(out, 0, 4), put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(members.size()), 2);
    put(out, static_cast<std::uint32_t>(directory.size()), 4), put(out, directory_offset, 4), put(out, 0, 2);
    return out;
}

inline void write_pdf(const std::filesystem::path& path, const std::vector<std::string>& pages) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    for (const auto& page : pages) {
        for (std::size_t line = 0; line * 90 < page.size(); ++line) {
            cairo_move_to(cr, 30, 40 + 12.0 * static_cast<double>(line));
            cairo_show_text(cr, page.substr(line * 90, 90).c_str());
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

} // namespace vorna::bench
