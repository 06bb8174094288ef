#pragma once
// What goes onto the clipboard and the primary selection.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelv {

enum class ImageFormat : uint8_t { png = 0, jpeg = 1, webp = 2, gif = 3, svg = 4, bmp = 5, tiff = 6, ico = 7, pnm = 8 };

struct ClipboardString {
    std::string text;
    std::optional<std::string> metadata;
    friend bool operator==(const ClipboardString&, const ClipboardString&) = default;
};

struct ClipboardImage {
    ImageFormat format = ImageFormat::png;
    std::vector<uint8_t> bytes;
    uint64_t id = 0;  // computed from the bytes (image_id)
    friend bool operator==(const ClipboardImage&, const ClipboardImage&) = default;
};

struct ExternalPaths {
    std::vector<std::filesystem::path> paths;
    friend bool operator==(const ExternalPaths&, const ExternalPaths&) = default;
};

using ClipboardEntry = std::variant<ClipboardString, ClipboardImage, ExternalPaths>;

struct ClipboardItem {
    std::vector<ClipboardEntry> entries;

    static ClipboardItem text(std::string t) { return {{ClipboardString{std::move(t), std::nullopt}}}; }
    // The text of the first text entry, if any.
    std::optional<std::string> text() const {
        for (const auto& e : entries)
            if (auto* s = std::get_if<ClipboardString>(&e)) return s->text;
        return std::nullopt;
    }
    friend bool operator==(const ClipboardItem&, const ClipboardItem&) = default;
};

// A stable 64-bit id of encoded image bytes (FNV-1a).
inline uint64_t image_id(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

}  // namespace kelv
