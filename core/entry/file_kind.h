#pragma once
// Kinds of items judged from the name's extension alone, never from content.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna::core {

// The extension of a name: the text after the last dot, when that dot is
// neither the first nor the last character (".bashrc" and "file." have none).
std::string_view name_extension(std::string_view name);

// Whether any of the "|"-separated kind words (app, folder, document, pdf,
// image, video, audio, archive, or a plain extension) describes the item.
bool kind_matches(std::string_view name, bool is_dir, std::string_view kinds);

// "video", "image", "audio", "document" or none.
std::optional<std::string_view> media_category(std::string_view extension);

enum class MediaKind : std::uint8_t { Audio = 0, Video = 1, None = 2 };
MediaKind media_kind_of(std::string_view path);

// What the thumbnail workers can make a picture of.
enum class PreviewKind : std::uint8_t { Picture = 0, Video = 1, Pdf = 2, HeifPicture = 3, None = 4 };
PreviewKind preview_kind_for_name(std::string_view name);

// Bytes of the name that renaming selects: all of a folder's name, a file's
// name up to its last dot unless that dot comes first.
std::size_t name_stem_len(std::string_view name, bool is_dir);

// 32 hexadecimal digits naming one thumbnail of one version of a file.
std::string thumbnail_cache_key(std::string_view path, std::uint64_t size, std::int64_t modified_ms,
                                std::uint32_t pixels);

// Bit number of a kind word in the kind selection: app 0, folder 1,
// document 2, pdf 3, image 4, video 5, audio 6, archive 7.
std::optional<std::uint8_t> kind_word_index(std::string_view word);

// The words of the set bits 0 to 7, in bit order, joined with "|"; none for
// an empty selection.
std::optional<std::string> kind_filter_names(std::uint16_t kinds);

}  // namespace vorna::core
