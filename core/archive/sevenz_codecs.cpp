#include "core/archive/sevenz_codecs.h"
#include "core/text/text_ids.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "base/utf8.h"
#include "core/archive/decoder_input.h"
#include "core/digest/crypto_library.h"
#include "core/digest/sha256.h"

namespace vorna::core {

namespace {

using Failure = SevenZipCodecFailure;

std::unexpected<Failure> codec_fail(Failure::Kind kind, TextId why) {
    return std::unexpected(Failure{.kind = kind, .error = text_error(ErrorKind::InvalidData, why)});
}

// A failure the kind alone tells, or one of the library's own.
std::unexpected<Failure> codec_fail(Failure::Kind kind, std::string_view text) {
    return std::unexpected(Failure{.kind = kind, .error = FsError::with_message(ErrorKind::InvalidData, text)});
}

// At most `size` bytes of a reader.
class SizedReader final : public ByteReader {
public:
    SizedReader(ByteReader& inner, std::uint64_t size) : inner_(inner), left_(size) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_));
        if (wanted == 0) return 0;
        auto n = inner_.read(into.first(wanted));
        if (!n) return n;
        if (*n == 0) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
        left_ -= *n;
        return n;
    }

private:
    ByteReader& inner_;
    std::uint64_t left_;
};

// A liblzma raw decoder that stops after the block's declared output: 7z
// LZMA data need not carry an end marker.
class RawLzmaReader final : public ByteReader {
public:
    RawLzmaReader(ByteReader& packed, std::uint64_t size) : input_(packed), left_(size) {}
    ~RawLzmaReader() override { lzma_end(&stream_); }
    RawLzmaReader(const RawLzmaReader&) = delete;
    RawLzmaReader& operator=(const RawLzmaReader&) = delete;

    lzma_stream& stream() { return stream_; }

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_));
        if (wanted == 0) return 0;
        while (true) {
            if (auto filled = input_.refill(); !filled) return std::unexpected(filled.error());
            stream_.next_in = input_.next();
            stream_.avail_in = input_.available();
            stream_.next_out = into.data();
            stream_.avail_out = wanted;
            const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
            input_.consumed(input_.available() - stream_.avail_in);
            const std::size_t produced = wanted - stream_.avail_out;
            left_ -= produced;
            if (status != LZMA_OK && status != LZMA_STREAM_END) {
                if (status == LZMA_MEMLIMIT_ERROR || status == LZMA_MEM_ERROR)
                    return message_fail(ErrorKind::OutOfMemory, "needed memory too big for mem_limit_kb");
                return text_fail(ErrorKind::InvalidData, text::sevenz_data_invalid);
            }
            if (produced > 0) return produced;
            if (status == LZMA_STREAM_END || input_.exhausted())
                return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
        }
    }

private:
    DecoderInput input_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    std::uint64_t left_;
};

// 7z AES-256 in CBC mode over whole 16-byte blocks.
class SevenZipAesReader final : public ByteReader {
public:
    SevenZipAesReader(ByteReader& packed, std::uint64_t size) : packed_(packed), left_(size) {}
    ~SevenZipAesReader() override {
        if (context_) (*crypto_library()).EVP_CIPHER_CTX_free(context_);
    }
    SevenZipAesReader(const SevenZipAesReader&) = delete;
    SevenZipAesReader& operator=(const SevenZipAesReader&) = delete;

    bool start(std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv) {
        const auto& library = crypto_library();
        if (!library) return false;
        context_ = library->EVP_CIPHER_CTX_new();
        if (!context_ ||
            library->EVP_DecryptInit_ex(context_, library->EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1)
            return false;
        library->EVP_CIPHER_CTX_set_padding(context_, 0);
        return true;
    }

    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        if (left_ == 0) return 0;
        if (at_ == length_) {
            std::array<std::uint8_t, 4096> cipher{};
            std::size_t got = 0;
            while (got == 0 || got % 16 != 0) {
                auto n = packed_.read(std::span(cipher).subspan(got));
                if (!n) return std::unexpected(n.error());
                if (*n == 0) {
                    if (got == 0 || got % 16 != 0) return text_fail(ErrorKind::UnexpectedEof, text::compressed_data_cut);
                    break;
                }
                got += *n;
            }
            int produced = 0;
            if ((*crypto_library()).EVP_DecryptUpdate(context_, plain_.data(), &produced, cipher.data(), static_cast<int>(got)) != 1)
                return text_fail(ErrorKind::InvalidData, text::sevenz_data_invalid);
            at_ = 0;
            length_ = static_cast<std::size_t>(produced);
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({into.size(), length_ - at_, left_}));
        std::memcpy(into.data(), plain_.data() + at_, n);
        at_ += n;
        left_ -= n;
        return n;
    }

private:
    ByteReader& packed_;
    std::uint64_t left_;
    EVP_CIPHER_CTX* context_ = nullptr;
    std::array<std::uint8_t, 4096 + 16> plain_{};
    std::size_t at_ = 0;
    std::size_t length_ = 0;
};

