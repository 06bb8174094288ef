// A folder's contents as the explorer's listing entries. Links are followed
// only to decide whether an entry behaves as a folder or a file.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/explorer/standard_places.h"
#include "core/fs/local_file_system.h"
#include "core/text/ui_language.h"

namespace vorna::core {

// The kind label (a catalog text id) of a name, given whether it is a file.
// Where none is given, the catalog's kind names (kind_text_id) label the entries.
using KindLabelFn = std::function<TextId(std::string_view name, bool is_file)>;

// Why a folder could not be read, in the language.
std::string listing_error_text(UiLanguage language, const FsError& error);

// The entries in the order the file system gave them, or one sentence saying
// why the folder could not be read.
std::expected<std::vector<Entry>, std::string> list_folder_entries(UiLanguage language, const LocalFileSystem& fs,
                                                                   std::string_view folder,
                                                                   const KindLabelFn& kind_label = {});

// The same with the natural keys of the entries' titles, made while the
// metadata is read, for the listing's first sort (none when an entry
// vanished meanwhile).
struct FolderListing {
    std::vector<Entry> entries;
    std::shared_ptr<const NaturalKeys> title_keys;
};
std::expected<FolderListing, std::string> list_folder_listing(UiLanguage language, const LocalFileSystem& fs,
                                                              std::string_view folder,
                                                              const KindLabelFn& kind_label = {});

// The folders of a folder for the sidebar tree, ordered by folded name; the
// error text is Korean.
std::expected<std::vector<SidebarItem>, std::string>
list_subfolders(const LocalFileSystem& fs, std::string_view folder, bool show_hidden,
                const KindLabelFn& kind_label = {});

} // namespace vorna::core
