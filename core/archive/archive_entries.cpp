#include "core/archive/archive_entries.h"
#include "core/text/text_ids.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <unordered_map>

#include "base/unique_fd.h"
#include "core/archive/archive_source.h"
#include "core/archive/iso_reader.h"
#include "core/archive/legacy_archive.h"
#include "core/archive/member_data.h"
#include "core/archive/rar_archive.h"
#include "core/archive/sevenz_archive.h"
#include "core/archive/tar_archive.h"
#include "core/archive/zip_archive.h"

namespace vorna::core {

namespace {

using Kind = ArchiveError::Kind;
constexpr std::size_t copy_size = 8192;
// Member data is decoded and written in pieces of up to this size: one write
// call each, and room for a decoder to work through a whole block at once.
constexpr std::size_t largest_copy_piece = std::size_t{256} << 10;

std::unexpected<ArchiveError> fail(Kind kind) { return std::unexpected(ArchiveError::of(kind)); }

std::expected<base::UniqueFd, ArchiveError> open_walked_archive(std::string_view path) {
    auto fd = open_archive_file(path);
    if (!fd) return std::unexpected(ArchiveError::from_io(fd.error()));
    return std::move(*fd);
}

// Counts members and asks the visitor; every format goes through it.
class MemberSteps {
public:
    MemberSteps(ExtractBudget& budget, const MemberVisitor& visitor) : budget_(budget), visitor_(visitor) {}

