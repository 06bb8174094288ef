#pragma once
// One item of a listing or result list, wherever items are shown or acted on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/entry/entry_rare_fields.h"
#include "core/entry/optional_size.h"
#include "core/entry/optional_text.h"
#include "core/entry/optional_time.h"
#include "core/path/path.h"
#include "core/text/ui_language.h"

namespace vorna::core {

struct Entry {
    std::string path;  // the key of everything per item
    bool is_file = true;        // false only for folders
    bool hidden = false;
    // The kind name as its catalog text id (`kind_text_id`): Korean when
    // stored as data, translated when shown; 0 until a producer sets it.
    TextId kind_label = 0;
    OptionalSize size;  // bytes; absent for folders
    // Times in seconds since the Unix epoch, with fraction.
    OptionalTime modified;
    OptionalTime created;
    OptionalTime last_used;
    // When the item came to its folder (for a Trash item: when it was deleted).
    OptionalTime added() const { return rare_.added(); }
    void set_added(OptionalTime time) { rare_.set_added(time); }

    // A title shown instead of the name.
    const OptionalText& display_name() const { return rare_.display_name(); }
    void set_display_name(OptionalText text) { rare_.set_display_name(std::move(text)); }
    const OptionalText& version() const { return rare_.version(); }
    void set_version(OptionalText text) { rare_.set_version(std::move(text)); }
    const OptionalText& description() const { return rare_.description(); }
    void set_description(OptionalText text) { rare_.set_description(std::move(text)); }
    // Set by the Trash listing from the item's trash record and handed back
    // when the item is deleted for good; no column, sort or filter reads it.
    const OptionalText& trash_identity() const { return rare_.trash_identity(); }
    void set_trash_identity(OptionalText text) { rare_.set_trash_identity(std::move(text)); }
    // The folder a Trash item came from, shown as its original location.
    const OptionalText& original_location() const { return rare_.original_location(); }
    void set_original_location(OptionalText text) { rare_.set_original_location(std::move(text)); }

    // Name from the path, hidden when the name begins with ".", everything
    // optional absent and no kind label (0).
    static Entry make(std::string_view path, bool is_file);

    // The name shown and sorted by: the path's last component, so it follows
    // later changes of `path`, unless set_name kept a different name apart
    // (a Trash item's former name beside its place in the Trash), which stays
    // when `path` changes. The view lives as long as the entry is left
    // unchanged.
    std::string_view name() const {
        // Nearly every entry holds none of the rare fields: a sort reads the
        // name of each without a call here.
        if (!rare_.holds_record()) [[likely]] return path_file_name(path);
        return name_with_rare_fields();
    }
    // The text shown for the entry: its display name when it has one, else its name.
    std::string_view title() const {
        if (!rare_.holds_record()) [[likely]] return path_file_name(path);
        return display_name() ? std::string_view(*display_name()) : name_with_rare_fields();
    }
    // Keeps the name apart from the path, except that a name equal to the
    // path's last component is not stored (nearly every entry's), so that the
    // name then follows the path again.
    void set_name(std::string name);

    // Compares names as read, not how they are stored.
    bool operator==(const Entry& other) const;

private:
    std::string_view name_with_rare_fields() const;

    // The name when set apart, `added` and the five texts above, absent in
    // nearly every entry, behind one pointer.
    EntryRareFields rare_;
};

}  // namespace vorna::core
