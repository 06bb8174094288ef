#include "core/archive/zip_writer.h"
#include "core/text/text_ids.h"

#include "base/utf8.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

#include "core/fs/write_all.h"

namespace vorna::core {

namespace {

constexpr std::size_t buffer_size = 8192;
constexpr int deflate_level = 6;
constexpr std::uint16_t flag_data_descriptor = 1 << 3;
constexpr std::uint16_t flag_utf8 = 1 << 11;
constexpr std::uint16_t method_stored = 0;
constexpr std::uint16_t method_deflate = 8;
constexpr std::uint16_t version_plain = 20;
constexpr std::uint16_t version_zip64 = 45;
constexpr std::uint16_t made_by_unix = 3 << 8;
constexpr std::uint32_t dos_folder_attribute = 0x10;
constexpr std::uint32_t unix_type_bits = 0170000;
constexpr std::uint32_t unix_regular_file = 0100000;
constexpr std::uint32_t max32 = 0xFFFFFFFF;
constexpr std::uint16_t max16 = 0xFFFF;

std::unexpected<ZipError> writer_refusal(TextId why) {
    return std::unexpected(ZipError{.kind = ZipError::Kind::Invalid, .error = text_error(ErrorKind::InvalidInput, why)});
}
std::unexpected<ZipError> writer_io_failure(FsError error) {
    return std::unexpected(ZipError{.kind = ZipError::Kind::Io, .error = std::move(error)});
}

// Little-endian record fields, appended in order.
class Record {
public:
    Record& u16(std::uint64_t v) { return bytes(v, 2); }
    Record& u32(std::uint64_t v) { return bytes(v, 4); }
    Record& u64(std::uint64_t v) { return bytes(v, 8); }
    Record& text(std::string_view s) {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    Record& append(const std::vector<std::uint8_t>& more) {
        data_.insert(data_.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::size_t size() const { return data_.size(); }

private:
    Record& bytes(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> data_;
};

std::uint32_t clamp32(std::uint64_t v) { return v >= max32 ? max32 : static_cast<std::uint32_t>(v); }

} // namespace

// Raw Deflate of one member, with its CRC and both sizes.
class ZipWriter::Deflater {
public:
    Deflater() {
        if (deflateInit2(&stream_, deflate_level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) ready_ = true;
    }
    ~Deflater() {
        if (ready_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return ready_; }

    // Compresses the bytes (all of the rest at `finish`), handing output to `out`.
    template <class Out>
    FsResult<void> feed(std::span<const std::uint8_t> bytes, bool finish, Out&& out) {
        // (crc32_z of no buffer gives the initial value, not the running one)
        if (!bytes.empty()) crc_ = static_cast<std::uint32_t>(::crc32_z(crc_, bytes.data(), bytes.size()));
        size_ += bytes.size();
        stream_.next_in = const_cast<Bytef*>(bytes.data());
        std::size_t left = bytes.size();
        for (;;) {
            const auto piece = static_cast<uInt>(std::min<std::size_t>(left, std::numeric_limits<uInt>::max()));
            stream_.avail_in = piece;
            left -= piece;
            const int flush = finish && left == 0 ? Z_FINISH : Z_NO_FLUSH;
            int status = Z_OK;
            do {
                stream_.next_out = output_.data();
                stream_.avail_out = static_cast<uInt>(output_.size());
                status = deflate(&stream_, flush);
                if (status == Z_STREAM_ERROR) {
                    failed_ = true;
                    return text_fail(ErrorKind::Other, text::deflate_compression_failed);
                }
                const std::size_t made = output_.size() - stream_.avail_out;
                compressed_ += made;
                if (made > 0)
                    if (auto put = out(std::span<const std::uint8_t>(output_.data(), made)); !put) return put;
            } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
            if (left == 0) return {};
        }
    }

    bool failed() const { return failed_; }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t compressed() const { return compressed_; }

private:
    z_stream stream_{};
    bool ready_ = false;
    bool failed_ = false;
    std::array<std::uint8_t, 65536> output_{};
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t compressed_ = 0;
};

ZipWriter::ZipWriter(int fd) : fd_(fd) { buffer_.reserve(buffer_size); }

ZipWriter::~ZipWriter() = default;

FsResult<void> ZipWriter::put(std::span<const std::uint8_t> bytes) {
    offset_ += bytes.size();
    if (buffer_.size() + bytes.size() <= buffer_size) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }
    if (auto flushed = flush(); !flushed) return flushed;
    if (bytes.size() < buffer_size) {
        buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        return {};
    }
    return write_all(fd_, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

FsResult<void> ZipWriter::flush() {
    if (buffer_.empty()) return {};
    auto written = write_all(fd_, std::string_view(reinterpret_cast<const char*>(buffer_.data()), buffer_.size()));
    buffer_.clear();
    return written;
}

std::expected<void, ZipError> ZipWriter::begin_member(Member member) {
    if (finished_) return writer_refusal(text::zip_already_finished);
    if (auto ended = end_file(); !ended) return ended;
    if (member.name.size() > max16) return writer_refusal(text::zip_name_too_long);
    member.header_offset = offset_;

    // Sizes of a file member follow its data; a large one announces ZIP64 here.
    Record extra;
    if (member.large) extra.u16(0x0001).u16(16).u64(0).u64(0);
    Record header;
    header.u32(0x04034b50)
        .u16(member.large ? version_zip64 : version_plain)
        .u16(member.flags)
        .u16(member.method)
        .u16(member.time.time)
        .u16(member.time.date)
        .u32(0)
        .u32(member.large ? max32 : 0)
        .u32(member.large ? max32 : 0)
        .u16(member.name.size())
        .u16(extra.size())
        .text(member.name)
        .append(extra.data());
    if (auto written = put(header.data()); !written) return writer_io_failure(written.error());
    members_.push_back(std::move(member));
    return {};
}

namespace {

// A name that is not UTF-8 is written as its bytes, without the UTF-8 flag,
// as other zip tools write such names.
std::uint16_t name_flags(std::string_view name) { return base::is_valid_utf8(name) ? flag_utf8 : 0; }

} // namespace

std::expected<void, ZipError> ZipWriter::add_folder(std::string_view name, DosDateTime time, std::uint32_t mode) {
    return begin_member({.name = std::string(name),
                         .time = time,
                         .external = (mode << 16) | dos_folder_attribute,
                         .flags = name_flags(name),
                         .method = method_stored});
}

std::expected<void, ZipError> ZipWriter::start_file(std::string_view name, DosDateTime time, std::uint32_t mode,
                                                    bool large) {
    if ((mode & unix_type_bits) == 0) mode |= unix_regular_file;
    auto begun = begin_member({.name = std::string(name),
                               .time = time,
                               .external = mode << 16,
                               .flags = static_cast<std::uint16_t>(name_flags(name) | flag_data_descriptor),
                               .method = method_deflate,
                               .large = large});
    if (!begun) return begun;
    deflater_ = std::make_unique<Deflater>();
    if (!deflater_->ready()) {
        deflater_.reset();
        return writer_refusal(text::deflate_compression_failed);
    }
    return {};
}

FsResult<void> ZipWriter::write(std::span<const std::uint8_t> bytes) {
    if (!deflater_) return text_fail(ErrorKind::Other, text::zip_no_item_open);
    return deflater_->feed(bytes, false, [this](std::span<const std::uint8_t> out) { return put(out); });
}

std::expected<void, ZipError> ZipWriter::end_file() {
    if (!deflater_) return {};
    std::unique_ptr<Deflater> deflater = std::move(deflater_);
    auto done = deflater->feed({}, true, [this](std::span<const std::uint8_t> out) { return put(out); });
    if (!done) {
        if (deflater->failed()) return writer_refusal(text::deflate_compression_failed);
        return writer_io_failure(done.error());
    }
    Member& member = members_.back();
    member.crc = deflater->crc();
    member.size = deflater->size();
    member.compressed = deflater->compressed();
    if (!member.large && (member.size >= max32 || member.compressed >= max32))
        return writer_refusal(text::zip_needs_zip64);
    Record descriptor;
    descriptor.u32(0x08074b50).u32(member.crc);
    if (member.large) descriptor.u64(member.compressed).u64(member.size);
    else descriptor.u32(member.compressed).u32(member.size);
    if (auto written = put(descriptor.data()); !written) return writer_io_failure(written.error());
    return {};
}

std::expected<void, ZipError> ZipWriter::finish() {
    if (finished_) return writer_refusal(text::zip_already_finished);
    if (auto ended = end_file(); !ended) return ended;
    finished_ = true;
    if (auto written = write_central_directory(); !written) return written;
    // Nothing may stay in the buffer once the archive is called finished.
    if (auto flushed = flush(); !flushed) return writer_io_failure(flushed.error());
    return {};
}

std::expected<void, ZipError> ZipWriter::write_central_directory() {
    const std::uint64_t directory_start = offset_;
    for (const Member& member : members_) {
        // The ZIP64 field holds, in this order, each value its 32-bit slot cannot.
        const bool sizes_in_extra = member.large || member.size >= max32 || member.compressed >= max32;
        const bool offset_in_extra = member.header_offset >= max32;
        Record extra;
        if (sizes_in_extra || offset_in_extra) {
            Record fields;
            if (sizes_in_extra) fields.u64(member.size).u64(member.compressed);
            if (offset_in_extra) fields.u64(member.header_offset);
            extra.u16(0x0001).u16(fields.size()).append(fields.data());
        }
        const std::uint16_t version = extra.size() > 0 ? version_zip64 : version_plain;
        Record entry;
        entry.u32(0x02014b50)
            .u16(made_by_unix | version)
            .u16(version)
            .u16(member.flags)
            .u16(member.method)
            .u16(member.time.time)
            .u16(member.time.date)
            .u32(member.crc)
            .u32(sizes_in_extra ? max32 : member.compressed)
            .u32(sizes_in_extra ? max32 : member.size)
            .u16(member.name.size())
            .u16(extra.size())
            .u16(0)  // comment
            .u16(0)  // disk
            .u16(0)  // internal attributes
            .u32(member.external)
            .u32(clamp32(member.header_offset))
            .text(member.name)
            .append(extra.data());
        if (auto written = put(entry.data()); !written) return writer_io_failure(written.error());
    }
    const std::uint64_t directory_size = offset_ - directory_start;
    const std::uint64_t count = members_.size();
    if (count >= max16 || directory_size >= max32 || directory_start >= max32) {
        const std::uint64_t zip64_end = offset_;
        Record record;
        record.u32(0x06064b50)
            .u64(44)
            .u16(made_by_unix | version_zip64)
            .u16(version_zip64)
            .u32(0)
            .u32(0)
            .u64(count)
            .u64(count)
            .u64(directory_size)
            .u64(directory_start);
        record.u32(0x07064b50).u32(0).u64(zip64_end).u32(1);
        if (auto written = put(record.data()); !written) return writer_io_failure(written.error());
    }
    Record end;
    end.u32(0x06054b50)
        .u16(0)
        .u16(0)
        .u16(std::min<std::uint64_t>(count, max16))
        .u16(std::min<std::uint64_t>(count, max16))
        .u32(clamp32(directory_size))
        .u32(clamp32(directory_start))
        .u16(0);
    if (auto written = put(end.data()); !written) return writer_io_failure(written.error());
    return {};
}

} // namespace vorna::core
