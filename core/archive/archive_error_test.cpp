#include "core/archive/archive_error.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/archive/archive_listing.h"
#include "core/archive/archive_model.h"
#include "core/text/os_error_text.h"
#include "core/transfer/work_folder.h"
#include "test_support/temp_folder.h"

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

// A damaged archive says why in the window's language: each reader's own
// catalog row in English and German, and in Korean the text logs keep.
TEST(ArchiveError, ADamagedArchiveSaysWhyInTheWindowsLanguage) {
    const vorna::testing::TempFolder temp;
    struct Case {
        std::string name;
        std::string bytes;
        TextId why;
        std::string_view english;
        std::string_view german;
    };
    std::string bad_checksum(1024, '\0');
    bad_checksum.replace(0, 5, "a.txt");
    bad_checksum.replace(148, 8, "0000017\0");
    const Case cases[] = {
        {"bad.zip", "PK not a directory", text::zip_central_directory_not_found, "ZIP central directory not found",
         "ZIP-Zentralverzeichnis nicht gefunden"},
        {"bad.7z", std::string(64, 'x'), text::sevenz_signature_missing, "not a 7z signature", "keine 7z-Signatur"},
        {"bad.tar", bad_checksum, text::tar_checksum_mismatch, "tar header checksum mismatch",
         "Prüfsumme des tar-Kopfs stimmt nicht"},
        {"bad.xar", std::string(64, 'x'), text::xar_not_an_archive, "not a xar archive", "kein xar-Archiv"},
        {"bad.cpio", std::string(64, 'x'), text::cpio_not_an_archive, "not a cpio archive", "kein cpio-Archiv"},
        {"bad.ar", std::string(64, 'x'), text::ar_not_an_archive, "not an ar archive", "kein ar-Archiv"},
        {"bad.iso", std::string(40000, '\0'), text::iso_not_an_image, "not an ISO 9660 image", "kein ISO-9660-Abbild"},
        {"bad.tar.Z", std::string("\x1f\x9d\x91", 3), text::compress_width_unsupported,
         "unsupported compress bit count", "nicht unterstützte compress-Bitanzahl"},
        {"bad.tar.xz", std::string(64, 'x'), text::xz_format_missing, "not in xz format", "kein xz-Format"},
        {"cut.tar.bz2", std::string("BZh91AY&SY", 10), text::compressed_data_cut, "compressed data cut short",
         "komprimierte Daten abgeschnitten"},
    };
    for (const Case& c : cases) {
        const auto listing = list_archive(temp.write_file(c.name, c.bytes).string(), std::nullopt, std::make_shared<std::atomic<bool>>(false));
        ASSERT_FALSE(listing) << c.name;
        EXPECT_EQ(listing.error(), ArchiveError::unreadable_because(c.why)) << c.name;
        EXPECT_EQ(listing.error().message(UiLanguage::English),
                  "The archive could not be read. (" + std::string(c.english) + ")");
        EXPECT_EQ(listing.error().message(UiLanguage::German),
                  "Das Archiv konnte nicht gelesen werden. (" + std::string(c.german) + ")");
        EXPECT_EQ(listing.error().message(UiLanguage::Korean),
                  "압축 파일을 읽을 수 없습니다. (" + std::string(ko(c.why)) + ")");
    }

    // A library's own text and the system's stay as they are.
    EXPECT_EQ(ArchiveError::unreadable_because("invalid distance too far back").message(UiLanguage::French),
              "Impossible de lire l'archive. (invalid distance too far back)");
    EXPECT_EQ(ArchiveError::from_io(FsError::os(ENOSPC)).message(UiLanguage::German),
              FsError::os(ENOSPC).display_text());
    // A file-work failure under extraction reads in the window's language too,
    // with the values it names.
    EXPECT_EQ(ArchiveError::from_io(text_error(ErrorKind::AlreadyExists, text::file_in_the_way)).message(UiLanguage::German),
              "Der Ordner kann nicht erstellt werden, weil eine Datei mit demselben Namen vorhanden ist.");
    const ArchiveError located = ArchiveError::from_io(published_location_unconfirmed("photos (2)"));
    EXPECT_EQ(located.message(UiLanguage::English),
              "'photos (2)' was created, but the destination folder was moved or replaced, so its location could not "
              "be confirmed.");
    EXPECT_EQ(located.message(UiLanguage::Korean), published_location_unconfirmed("photos (2)").display_text());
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
    EXPECT_EQ(ArchiveError::unreadable(denied).detail, denied);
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
