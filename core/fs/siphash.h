// SipHash-1-3: a fast keyed hash of short messages, for names that must not
// be guessed and for change stamps that must agree across runs (zero keys).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorna::core {

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const unsigned char* data, std::size_t size);

} // namespace vorna::core
