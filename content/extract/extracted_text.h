// Body text of a document for the content index: the reader is chosen by
// the file name, and its result is finished to at most 64,000 characters or
// nothing. Readers never report errors; a file they cannot read gives no text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "content/extract/index_kind.h"

namespace vorna::content {

inline constexpr std::size_t body_text_char_limit = 64'000;
inline constexpr std::size_t rtf_read_limit = 512'000;

// Reads plain text and markup (kinds 0 and 1) and returns finished text.
// The core's document reader is handed in by the indexer.
using TextDocumentReader =
    std::function<std::optional<std::string>(std::string_view path, base::UniqueFd fd, IndexKind kind)>;

// The first 64,000 characters of a reader's text, or nothing when they are
// empty or only white space. Nothing else is changed.
std::optional<std::string> finish_extracted_text(std::string text);

// The finished text of the document at `path`, read from `fd`, which the
// call owns and closes on every path. Pictures, sound, video and names of no
// kind give nothing; so does plain text or markup without `plain_reader`.
std::optional<std::string> extract_text(std::string_view path, base::UniqueFd fd,
                                        const TextDocumentReader& plain_reader = {});

} // namespace vorna::content
