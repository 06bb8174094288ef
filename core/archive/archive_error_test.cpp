#include "core/archive/archive_error.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "core/archive/archive_entries.h"
#include "core/archive/archive_model.h"
#include "core/archive/decoder_input.h"
#include "core/archive/deflate64_reader.h"
#include "core/archive/iso_reader.h"
#include "core/archive/legacy_archive.h"
#include "core/archive/rar_archive.h"
#include "core/archive/sevenz_archive.h"
#include "core/archive/tar_archive.h"
#include "core/archive/unix_compress.h"
#include "core/archive/xar_reader.h"
#include "core/archive/zip_archive.h"
#include "core/archive/zip_writer.h"
#include "core/transfer/work_folder.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

std::string_view ko(TextId row) { return ui_text(UiLanguage::Korean, row); }

TEST(ArchiveError, MessagesInEveryLanguage) {
    EXPECT_EQ(ArchiveError::of(Kind::Cancelled).message(UiLanguage::Korean), "작업이 취소되었습니다.");
    EXPECT_EQ(ArchiveError::of(Kind::WrongPassword).message(UiLanguage::English), "The password is incorrect.");
    EXPECT_EQ(ArchiveError::of(Kind::NotFound).message(UiLanguage::English), "The item could not be found.");
    EXPECT_EQ(ArchiveError::of(Kind::InvalidName).message(UiLanguage::Korean), "사용할 수 없는 이름입니다.");
    EXPECT_EQ(ArchiveError::of(Kind::NoWritePermission).message(UiLanguage::English),
              "You do not have permission to write to this folder.");
    EXPECT_EQ(ArchiveError::unreadable_because("").message(UiLanguage::English), "The archive could not be read. ()");
    EXPECT_EQ(ArchiveError::unreadable_because("ar 형식이 아님").message(UiLanguage::Korean),
              "압축 파일을 읽을 수 없습니다. (ar 형식이 아님)");
    for (std::size_t language = 0; language < ui_language_count; ++language) {
        EXPECT_EQ(ArchiveError::io("disk on fire").message(static_cast<UiLanguage>(language)), "disk on fire");
        for (int kind = 0; kind < 15; ++kind)
            EXPECT_FALSE(ArchiveError::of(static_cast<Kind>(kind)).message(static_cast<UiLanguage>(language)).empty());
    }
}

bool holds_hangul(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        at += std::max<std::size_t>(base::decode_utf8(text, at, code), 1);
        if (code >= 0xAC00 && code <= 0xD7A3) return true;
    }
    return false;
}

// The fixed texts that readers and the file operations under extraction put
// into errors reach the user in the window's language, whether the error
// carries them as Unreadable's reason or as Io's text; the Korean message is
// the text itself.
TEST(ArchiveError, FixedTextsOfReadersAreShownInTheWindowsLanguage) {
    const std::string_view fixed[] = {
        zip_text::no_directory, zip_text::bad_directory, zip_text::bad_local_header, zip_text::bad_crc,
        zip_text::bad_method, zip_text::bad_auth_code, zip_text::bad_aes, zip_text::cipher_failure,
        sevenz_text::not_7z, sevenz_text::bad_header, sevenz_text::header_too_big, sevenz_text::bad_crc,
        sevenz_text::bad_block, sevenz_text::block_cut, sevenz_text::unsupported_method, sevenz_text::bad_properties,
        sevenz_text::data_error, tar_text::cut_header, tar_text::bad_checksum, tar_text::bad_number,
        tar_text::bad_extension, tar_text::member_cut, xar_text::not_xar, xar_text::bad_header, xar_text::toc_too_big,
        xar_text::bad_toc, xar_text::too_deep, xar_text::path_too_long, xar_text::bad_offset, xar_text::bad_length,
        xar_text::bad_size, xar_text::data_cut, xar_text::unknown_encoding, iso_text::descriptor_unreadable,
        iso_text::not_iso, iso_text::bad_record, entry_text::iso_cut, legacy_text::unsupported, legacy_text::too_many,
        legacy_text::member_cut, ar_text::not_ar, ar_text::header_cut, ar_text::header_bad, ar_text::size_bad,
        ar_text::data_cut, ar_text::table_too_big, ar_text::name_length_bad, ar_text::name_offset_bad,
        cpio_text::no_trailer, cpio_text::not_cpio, cpio_text::header_bad, cpio_text::name_size_bad,
        cpio_text::entry_cut, cpio_text::size_bad, cpio_text::data_cut, rar_text::unreadable, compressed_data_cut,
        deflate64_text::bad_block, deflate64_text::bad_code, deflate64_text::bad_distance,
        decoder_text::bad_bzip2_data, decoder_text::bad_deflate_data, decoder_text::bad_lzma_header,
        decoder_text::not_xz, decoder_text::bad_lzma_data, decoder_text::lzma_check_failed, lzw_text::not_compress,
        lzw_text::bad_width, lzw_text::bad_first_code, lzw_text::bad_code, zip_writer_text::name_too_long,
        zip_writer_text::needs_zip64, zip_writer_text::deflate_failed, ko(text::unusable_name), ko(text::path_has_nul),
        ko(text::name_has_nul), ko(text::item_changed_after_check), ko(text::not_a_regular_file), ko(text::path_not_absolute),
        ko(text::too_many_links), ko(text::target_exists), ko(text::no_work_folder), ko(text::file_not_within_folder),
        ko(text::work_folder_changed), ko(text::no_unique_name), ko(text::file_in_the_way),
        ko(text::work_folder_unconfirmed)};
    const std::string located = published_location_unconfirmed("photos (2)").display_text();
    std::vector<std::string_view> texts(std::begin(fixed), std::end(fixed));
    texts.push_back(located);
    for (const std::string_view text : texts) {
        const ArchiveError unreadable = ArchiveError::unreadable_because(std::string(text));
        const ArchiveError io = ArchiveError::io(std::string(text));
        EXPECT_EQ(unreadable.message(UiLanguage::Korean), "압축 파일을 읽을 수 없습니다. (" + std::string(text) + ")");
        EXPECT_EQ(io.message(UiLanguage::Korean), text);
        for (std::uint8_t language = 1; language < ui_language_count; ++language) {
            EXPECT_FALSE(holds_hangul(unreadable.message(UiLanguage{language}))) << text << " in " << int(language);
            EXPECT_FALSE(holds_hangul(io.message(UiLanguage{language}))) << text << " in " << int(language);
        }
    }
    EXPECT_EQ(ArchiveError::unreadable_because(std::string(sevenz_text::bad_header)).message(UiLanguage::English),
              "The archive could not be read. (invalid 7z header)");
    EXPECT_EQ(ArchiveError::io(std::string(ko(text::file_in_the_way))).message(UiLanguage::German),
              "Der Ordner kann nicht erstellt werden, weil eine Datei mit demselben Namen vorhanden ist.");
    EXPECT_EQ(ArchiveError::io(located).message(UiLanguage::English),
              "'photos (2)' was created, but the destination folder was moved or replaced, so its location could not "
              "be confirmed.");
    // The system's and the libraries' own texts stay as they are.
    EXPECT_EQ(ArchiveError::unreadable_because("invalid distance too far back").message(UiLanguage::French),
              "Impossible de lire l'archive. (invalid distance too far back)");
}

