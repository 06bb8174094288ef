// The model behind one tab's listing: the loaded entries, the rows derived
// from them (filter text, hidden rule, kind filter, sort, grouping, expanded
// folders) and the selection, cursor and anchor. Rows, selection, cursor and
// anchor refer to entries by key (`row_key_of` the entry's path: its
// `normalize_path` form, spelled so that the usual path is its own key), so
// they survive reloads and re-sorting. No operation fails or touches the
// disk; paths that match no row leave the model as it was.
//
// The reducer sets the settings fields (`sort_key`, `grouping`, ...) and then
// calls `rebuild_rows`; the operations that change entries, filter or
// children rebuild by themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/entry/column_kind.h"
#include "core/entry/entry.h"
#include "core/entry/listing_sort.h"
#include "core/listing/listing_row.h"
#include "core/listing/row_keys.h"

namespace vorna::core {

enum class ViewGrouping : std::uint8_t { None = 0, Kind = 1, FirstLetter = 2, Size = 3, Month = 4 };

// Kind categories of the filter: 1 app, 2 folder, 4 document, 8 pdf,
// 16 image, 32 video, 64 audio, 128 archive.
using KindSet = std::uint16_t;

enum class SizeBucket : std::uint8_t {
    Unknown = 0,
    Empty = 1,
    Below16KiB = 2,
    Below1MiB = 3,
    Below128MiB = 4,
    Below1GiB = 5,
    Huge = 6,
};

SizeBucket size_bucket(std::optional<std::uint64_t> size);

// Reading, ordering and dropping a large folder's entries leaves megabytes
// of freed blocks (the raw records of the listing thread, the sort keys, the
// made keys, a replaced listing) that would otherwise stay resident beside
// the entries for as long as the folder is shown: after work on `count`
// entries, their pages are given back when there are enough to matter.
void return_freed_listing_memory(std::size_t count);

struct YearMonth {
    std::int64_t year = 1970;
    std::uint8_t month = 1; // 1 to 12
    friend auto operator<=>(const YearMonth&, const YearMonth&) = default;
};

// The month of a modification time seen `utc_offset` seconds east of UTC.
YearMonth month_of(double modified, std::int64_t utc_offset);

// The letter an entry is filed under when grouping by first letter: the
// initial consonant of a Hangul syllable, an upper-case letter, or "#".
std::string first_letter_of(const Entry& entry);

struct GroupKey {
    struct Folders {
        friend bool operator==(const Folders&, const Folders&) = default;
    };
    struct Kind {
        std::string label; // the kind label of the files in the group
        friend bool operator==(const Kind&, const Kind&) = default;
    };
    struct Letter {
        std::string letter; // one character, UTF-8
        friend bool operator==(const Letter&, const Letter&) = default;
    };
    struct Size {
        SizeBucket bucket = SizeBucket::Unknown;
        friend bool operator==(const Size&, const Size&) = default;
    };
    struct Month {
        std::optional<YearMonth> date; // none: the group of entries without a date
        friend bool operator==(const Month&, const Month&) = default;
    };
    std::variant<Folders, Kind, Letter, Size, Month> value;

    friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

struct GroupHeaderRow {
    GroupKey key;
    std::size_t count = 0; // entry rows in the group
    friend bool operator==(const GroupHeaderRow&, const GroupHeaderRow&) = default;
};

struct View {
    // ---- Settings: set by the reducer, followed by rebuild_rows().
    TagsByPathKey sort_context;
    std::int64_t utc_offset = 0; // seconds added to times before month groups
    KindSet kinds = 0;
    bool ascending = true;
    bool recent_order = false; // order by last use, newest first
    bool show_hidden = false;
    ViewGrouping grouping = ViewGrouping::None;
    ColumnKind sort_key = ColumnKind::name;

    // ---- Content.
    // As loaded, unfiltered; never changed in place, only replaced whole.
    const std::vector<Entry>& entries() const { return entries_ ? *entries_ : no_entries(); }
    std::string filter; // trimmed
    // Loaded children of expanded folder rows, unfiltered, by folder key.
    std::unordered_map<std::string, std::vector<Entry>> children;

    // ---- Derived by rebuild_rows().
    std::vector<ListingRow> rows;
    std::vector<GroupHeaderRow> group_headers; // in row order, for the header rows
    // Lower-cased keys of drive-letter and UNC rows; none when two rows share
    // one. Other rows need no alias: their key is their only spelling.
    std::unordered_map<std::string, std::optional<std::string>> aliases;