    std::expected<MemberAction, ArchiveError> visit(std::uint64_t index, const MemberInfo& member) {
        if (++count_ > budget_.limits.max_entries) return fail(Kind::TooManyItems);
        MemberAction action = visitor_(index, member);
        if (auto* error = std::get_if<ArchiveError>(&action)) return std::unexpected(std::move(*error));
        return action;
    }

private:
    ExtractBudget& budget_;
    const MemberVisitor& visitor_;
    std::uint64_t count_ = 0;
};


// Copies until the data ends; a failure is the read's or the write's error.
// The pieces fit the declared size, which only sizes them: a member holding
// more or less than it declares is copied all the same.
FsResult<std::uint64_t> copy_member(ByteReader& data, LimitedWriter& writer, std::uint64_t declared_size) {
    const std::size_t piece =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(declared_size, copy_size, largest_copy_piece));
    const auto storage = std::make_unique_for_overwrite<std::uint8_t[]>(piece);
    const std::span<std::uint8_t> buffer(storage.get(), piece);
    std::uint64_t copied = 0;
    while (true) {
        auto n = data.read(buffer);
        if (!n) {
            if (n.error().kind == ErrorKind::Interrupted) continue;
            return std::unexpected(n.error());
        }
        if (*n == 0) return copied;
        auto wrote = writer.write(std::span(buffer).first(*n));
        if (!wrote) return std::unexpected(wrote.error());
        copied += *n;
    }
}

std::expected<void, ArchiveError> finish_walk(const ExtractBudget& budget) {
    if (budget.cancel && budget.cancel->load()) return fail(Kind::Cancelled);
    return {};
}

// Steps 1 of every member of the formats that walk a member list.
std::optional<std::expected<void, ArchiveError>> before_member(ExtractBudget& budget) {
    if (budget.cancel && budget.cancel->load()) return fail(Kind::Cancelled);
    if (budget.stop) return finish_walk(budget);
    return std::nullopt;
}

std::expected<void, ArchiveError> read_tar_entries(std::string_view archive, ArchiveFormat format,
                                                   ExtractBudget& budget, const MemberVisitor& visitor) {
    MemberSteps steps(budget, visitor);
    auto walked = read_tar_archive(
        archive, format, budget.input_counter, budget.cancel, [&] { return budget.stop; },
        [&](std::uint64_t index, const MemberInfo& member, ByteReader& data,
            LimitState& limits) -> std::expected<void, ArchiveError> {
            auto action = steps.visit(index, member);
            if (!action) return std::unexpected(action.error());
            auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
            if (!writer) return {};
            auto copied = copy_member(data, **writer, member.size);
            writer->reset();
            if (!copied) {
                if (budget.recorded_error) return std::unexpected(budget.take_limit_error(copied.error()));
                return std::unexpected(limits.take_limit_error(copied.error()));
            }
            if (*copied < member.size)
                return std::unexpected(ArchiveError::unreadable_because(text::tar_member_cut));
            return {};
        });
    if (!walked) return walked;
    return finish_walk(budget);
}

std::expected<void, ArchiveError> read_iso_entries(std::string_view archive, ExtractBudget& budget,
                                                   const MemberVisitor& visitor) {
    auto fd = open_walked_archive(archive);
    if (!fd) return std::unexpected(fd.error());
    FileSource source(fd->get());
    auto members = read_iso9660(source);
    if (!members) return std::unexpected(ArchiveError::unreadable(members.error()));
    MemberSteps steps(budget, visitor);
    for (std::uint64_t index = 0; index < members->size(); ++index) {
        if (auto ended = before_member(budget)) return *ended;
        const IsoMember& iso = (*members)[index];
        const MemberInfo member{.modified = iso.modified, .path = iso.path, .size = iso.size, .is_dir = iso.is_dir,
                                .is_file = iso.is_file, .encrypted = false};
        auto action = steps.visit(index, member);
        if (!action) return std::unexpected(action.error());
        auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
        if (!writer) continue;
        SourceRangeReader data(source, iso.extent * iso_block_size, iso.size);
        auto copied = copy_member(data, **writer, iso.size);
        FsResult<void> result;
        if (!copied) result = std::unexpected(copied.error());
        else if (*copied < iso.size) result = fs_fail(unexpected_eof_text(text::iso_member_cut));
        writer->reset();
        if (!result) return std::unexpected(budget.take_limit_error(result.error()));
    }
    return finish_walk(budget);
}

std::expected<void, ArchiveError> read_legacy_entries(std::string_view archive, ArchiveFormat format,
                                                      ExtractBudget& budget, const MemberVisitor& visitor) {
    auto fd = open_walked_archive(archive);
    if (!fd) return std::unexpected(fd.error());
    FileSource source(fd->get());
    auto members = read_legacy_archive(format, source);
    if (!members) return std::unexpected(ArchiveError::unreadable(members.error()));
    MemberSteps steps(budget, visitor);
    for (std::uint64_t index = 0; index < members->size(); ++index) {
        if (auto ended = before_member(budget)) return *ended;
        const LegacyMember& legacy = (*members)[index];
        const MemberInfo member{.modified = legacy.modified, .path = legacy.path, .size = legacy.size,
                                .is_dir = legacy.is_dir, .is_file = legacy.is_file, .encrypted = false};
        auto action = steps.visit(index, member);
        if (!action) return std::unexpected(action.error());
        auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
        if (!writer) continue;
        auto copied = copy_legacy_entry_data(source, legacy, **writer);
        writer->reset();
        if (!copied) return std::unexpected(budget.take_limit_error(copied.error()));
    }
    return finish_walk(budget);
}

std::expected<void, ArchiveError> read_zip_entries(std::string_view archive,
                                                   const std::optional<std::string>& password,
                                                   ExtractBudget& budget, const MemberVisitor& visitor) {
    auto zip = open_zip_archive(archive);
    if (!zip) return std::unexpected(zip.error());
    MemberSteps steps(budget, visitor);
    for (std::uint64_t index = 0; index < zip->members.size(); ++index) {
        if (auto ended = before_member(budget)) return *ended;
        const ZipMember& stored = zip->members[index];
        auto action = steps.visit(index, zip_member_info(stored));
        if (!action) return std::unexpected(action.error());
        auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
        if (!writer) continue;
        if (stored.encrypted() && !password) {
            writer->reset();
            return fail(Kind::PasswordRequired);
        }
        auto data = open_zip_member(*zip->source, stored, stored.encrypted() ? password : std::nullopt);
        if (!data) {
            writer->reset();
            if (data.error().password_refused) return fail(password ? Kind::WrongPassword : Kind::PasswordRequired);
            return std::unexpected(ArchiveError::from_zip(data.error().error));
        }
        auto copied = copy_member(**data, **writer, stored.size);
        writer->reset();
        if (!copied) return std::unexpected(budget.take_limit_error(copied.error()));
    }
    return finish_walk(budget);
}

// The next `size` bytes of a 7z block, checked against the member's CRC.
class SevenZipMemberData final : public ByteReader {
public:
    SevenZipMemberData(ByteReader& block, std::uint64_t size, std::optional<std::uint32_t> crc)
        : block_(block), left_(size), expected_(crc) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        if (left_ == 0) {
            if (expected_ && crc_ != *expected_ && !checked_) {
                checked_ = true;
                return text_fail(ErrorKind::InvalidData, text::sevenz_item_crc_mismatch);
            }
            return 0;
        }
        auto n = block_.read(into.first(static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left_))));
        if (!n) return n;
        if (*n == 0) return text_fail(ErrorKind::UnexpectedEof, text::sevenz_block_cut);
        left_ -= *n;
        crc_ = static_cast<std::uint32_t>(::crc32(crc_, into.data(), static_cast<uInt>(*n)));
        return n;
    }

