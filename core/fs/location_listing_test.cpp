// Listing locations over the real Linux CoreOs.
#include "core/fs/location_listing.h"
#include "core/text/kind_names.h"

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"
#include "testing/real_core_os.h"

namespace vorna::core {
namespace {

class LocationListingTest : public vorna::testing::TempFolderTest {
protected:
    vorna::testing::RealCoreOs os;
    DiskFileSystem disk{os};
};

TEST_F(LocationListingTest, AFolderIsListedWithTheCatalogsKindNames) {
    temp.write_file("f/Report.PDF", "x");
    temp.make_folder("f/Photos.app");
    const auto listed = list_location(1, disk, Location{Location::Folder{(temp / "f").string()}});
    const auto* listing = std::get_if<FolderListing>(&listed);
    ASSERT_NE(listing, nullptr);
    EXPECT_TRUE(listing->tags.empty());
    std::map<std::string, std::string> labels;
    for (const Entry& entry : listing->entries) labels[entry.name] = kind_name_ko(entry.kind_label, entry.name);
    EXPECT_EQ(labels, (std::map<std::string, std::string>{{"Photos.app", "폴더"}, {"Report.PDF", "PDF 문서"}}));
}

TEST_F(LocationListingTest, FailuresAreOneSentenceAndOtherPlacesAreNamed) {
    const auto failed = list_location(1, disk, Location{Location::Folder{(temp / "gone").string()}});
    ASSERT_TRUE(std::holds_alternative<ListingFailure>(failed));
    EXPECT_EQ(std::get<ListingFailure>(failed).text, "The folder could not be found.");

    for (const Location& place : {Location{Location::Recent{}}, Location{Location::Shared{}},
                                  Location{Location::Trash{}}, Location{Location::Tag{"red"}}}) {
        const auto answered = list_location(0, disk, place);
        ASSERT_TRUE(std::holds_alternative<NotAFolder>(answered));
        EXPECT_EQ(std::get<NotAFolder>(answered).location, place);
    }
}

} // namespace
} // namespace vorna::core
