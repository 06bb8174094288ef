#include "core/archive/archive_error.h"

#include <gtest/gtest.h>

#include "core/archive/archive_model.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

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