private:
    ByteReader& block_;
    std::uint64_t left_;
    std::optional<std::uint32_t> expected_;
    std::uint32_t crc_ = 0;
    bool checked_ = false;
};

// Skipped RAR members are decoded too (solid streams need it), and charged.
std::expected<void, ArchiveError> read_rar_entries(std::string_view archive, ExtractBudget& budget,
                                                   const MemberVisitor& visitor) {
    MemberSteps steps(budget, visitor);
    auto walked = read_rar_archive(
        archive, budget.cancel, [&] { return budget.stop; },
        [&](std::uint64_t index, const MemberInfo& member, ByteReader& data) -> std::expected<void, ArchiveError> {
            auto action = steps.visit(index, member);
            if (!action) return std::unexpected(action.error());
            auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
            if (!writer) {
                // Encrypted data cannot be decoded; the reader steps over it.
                if (member.encrypted) return {};
                std::array<std::uint8_t, copy_size> buffer{};
                while (true) {
                    auto n = data.read(buffer);
                    if (!n) return std::unexpected(budget.take_limit_error(n.error()));
                    if (*n == 0) return {};
                    if (auto charged = budget.charge(*n); !charged)
                        return std::unexpected(budget.take_limit_error(charged.error()));
                }
            }
            if (member.encrypted) {
                writer->reset();
                return fail(Kind::EncryptedUnsupported);
            }
            auto copied = copy_member(data, **writer, member.size);
            writer->reset();
            if (!copied) return std::unexpected(budget.take_limit_error(copied.error()));
            return {};
        });
    if (!walked) return walked;
    return finish_walk(budget);
}

class SevenZipWalk {
public:
    SevenZipWalk(const std::optional<std::string>& password, ExtractBudget& budget, const MemberVisitor& visitor)
        : password_(password), budget_(budget), steps_(budget, visitor) {}

    std::expected<void, ArchiveError> run(std::string_view path) {
        auto fd = open_walked_archive(path);
        if (!fd) return std::unexpected(fd.error());
        FileSource source(fd->get());
        auto archive = read_sevenz_archive(source, password_);
        if (!archive) return std::unexpected(ArchiveError::from_7z(archive.error(), password_.has_value()));
        archive_ = &*archive;
        source_ = &source;
        return budget_.wanted_path ? one_member(*budget_.wanted_path) : every_member();
    }

private:
    std::expected<void, ArchiveError> every_member() {
        std::vector<MemberInfo> infos;
        std::unordered_map<std::string, std::uint64_t> first_with_name;
        for (std::uint64_t i = 0; i < archive_->files.size(); ++i) {
            infos.push_back(sevenz_member_info(*archive_, archive_->files[i]));
            first_with_name.try_emplace(archive_->files[i].name, i);
        }
        for (const SevenZipFile& file : archive_->files) {
            if (budget_.cancel && budget_.cancel->load()) return fail(Kind::Cancelled);
            if (file.is_anti) continue;
            const std::uint64_t index = first_with_name.at(file.name);
            if (auto done = member(index, infos[index], file); !done) return done;
        }
        return finish_walk(budget_);
    }

