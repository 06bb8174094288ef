// Which extension is which kind of file, for every place that tells files
// apart by their extension alone: one row per extension, one column per use.
// The uses do not agree, and each keeps its own answer: 3gp is a video in the
// listing and in the content index but Other in the storage view; wmv is a
// video to preview and in the storage view but no video in the listing; svg is
// a document whose text is read and an image in the storage view; m4b and wma
// are sounds to the index only; cr2 and the fonts have a glyph of their own
// and no other use. A column's comment says whose answer it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::core {

// The listing's media categories (and the kind filter's words for them); a
// document is any extension whose text is read.
enum class ListingCategory : std::uint8_t { none, video, image, audio };
// How the text of a document is read, for content search and the index.
enum class DocumentText : std::uint8_t { none, plain_text, markup, rich_text, pdf, office };
// The storage view's groups of files (folders are grouped by being folders).
// Its documents and archives are also the kind filter's "document" (beside
// the documents whose text is read) and "archive".
enum class StorageGroup : std::uint8_t { other, videos, images, audio, documents, archives, apps };
// What the thumbnail workers make a picture of.
enum class PreviewClass : std::uint8_t { none, picture, video, pdf, heif };
// The kind column's name; none reads "<EXT> file".
enum class KindName : std::uint8_t {
    none, text_document, pdf, word, spreadsheet, presentation, image, audio, video, archive, app, disk_image
};
// The content index's media kinds (documents whose text is read aside).
enum class IndexMedia : std::uint8_t { none, picture, sound, video, hwp };

// The kind of an item as its glyph shows it where it has no thumbnail: a
// folder, or a page of the kind's colour and mark (uikit draws them). A file
// of no row, or of a row whose glyph is Other, shows the Other page.
enum class FileKind : std::uint8_t {
    Folder = 0,
    AppBundle = 1,
    Document = 2,
    Spreadsheet = 3,
    Presentation = 4,
    Pdf = 5,
    Image = 6,
    Video = 7,
    Audio = 8,
    Archive = 9,
    Code = 10,
    Text = 11,
    Markdown = 12,
    DiskImage = 13,
    Font = 14,
    InstallerPackage = 15,
    Other = 16,
};

struct ExtensionKinds {
    std::string_view extension; // lower case
    ListingCategory listing;
    DocumentText text;
    StorageGroup storage;
    PreviewClass preview;
    KindName kind_name;
    IndexMedia index;
    FileKind glyph; // never Folder; AppBundle names folders and files alike
    bool app_filter; // the kind filter's "app"
};

// The row of an extension given in lower case (each use lowers as it always
// has); none for an extension of no row.
const ExtensionKinds* extension_kinds(std::string_view lowered_extension);

// The extensions of the index's rows of these media kinds, in the order its
// records of the media engines list them.
std::vector<std::string> index_media_extensions(std::initializer_list<IndexMedia> kinds);

} // namespace vorna::core