TEST(ArchiveError, ConversionsFromIoErrors) {
    const auto damaged = FsError::with_message(ErrorKind::InvalidData, "cpio 형식이 아님");
    const auto cut = FsError::with_message(ErrorKind::UnexpectedEof, "cpio 항목 내용이 잘려 있음");
    const auto memory = FsError::bare(ErrorKind::OutOfMemory);
    const auto denied = FsError::os(EACCES);
    const auto missing = FsError::os(ENOENT);

    EXPECT_EQ(ArchiveError::from_io(missing), ArchiveError::of(Kind::NotFound));
    EXPECT_EQ(ArchiveError::from_io(denied), ArchiveError::of(Kind::NoWritePermission));
    EXPECT_EQ(ArchiveError::from_io(damaged), ArchiveError::io("cpio 형식이 아님"));

    EXPECT_EQ(ArchiveError::from_read_error(damaged), ArchiveError::unreadable_because("cpio 형식이 아님"));
    EXPECT_EQ(ArchiveError::from_read_error(cut), ArchiveError::unreadable_because("cpio 항목 내용이 잘려 있음"));
    EXPECT_EQ(ArchiveError::from_read_error(memory), ArchiveError::of(Kind::SizeLimit));
    EXPECT_EQ(ArchiveError::from_read_error(missing), ArchiveError::of(Kind::NotFound));

    // An archive that cannot be read is reported as such, never as a folder
    // the user may not write to.
    EXPECT_EQ(ArchiveError::unreadable(denied).kind, Kind::Unreadable);
    EXPECT_EQ(ArchiveError::unreadable(denied).text, denied.display_text());
}

TEST(ArchiveModel, DefaultArchiveName) {
    EXPECT_EQ(default_archive_name({"/home/u/report.pdf"}, UiLanguage::English), "report.pdf");
    EXPECT_EQ(default_archive_name({"/a", "/b"}, UiLanguage::English), "Archive");
    EXPECT_EQ(default_archive_name({}, UiLanguage::Korean), "압축 파일");
    EXPECT_EQ(default_archive_name({"/"}, UiLanguage::German), "Archiv");
    EXPECT_EQ(default_archive_name({"/x/bad\xff"}, UiLanguage::English), "bad\xEF\xBF\xBD");
}

TEST(ArchiveModel, TaskTitles) {
    const ArchiveTask one_blank{ArchiveTask::Compress{.items = {"/d/photo.jpg"}, .destination = "/d", .name = "  "}};
    const ArchiveTask one_named{ArchiveTask::Compress{.items = {"/d/photo.jpg"}, .destination = "/d", .name = "x"}};
    const ArchiveTask extract{ArchiveTask::Extract{.archive = "/d/a.zip", .destination = "/d", .password = {}}};
    const ArchiveTask here{ArchiveTask::ExtractHere{.archive = "/d/a.zip", .password = {}}};
    const ArchiveTask entry{
        ArchiveTask::ExtractEntry{.archive = "/d/a.zip", .entry = "in/b.txt", .destination = "/d", .password = {}}};

    EXPECT_EQ(archive_task_title(one_blank, UiLanguage::English), "Compressing 'photo.jpg'");
    EXPECT_EQ(archive_task_title(one_named, UiLanguage::English), "Compressing");
    EXPECT_EQ(archive_task_title(extract, UiLanguage::Korean), "‘a.zip’ 압축 푸는 중");
    EXPECT_EQ(archive_task_title(here, UiLanguage::English), "Extracting 'a.zip'");
    EXPECT_EQ(archive_task_title(entry, UiLanguage::Korean), "‘b.txt’ 추출 중");

    EXPECT_EQ(one_blank.failure_title(UiLanguage::English), "Could not compress the items");
    EXPECT_EQ(here.failure_title(UiLanguage::English), "Could not extract the archive");
    EXPECT_EQ(entry.failure_title(UiLanguage::English), "Could not extract the file");
}

} // namespace
} // namespace vorna::core