    // ---- Selection.
    // Asked with a key's view (`row_keys()[i]`) without a copy.
    std::unordered_set<std::string, KeyTextHash, std::equal_to<>> selection;
    std::optional<std::string> anchor; // fixed end of a range selection
    std::optional<std::string> cursor; // the row the keyboard acts on

    // A new place: selection, cursor, anchor, filter and children cleared.
    // `title_keys`, made for these entries as they were read, serve the
    // first sort of their rows and are then let go.
    void replace_entries(std::vector<Entry> new_entries, std::shared_ptr<const NaturalKeys> title_keys = nullptr);
    // The same place reloaded: selection, cursor, anchor and filter kept
    // where their rows still exist; children cleared.
    void update_entries(std::vector<Entry> new_entries);
    // Takes the settings, entries and rows of `built`, a view made apart (on
    // another thread) with no children, and hands it this view's old content
    // in exchange, so that its owner frees that wherever it runs.
    // `keep_selection`: the same place reloaded, the selection, cursor and
    // anchor kept where their rows still exist; otherwise they are cleared.
    // `carried`, what `built.carry_selection` found for this view's
    // selection, stands for that work when neither the selection nor the
    // rows of either view changed since; true when it was used (its
    // positions are then moved out).
    struct CarriedSelection;
    bool take_rows_of(View& built, bool keep_selection, CarriedSelection* carried = nullptr);
    // The entries of a view made apart, its rows built with its settings.
    void load_entries(std::vector<Entry> new_entries, std::shared_ptr<const NaturalKeys> title_keys = nullptr);
    void set_filter(std::string_view text);
    // Keeps the children of a folder row; false (dropped) for an unknown
    // path, a file row, or while a filter text is set.
    bool set_children(std::string_view path, std::vector<Entry> folder_entries);
    bool collapse(std::string_view path);
    bool is_expanded(std::string_view path) const;
    void set_sort_context(TagsByPathKey context);

    View() = default;
    // A copy's rows point at the copy's own entries.
    View(const View& other);
    View& operator=(const View& other);
    View(View&&) = default;
    View& operator=(View&&) = default;

    // The visible entries of one level, filtered and ordered (pointers into `level`).
    std::vector<const Entry*> filter_and_sort(const std::vector<Entry>& level) const;
    void rebuild_rows();

    // Selection at an entry-row position (group headers are not positions).
    void select(std::size_t row, bool extend, bool toggle);
    void select_path(std::string_view path, bool extend, bool toggle);
    // Selects the paths that are rows, alone, in one pass; the cursor and
    // anchor go to the last of them. None being rows leaves all as it was.
    void select_paths(std::span<const std::string> paths);
    void select_all();
    void clear_selection();
    void move_cursor_by(std::int64_t delta, bool extend);
    void select_first(bool extend);
    void select_last(bool extend);
    // Type-ahead find from the cursor, wrapping; false when nothing matches.
    bool select_by_typing(std::string_view typed);

    // The key of the row a path from outside means (another letter case of
    // a drive-letter path finds its row when that is unambiguous).
    std::string resolve_key(std::string_view path) const;
    const Entry* entry_by_path(std::string_view path) const;
    bool is_selected(std::string_view path) const;
    std::optional<std::string> cursor_path() const;
    std::optional<std::size_t> cursor_row_index() const;

    std::size_t entry_row_count() const { return row_keys_.size(); }
    // Where the entry row at an entry-row position sits in `rows`.
    std::size_t row_of_position(std::size_t position) const {
        return entry_positions_.empty() ? position : entry_positions_[position];
    }
    // The entry-row position of a row of `rows`; none for a group header.
    std::optional<std::size_t> position_of_row(std::size_t row) const;
    // The header record of a row of `rows`; none for an entry row.
    const GroupHeaderRow* group_header(std::size_t row) const;
    const EntryRow& entry_row(std::size_t position) const;
    std::vector<const EntryRow*> entry_rows() const;
    // Keys of the entry rows, in row order.
    RowKeys::List row_keys() const { return row_keys_.in_order(row_paths()); }
    // Positions of the selected rows, ascending; found once per selection
    // stamp, valid until the selection or the rows change.
    const std::vector<std::size_t>& selected_positions() const;
    std::vector<std::string> selected_paths() const;
    // Changes whenever the selection or the rows may have changed, and is
    // never the same in two views with different content: what is made from
    // `selected_paths()` can be kept for as long as the stamp stays.
    std::uint64_t selection_stamp() const { return selection_stamp_; }
    struct SelectedTotals {
        std::size_t count = 0;
        std::uint64_t size = 0;       // of the selected rows that know theirs
        std::size_t folders = 0;      // selected rows that are not files
        std::uint64_t file_bytes = 0; // of the selected files that know their size
    };
    // The bars and the Info panel show these on every frame: counted once
    // per selection stamp.
    SelectedTotals selected_totals() const;

