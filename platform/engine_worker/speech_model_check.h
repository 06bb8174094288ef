// The recognizer's file as the speech library reads its start. The library
// ends its process on some malformed headers (an assertion) instead of
// failing the load, so the program reads the header first and refuses such
// a file before any worker is started on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vorna::platform {

// Whether `head`, the first bytes of a file of `file_size` bytes, is a
// header the library takes: the ggml magic; eleven sizes, each positive and
// within bounds, the text width equal to the audio width and each width a
// multiple of its heads; mel filters of the model's band count that fit in
// the file; and a vocabulary whose words lie within `head`.
bool speech_model_header_sound(std::string_view head, std::uint64_t file_size);

// The same for the file at the path (its first 8 MiB); false when it cannot
// be read.
bool speech_model_file_sound(const std::filesystem::path& path);

} // namespace vorna::platform