    std::expected<void, ArchiveError> one_member(const std::string& wanted) {
        for (std::uint64_t index = 0; index < archive_->files.size(); ++index) {
            const SevenZipFile& file = archive_->files[index];
            if (file.is_anti || sanitize_entry_path(file.name) != wanted) continue;
            if (auto ended = before_member(budget_)) return *ended;
            if (file.has_stream) {
                if (!file.folder || *file.folder >= archive_->folders.size())
                    return std::unexpected(ArchiveError::unreadable_because(text::sevenz_block_info_invalid));
                // Only this block is decoded; the members before this one in it are discarded.
                if (auto opened = open_block(*file.folder); !opened) return opened;
                for (std::uint64_t before = 0; before < index; ++before) {
                    const SevenZipFile& earlier = archive_->files[before];
                    if (!earlier.has_stream || earlier.folder != file.folder) continue;
                    if (auto skipped = discard(earlier); !skipped) return skipped;
                }
            }
            if (auto done = member(index, sevenz_member_info(*archive_, file), file); !done) return done;
            return finish_walk(budget_);
        }
        return {};
    }

    std::expected<void, ArchiveError> member(std::uint64_t index, const MemberInfo& info, const SevenZipFile& file) {
        if (file.has_stream && file.folder != block_folder_) {
            if (auto opened = open_block(*file.folder); !opened) return opened;
        }
        auto action = steps_.visit(index, info);
        if (!action) return std::unexpected(action.error());
        auto* writer = std::get_if<std::unique_ptr<LimitedWriter>>(&*action);
        if (!writer) return file.has_stream ? discard(file) : std::expected<void, ArchiveError>{};
        if (info.encrypted && !password_) {
            writer->reset();
            return fail(Kind::PasswordRequired);
        }
        if (!file.has_stream) return {};
        SevenZipMemberData data(*block_, file.size, file.crc);
        auto copied = copy_member(data, **writer, file.size);
        writer->reset();
        if (!copied) return std::unexpected(block_error(copied.error()));
        return {};
    }

    std::expected<void, ArchiveError> discard(const SevenZipFile& file) {
        SevenZipMemberData data(*block_, file.size, std::nullopt);
        std::array<std::uint8_t, copy_size> buffer{};
        while (true) {
            auto n = data.read(buffer);
            if (!n) return std::unexpected(block_error(n.error()));
            if (*n == 0) return {};
            if (auto charged = budget_.charge(*n); !charged) return std::unexpected(budget_.take_limit_error(charged.error()));
        }
    }

    std::expected<void, ArchiveError> open_block(std::size_t folder) {
        block_.reset();
        auto block = SevenZipBlockReader::open(*source_, *archive_, folder, password_);
        if (!block) return std::unexpected(ArchiveError::from_7z(block.error(), password_.has_value()));
        block_ = std::move(*block);
        block_folder_ = folder;
        return {};
    }

    // Damaged data out of an encrypted block most likely means a wrong password.
    ArchiveError block_error(const FsError& error) {
        if (budget_.recorded_error) return budget_.take_limit_error(error);
        const bool damaged = error.kind == ErrorKind::InvalidData || error.kind == ErrorKind::UnexpectedEof;
        if (damaged && block_folder_ && archive_->folders[*block_folder_].encrypted())
            return ArchiveError::from_7z({.kind = SevenZipError::Kind::MaybeBadPassword, .error = {}},
                                         password_.has_value());
        return budget_.take_limit_error(error);
    }

    const std::optional<std::string>& password_;
    ExtractBudget& budget_;
    MemberSteps steps_;
    const SevenZipArchive* archive_ = nullptr;
    ArchiveSource* source_ = nullptr;
    std::unique_ptr<SevenZipBlockReader> block_;
    std::optional<std::size_t> block_folder_;
};

} // namespace

std::expected<void, ArchiveError> read_archive_entries(std::string_view archive, ArchiveFormat format,
                                                       const std::optional<std::string>& password,
                                                       ExtractBudget& budget, const MemberVisitor& visitor) {
    const ArchiveFormatRow* row = archive_format_row(format);
    if (row == nullptr) return fail(Kind::UnsupportedFormat);
    switch (row->reader) {
    case ArchiveReader::Tar: return read_tar_entries(archive, format, budget, visitor);
    case ArchiveReader::Zip: return read_zip_entries(archive, password, budget, visitor);
    case ArchiveReader::SevenZip: return SevenZipWalk(password, budget, visitor).run(archive);
    case ArchiveReader::Rar: return read_rar_entries(archive, budget, visitor);
    case ArchiveReader::Iso: return read_iso_entries(archive, budget, visitor);
    case ArchiveReader::Legacy: return read_legacy_entries(archive, format, budget, visitor);
    }
    return fail(Kind::UnsupportedFormat);
}

} // namespace vorna::core
