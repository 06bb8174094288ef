// Decoding the non-ASCII bytes that a document gives without naming their
// encoding: a byte order mark decides, and without one the bytes are EUC-KR
// as browsers decode it (the Unified Hangul Code superset).
#pragma once

#include <string>
#include <string_view>

namespace vorna::content {

// EUC-KR bytes as UTF-8; malformed or unmapped sequences become U+FFFD, and
// an ASCII byte after a lead byte that forms no character is kept.
void append_euc_kr(std::string_view bytes, std::string& out);

// Appends the decoded pending bytes to `out` and empties them: UTF-8 after
// EF BB BF, UTF-16LE after FF FE, UTF-16BE after FE FF (the mark dropped),
// EUC-KR otherwise.
void decode_pending_bytes(std::string& pending, std::string& out);

} // namespace vorna::content