    // A reload of a large selection, carried over where its rows are made.
    // The window notes the selection when it asks for the listing; the
    // background task that makes the new rows finds there which selected
    // keys remain, where, and their totals; the arrival then takes that
    // instead of walking 100,000 rows, as long as the selection's stamp is
    // still the one noted (whatever changed it meanwhile wins).
    struct SelectionImage {
        std::uint64_t stamp = 0; // the selection's, when noted
        std::size_t selection_size = 0;
        // What `keys` read their texts from, kept alive for the other thread.
        std::shared_ptr<const std::vector<Entry>> entries;
        std::vector<ListingRow> rows;         // the rows then, pointing into `entries`
        std::vector<std::uint32_t> positions; // where the entry rows were among them, as `View` keeps it
        RowKeys keys;                         // the entry rows' keys then, in row order
        RowPaths paths() const { return RowPaths::of(rows, positions); }
        std::vector<std::size_t> selected; // their selected positions, unless `all`
        bool all = false;
    };
    // None where keeping the selection on arrival costs little (a selection
    // small beside the rows, or none) or where rows come from expanded
    // folders, whose entries are not shared.
    std::shared_ptr<SelectionImage> selection_image() const;
    struct CarriedSelection {
        std::uint64_t stamp = 0; // the image's
        std::size_t selection_size = 0;
        std::uint64_t rows_stamp = 0;       // this view's, when found: its rows are still these
        std::vector<std::string> gone;      // selected keys without a row here
        std::vector<std::size_t> positions; // where the others are, ascending
        SelectedTotals totals;
    };
    // Run on the view made apart, with the image of the view it will replace.
    CarriedSelection carry_selection(const SelectionImage& image) const;

  private:
    static const std::vector<Entry>& no_entries();
    void stamp_selection();
    std::optional<std::size_t> position_of_key(std::string_view key) const {
        return row_keys_.position_of(row_paths(), key);
    }
    // Where `row_keys_` reads the keys that are the rows' own paths.
    RowPaths row_paths() const { return RowPaths::of(rows, entry_positions_); }
    // `made` holds the keys of the loaded entries by their place in
    // `entries`, for the rows of that level; other levels make their own.
    void append_tree_rows(const std::vector<const Entry*>& level, std::uint32_t depth, std::span<RowKey> made);
    void append_grouped_rows(const std::vector<const Entry*>& level, std::span<RowKey> made);
    void repoint_rows(const View& from);
    void after_large_listing() const;
    void drop_selection_without_rows();
    // The same, for a selection made on the rows `before`, all of whose keys
    // it holds; given the selected positions in `before`, it answers the
    // selected positions now.
    std::optional<std::vector<std::size_t>>
    drop_selection_without_rows(const RowKeys& before, const RowPaths& before_paths,
                                const std::vector<std::size_t>* selected_before);
    void drop_anchor_and_cursor_without_rows();
    std::vector<std::size_t> find_selected_positions() const;
    SelectedTotals totals_of(const std::vector<std::size_t>& positions) const;
    bool positions_counted() const {
        return counted_positions_ && counted_positions_->stamp == selection_stamp_ &&
               counted_positions_->selection_size == selection.size();
    }
    // Where a loaded (not child) entry sits in `entries`.
    std::size_t entry_place(const Entry* entry) const { return static_cast<std::size_t>(entry - entries().data()); }

    // Shared with the images of a reload on its way (none: no entries).
    std::shared_ptr<const std::vector<Entry>> entries_;
    // Made for `entries_` as they were read, until their rows are first made.
    std::shared_ptr<const NaturalKeys> title_keys_;
    RowKeys row_keys_; // keys of the entry rows in order
    // Where each entry row sits in `rows`, ascending; empty while the rows
    // hold no group header, each entry row then sitting at its position.
    std::vector<std::uint32_t> entry_positions_;
    std::uint64_t selection_stamp_ = 0;
    // The selected rows as last found, and their totals once asked for.
    struct CountedPositions {
        std::uint64_t stamp = 0;
        std::size_t selection_size = 0;
        std::vector<std::size_t> positions;
        std::optional<SelectedTotals> totals;
    };
    mutable std::optional<CountedPositions> counted_positions_;
};

} // namespace vorna::core