// Never destroyed: an archive may still be read on a worker that outlives
// main, after the destructors of statics ran.
std::optional<lzma_vli> filter_of(const std::vector<std::uint8_t>& id) {
    static const auto& filters = *new std::vector<std::pair<std::vector<std::uint8_t>, lzma_vli>>{
        {{0x03, 0x03, 0x01, 0x03}, LZMA_FILTER_X86},   {{0x03, 0x03, 0x02, 0x05}, LZMA_FILTER_POWERPC},
        {{0x03, 0x03, 0x04, 0x01}, LZMA_FILTER_IA64},  {{0x03, 0x03, 0x05, 0x01}, LZMA_FILTER_ARM},
        {{0x03, 0x03, 0x07, 0x01}, LZMA_FILTER_ARMTHUMB}, {{0x03, 0x03, 0x08, 0x05}, LZMA_FILTER_SPARC},
        {{0x03}, LZMA_FILTER_DELTA},                   {{0x21}, LZMA_FILTER_LZMA2},
        {{0x03, 0x01, 0x01}, LZMA_FILTER_LZMA1}};
    for (const auto& [bytes, filter] : filters)
        if (bytes == id) return filter;
    return std::nullopt;
}

} // namespace

std::vector<std::uint8_t> sevenz_aes_key(std::span<const std::uint8_t> salt, std::string_view password,
                                         unsigned power) {
    std::string utf16;
    for (std::size_t at = 0; at < password.size();) {
        char32_t code = 0;
        at += std::max<std::size_t>(1, base::decode_utf8(password, at, code));
        auto push = [&](char16_t unit) {
            utf16.push_back(static_cast<char>(unit & 0xFF));
            utf16.push_back(static_cast<char>(unit >> 8));
        };
        if (code >= 0x10000) {
            push(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            push(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            push(static_cast<char16_t>(code));
        }
    }
    std::vector<std::uint8_t> key(32, 0);
    if (power == 0x3F) {
        // No stretching: salt then password, cut or padded to the key.
        std::size_t at = 0;
        for (auto byte : salt) if (at < 32) key[at++] = byte;
        for (char byte : utf16) if (at < 32) key[at++] = static_cast<std::uint8_t>(byte);
        return key;
    }
    Sha256 sha;
    std::array<std::uint8_t, 8> round{};
    for (std::uint64_t i = 0; i < (std::uint64_t{1} << power); ++i) {
        sha.update(salt);
        sha.update(std::string_view(utf16.data(), utf16.size()));
        for (std::size_t b = 0; b < 8; ++b) round[b] = static_cast<std::uint8_t>(i >> (8 * b));
        sha.update(round);
    }
    const Sha256Digest digest = sha.finish();
    std::copy(digest.begin(), digest.end(), key.begin());
    return key;
}

std::expected<std::unique_ptr<ByteReader>, SevenZipCodecFailure>
SevenZipChain::open(ByteReader& packed, const std::vector<Link>& chain, const std::optional<std::string>& password,
                    std::uint64_t memory_limit, std::vector<std::unique_ptr<ByteReader>>& keep) {
    ByteReader* below = &packed;
    // From the packed end upwards: a cipher, then groups of filters ending in an LZMA coder, or Copy.
    std::size_t at = chain.size();
    while (at > 0) {
        const Link& link = chain[at - 1];
        const SevenZipCoder& coder = *link.coder;
        if (std::ranges::equal(coder.id, sevenz_method::copy)) {
            keep.push_back(std::make_unique<SizedReader>(*below, link.unpack_size));
            below = keep.back().get();
            --at;
            continue;
        }
        if (std::ranges::equal(coder.id, sevenz_method::aes)) {
            if (!password) return codec_fail(Failure::Kind::PasswordRequired, "password required");
            const auto& p = coder.properties;
            if (p.empty()) return codec_fail(Failure::Kind::Broken, text::sevenz_properties_invalid);
            const unsigned power = p[0] & 0x3F;
            std::size_t salt_size = 0;
            std::size_t iv_size = 0;
            if (p[0] & 0xC0) {
                if (p.size() < 2) return codec_fail(Failure::Kind::Broken, text::sevenz_properties_invalid);
                salt_size = ((p[0] >> 7) & 1) + (p[1] >> 4);
                iv_size = ((p[0] >> 6) & 1) + (p[1] & 0x0F);
            }
            if (p.size() < 2 + salt_size + iv_size || (power > 24 && power != 0x3F))
                return codec_fail(Failure::Kind::Broken, text::sevenz_properties_invalid);
            std::array<std::uint8_t, 16> iv{};
            std::copy_n(p.begin() + 2 + static_cast<std::ptrdiff_t>(salt_size), iv_size, iv.begin());
            // The key's digests need the cipher library too; without it the
            // member is unreadable like any other, not the end of the program.
            if (!crypto_library()) return codec_fail(Failure::Kind::Broken, "AES");
            const auto key = sevenz_aes_key(std::span(p).subspan(2, salt_size), *password, power);
            auto aes = std::make_unique<SevenZipAesReader>(*below, link.unpack_size);
            if (!aes->start(key, iv)) return codec_fail(Failure::Kind::Broken, "AES");
            keep.push_back(std::move(aes));
            below = keep.back().get();
            --at;
            continue;
        }
        // An LZMA coder with the filters stacked on it, as one raw decoder.
        const auto last = filter_of(coder.id);
        if (!last || (*last != LZMA_FILTER_LZMA1 && *last != LZMA_FILTER_LZMA2))
            return codec_fail(Failure::Kind::Unsupported, text::sevenz_method_unsupported);
        std::size_t first = at - 1;
        while (first > 0) {
            const auto filter = filter_of(chain[first - 1].coder->id);
            if (!filter || *filter == LZMA_FILTER_LZMA1 || *filter == LZMA_FILTER_LZMA2) break;
            --first;
        }
        std::array<lzma_filter, LZMA_FILTERS_MAX + 1> filters{};
        if (at - first > LZMA_FILTERS_MAX) return codec_fail(Failure::Kind::Unsupported, text::sevenz_method_unsupported);
        std::size_t count = 0;
        bool ok = true;
        for (std::size_t i = first; i < at; ++i) {
            const SevenZipCoder& c = *chain[i].coder;
            filters[count].id = *filter_of(c.id);
            filters[count].options = nullptr;
            if (lzma_properties_decode(&filters[count], nullptr, c.properties.data(), c.properties.size()) != LZMA_OK) {
                ok = false;
            } else if (filters[count].id == LZMA_FILTER_LZMA1) {
                // With its size known LZMA ends by itself, so the filters above it are flushed too.
                auto* options = static_cast<lzma_options_lzma*>(filters[count].options);
                filters[count].id = LZMA_FILTER_LZMA1EXT;
                options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
                options->ext_size_low = static_cast<std::uint32_t>(chain[i].unpack_size);
                options->ext_size_high = static_cast<std::uint32_t>(chain[i].unpack_size >> 32);
            }
            ++count;
        }
        filters[count].id = LZMA_VLI_UNKNOWN;
        std::uint64_t needed = ok ? lzma_raw_decoder_memusage(filters.data()) : 0;
        auto reader = std::make_unique<RawLzmaReader>(*below, chain[first].unpack_size);
        const bool started = ok && needed <= memory_limit &&
                             lzma_raw_decoder(&reader->stream(), filters.data()) == LZMA_OK;
        for (std::size_t i = 0; i < count; ++i) free(filters[i].options);
        if (!ok || needed == UINT64_MAX) return codec_fail(Failure::Kind::Broken, text::sevenz_properties_invalid);
        if (needed > memory_limit) return codec_fail(Failure::Kind::MemoryLimit, "needed memory too big for mem_limit_kb");
        if (!started) return codec_fail(Failure::Kind::Broken, text::sevenz_properties_invalid);
        keep.push_back(std::move(reader));
        below = keep.back().get();
        at = first;
    }
    // The caller owns the chain's readers; the top one is handed back as a view.
    struct View final : ByteReader {
        explicit View(ByteReader& top) : top(top) {}
        FsResult<std::size_t> read(std::span<std::uint8_t> into) override { return top.read(into); }
        ByteReader& top;
    };
    return std::make_unique<View>(*below);
}

} // namespace vorna::core
