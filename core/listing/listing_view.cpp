#include "core/listing/listing_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/freed_memory.h"
#include "base/utf8.h"
#include "core/entry/listing_filter.h"
#include "core/fs/parallel_items.h"
#include "core/naming/fold.h"
#include "core/naming/unicode.h"
#include "core/naming/white_space.h"
#include "core/path/path.h"
#include "core/text/kind_names.h"
#include "core/text/unicode_case.h"

namespace vorna::core {

namespace {

bool has_finite(const std::optional<double>& time) {
    return time && std::isfinite(*time);
}

// Newest first; entries without a usable time keep their order after the rest.
void sort_by_last_use(std::vector<const Entry*>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        if (!has_finite(a->last_used)) return false;
        if (!has_finite(b->last_used)) return true;
        return *a->last_used > *b->last_used;
    });
}

// Days since 1970-01-01 to a proleptic Gregorian year and month.
YearMonth civil_month(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153; // March is 0
    const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return YearMonth{.year = year, .month = static_cast<std::uint8_t>(month)};
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A selection at most this many times smaller than the rows is looked up
// key by key; a larger one is found in a pass over the rows.
constexpr std::size_t rows_per_key_looked_up = 4;

// Walks the rows `before` beside the rows `now` and calls `each(key, at)`
// for each row before that was selected (every row, without
// `selected_before`), `at` being where its key is now, if anywhere; the
// rows come in their order before. Looking every selected key up in the
// new rows costs a few cache misses each, tens of milliseconds for a
// hundred thousand; a reload brings the rows mostly in the same order, so
// only a row that differs is looked up.
template <typename Each>
void walk_rows_before(const RowKeys& before, const RowPaths& before_paths, const RowKeys& now_keys,
                      const RowPaths& now_paths, const std::vector<std::size_t>* selected_before, Each&& each) {
    std::size_t next_selected = 0; // into `selected_before`
    const std::size_t now_count = now_keys.size();
    std::size_t now = 0;
    std::size_t now_checked = 0; // rows now below this were looked up in the rows before
    for (std::size_t was = 0; was < before.size(); ++was) {
        const std::string_view key = before.key_at(before_paths, was);
        bool selected = true;
        if (selected_before != nullptr) {
            selected = next_selected < selected_before->size() && (*selected_before)[next_selected] == was;
            if (selected) ++next_selected;
        }
        // Rows new since are passed; a row that was there but elsewhere stops the walk.
        for (; now < now_count && now_keys.key_at(now_paths, now) != key; ++now) {
            if (now < now_checked) break;
            now_checked = now + 1;
            if (before.contains(before_paths, now_keys.key_at(now_paths, now))) break;
        }
        std::optional<std::size_t> at;
        if (now < now_count && now_keys.key_at(now_paths, now) == key) {
            at = now++;
        } else if (selected) {
            at = now_keys.position_of(now_paths, key); // moved, or gone
        }
        if (selected) each(key, at);
    }
}

// Positions found in the order of the rows before, made ascending.
void sort_if_needed(std::vector<std::size_t>& positions, bool in_order) {
    if (!in_order) std::ranges::sort(positions);
}

bool is_drive_or_unc(std::string_view path) {
    if (path.size() < 2) return false;
    const auto c = static_cast<unsigned char>(path[0]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return (letter && path[1] == ':') || (path[0] == '\\' && path[1] == '\\');
}

GroupKey group_key_for(const Entry& entry, ViewGrouping grouping, std::int64_t utc_offset) {
    switch (grouping) {
    case ViewGrouping::FirstLetter:
        return GroupKey{GroupKey::Letter{first_letter_of(entry)}};
    case ViewGrouping::Size:
        if (!entry.is_file) return GroupKey{GroupKey::Folders{}};
        return GroupKey{GroupKey::Size{size_bucket(entry.size)}};
    case ViewGrouping::Month:
        if (!entry.modified) return GroupKey{GroupKey::Month{}};
        return GroupKey{GroupKey::Month{month_of(*entry.modified, utc_offset)}};
    default: // Kind, and any value the model does not know
        if (!entry.is_file) return GroupKey{GroupKey::Folders{}};
        return GroupKey{GroupKey::Kind{kind_name_ko(entry.kind_label, entry.name())}};
    }
}

} // namespace

SizeBucket size_bucket(std::optional<std::uint64_t> size) {
    if (!size) return SizeBucket::Unknown;
    if (*size == 0) return SizeBucket::Empty;
    if (*size < 16384) return SizeBucket::Below16KiB;
    if (*size < 1048576) return SizeBucket::Below1MiB;
    if (*size < 134217728) return SizeBucket::Below128MiB;
    if (*size < 1073741824) return SizeBucket::Below1GiB;
    return SizeBucket::Huge;
}

YearMonth month_of(double modified, std::int64_t utc_offset) {
    std::int64_t seconds = 0;
    if (std::isnan(modified)) {
        seconds = 0;
    } else if (modified >= 9.223372036854775e18) {
        seconds = std::numeric_limits<std::int64_t>::max();
    } else if (modified <= -9.223372036854775e18) {
        seconds = std::numeric_limits<std::int64_t>::min();
    } else {
        seconds = static_cast<std::int64_t>(modified); // truncates toward zero
    }
    return civil_month(floor_div(saturating_add(seconds, utc_offset), 86400));
}

std::string first_letter_of(const Entry& entry) {
    const std::vector<char32_t> folded = to_code_points(fold_text(entry.title()));
    if (folded.empty()) return "#";
    const char32_t c = folded.front();
    std::string letter;
    if (c >= 0xAC00 && c <= 0xD7A3) {
        static constexpr char32_t initials[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                                  0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                                  0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
        base::append_utf8(letter, initials[(c - 0xAC00) / 588]);
    } else if (c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        letter.push_back(static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c));
    } else if (c >= 0x80 && is_letter(c)) {
        std::string single;
        base::append_utf8(single, c);
        const std::vector<char32_t> upper = to_code_points(upper_case(single));
        base::append_utf8(letter, upper.empty() ? c : upper.front());
    } else {
        letter = "#";
    }
    return letter;
}

const std::vector<Entry>& View::no_entries() {
    static const std::vector<Entry> none;
    return none;
}

void View::replace_entries(std::vector<Entry> new_entries, std::shared_ptr<const NaturalKeys> title_keys) {
    selection.clear();
    anchor.reset();
    cursor.reset();
    filter.clear();
    children.clear();
    load_entries(std::move(new_entries), std::move(title_keys));
    after_large_listing();
}

void View::update_entries(std::vector<Entry> new_entries) {
    children.clear();
    load_entries(std::move(new_entries));
    after_large_listing();
}

void View::load_entries(std::vector<Entry> new_entries, std::shared_ptr<const NaturalKeys> title_keys) {
    entries_ = std::make_shared<const std::vector<Entry>>(std::move(new_entries));
    if (title_keys && title_keys->size() == entries_->size()) title_keys_ = std::move(title_keys);
    rebuild_rows();
}

void return_freed_listing_memory(std::size_t count) {
    constexpr std::size_t large = 10'000;
    if (count >= large) base::return_freed_memory();
}

void View::after_large_listing() const {
    return_freed_listing_memory(entries().size());
}

bool View::take_rows_of(View& built, bool keep_selection, CarriedSelection* carried) {
    std::optional<std::vector<std::size_t>> kept_positions;
    std::optional<SelectedTotals> kept_totals;
    // Found for this selection on these very rows: nothing changed since.
    const bool use_carried = keep_selection && carried != nullptr && carried->stamp == selection_stamp_ &&
                             carried->selection_size == selection.size() &&
                             carried->rows_stamp == built.selection_stamp_;
    if (keep_selection) {
        const std::vector<std::size_t>* selected_before =
            positions_counted() ? &counted_positions_->positions : nullptr;
        built.selection = std::move(selection);
        built.anchor = std::move(anchor);
        built.cursor = std::move(cursor);
        if (use_carried) {
            for (const std::string& key : carried->gone)
                built.selection.erase(key);
            built.drop_anchor_and_cursor_without_rows();
            kept_positions = std::move(carried->positions);
            kept_totals = carried->totals;
        } else {
            kept_positions = built.drop_selection_without_rows(row_keys_, row_paths(), selected_before);
        }
    }
    // Moving keeps every entry where it is, so the rows stay pointed at them.
    std::swap(*this, built);
    stamp_selection();
    built.stamp_selection();
    if (kept_positions) {
        counted_positions_ = CountedPositions{.stamp = selection_stamp_,
                                              .selection_size = selection.size(),
                                              .positions = std::move(*kept_positions),
                                              .totals = kept_totals};
    }
    return use_carried;
}

std::shared_ptr<View::SelectionImage> View::selection_image() const {
    const std::size_t row_count = row_keys_.size();
    if (selection.empty() || !children.empty() || selection.size() * rows_per_key_looked_up < row_count) return nullptr;
    auto image = std::make_shared<SelectionImage>();
    image->stamp = selection_stamp_;
    image->selection_size = selection.size();
    image->entries = entries_;
    image->rows = rows;
    image->positions = entry_positions_;
    image->keys = row_keys_; // its texts are in `entries` (read through `rows`), or copied with it
    image->all = selection.size() == row_count;
    if (!image->all) image->selected = selected_positions();
    return image;
}

View::CarriedSelection View::carry_selection(const SelectionImage& image) const {
    CarriedSelection carried{
        .stamp = image.stamp, .selection_size = image.selection_size, .rows_stamp = selection_stamp_};
    carried.positions.reserve(image.all ? image.keys.size() : image.selected.size());
    bool in_order = true;
    walk_rows_before(image.keys, image.paths(), row_keys_, row_paths(), image.all ? nullptr : &image.selected,
                     [&](std::string_view key, std::optional<std::size_t> at) {
                         if (!at) {
                             carried.gone.emplace_back(key);
                             return;
                         }
                         in_order = in_order && (carried.positions.empty() || carried.positions.back() < *at);
                         carried.positions.push_back(*at);
                     });
    sort_if_needed(carried.positions, in_order);
    carried.totals = totals_of(carried.positions);
    return carried;
}

void View::stamp_selection() {
    // Views are made on several threads (a listing's rows off the window's).
    static std::atomic<std::uint64_t> last{0};
    selection_stamp_ = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void View::drop_selection_without_rows() {
    stamp_selection();
    std::erase_if(selection, [&](const std::string& key) { return !position_of_key(key); });
    drop_anchor_and_cursor_without_rows();
}

void View::drop_anchor_and_cursor_without_rows() {
    if (anchor && !position_of_key(*anchor)) anchor.reset();
    if (cursor && !position_of_key(*cursor)) cursor.reset();
}

std::optional<std::vector<std::size_t>>
View::drop_selection_without_rows(const RowKeys& before, const RowPaths& before_paths,
                                  const std::vector<std::size_t>* selected_before) {
    if (selection.size() * rows_per_key_looked_up < before.size()) {
        drop_selection_without_rows();
        return std::nullopt;
    }
    // A large selection holds keys of the rows before: walked beside the
    // rows now. Knowing which rows before were selected, the walk also finds
    // where they are now; without, every row before is asked for.
    stamp_selection();
    std::optional<std::vector<std::size_t>> kept;
    if (selected_before != nullptr) kept.emplace().reserve(selected_before->size());
    bool in_order = true;
    walk_rows_before(before, before_paths, row_keys_, row_paths(), selected_before,
                     [&](std::string_view key, std::optional<std::size_t> at) {
                         if (!at) {
                             if (const auto found = selection.find(key); found != selection.end())
                                 selection.erase(found);
                         } else if (kept) {
                             in_order = in_order && (kept->empty() || kept->back() < *at);
                             kept->push_back(*at);
                         }
                     });
    if (kept) sort_if_needed(*kept, in_order);
    drop_anchor_and_cursor_without_rows();
    return kept;
}

void View::set_filter(std::string_view text) {
    filter = trim_white_space(text);
    rebuild_rows();
}

bool View::set_children(std::string_view path, std::vector<Entry> folder_entries) {
    const Entry* row = entry_by_path(path);
    if (row == nullptr || row->is_file || !filter.empty()) return false;
    children.insert_or_assign(resolve_key(path), std::move(folder_entries));
    rebuild_rows();
    return true;
}

bool View::collapse(std::string_view path) {
    if (children.erase(resolve_key(path)) == 0) return false;
    rebuild_rows();
    return true;
}

bool View::is_expanded(std::string_view path) const {
    return children.contains(resolve_key(path));
}

void View::set_sort_context(TagsByPathKey context) {
    sort_context = std::move(context);
    if (sort_key == ColumnKind::tags) rebuild_rows();
}

View::View(const View& other)
    : sort_context(other.sort_context), utc_offset(other.utc_offset), kinds(other.kinds), ascending(other.ascending),
      recent_order(other.recent_order), show_hidden(other.show_hidden), grouping(other.grouping),
      sort_key(other.sort_key), filter(other.filter), children(other.children), rows(other.rows),
      group_headers(other.group_headers), aliases(other.aliases), selection(other.selection), anchor(other.anchor),
      cursor(other.cursor),
      entries_(other.entries_ ? std::make_shared<const std::vector<Entry>>(*other.entries_) : nullptr),
      row_keys_(other.row_keys_), entry_positions_(other.entry_positions_) {
    repoint_rows(other); // and so the keys that are their entries' paths read this view's copies
    stamp_selection();   // no stamp of the original is shared, nor one that no view has
}

View& View::operator=(const View& other) {
    if (this != &other) *this = View(other);
    return *this;
}

// Rows copied from `from` point at its entries: each is moved to the entry
// at the same place in this view's own copy.
void View::repoint_rows(const View& from) {
    const auto inside = [](const Entry* entry, const std::vector<Entry>& level) {
        return !level.empty() && entry >= level.data() && entry < level.data() + level.size();
    };
    for (ListingRow& row : rows) {
        EntryRow* entry_row = row.entry_row();
        if (entry_row == nullptr) continue;
        const Entry* entry = entry_row->entry();
        if (inside(entry, from.entries())) {
            *entry_row = EntryRow(entries().data() + (entry - from.entries().data()), entry_row->depth());
            continue;
        }
        for (const auto& [key, level] : from.children) {
            if (!inside(entry, level)) continue;
            *entry_row = EntryRow(children.at(key).data() + (entry - level.data()), entry_row->depth());
            break;
        }
    }
}

std::vector<const Entry*> View::filter_and_sort(const std::vector<Entry>& level) const {
    std::vector<const Entry*> visible =
        filter_listing_entries(level, ListingFilter{.text = filter, .show_hidden = show_hidden, .kinds = kinds});
    if (recent_order) {
        sort_by_last_use(visible);
    } else {
        // The keys made as the entries were read serve their level.
        std::optional<KeyedTitles> titles;
        if (title_keys_ && entries_ && level.data() == entries_->data()) titles.emplace(*title_keys_, level);
        sort_entry_refs(visible, sort_key, ascending, sort_context, spread_over_kept_threads(), titles ? &*titles : nullptr);
    }
    return visible;
}

void View::rebuild_rows() {
    stamp_selection();
    // Fresh vectors: a small folder does not keep a large one's capacity.
    rows = {};
    group_headers = {};
    row_keys_.clear();
    entry_positions_ = {};
    const std::vector<Entry>& loaded = entries();
    const std::vector<const Entry*> visible = filter_and_sort(loaded);
    rows.reserve(visible.size());
    // The keys of the shown entries are made in the order the entries are
    // held, and the rows then take them in their own order: reading every
    // path in sorted order instead misses the cache at nearly every entry of
    // a large folder.
    std::vector<RowKey> made(loaded.size());
    bool windows_paths = !children.empty();
    {
        // Each entry is shown at most once, so when as many are shown as
        // are held, all are.
        const bool all_shown = visible.size() == loaded.size();
        std::vector<bool> shown(all_shown ? 0 : loaded.size(), false);
        if (!all_shown) {
            for (const Entry* entry : visible)
                shown[entry_place(entry)] = true;
        }
        // No room for key texts ahead: nearly every path is its own key, and
        // telling which would read every path once more.
        row_keys_.reserve(row_paths(), visible.size());
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            if (!all_shown && !shown[i]) continue;
            made[i] = row_keys_.stage_path(loaded[i].path);
            windows_paths = windows_paths || is_drive_or_unc(loaded[i].path);
        }
    }
    // A later sort of these entries keys their titles itself: the keys take
    // as much memory again as the rows, for as long as the listing is shown.
    title_keys_.reset();
    if (grouping == ViewGrouping::None || !children.empty()) {
        append_tree_rows(visible, 0, made);
    } else {
        append_grouped_rows(visible, made);
    }

    drop_selection_without_rows();

    aliases.clear();
    for (std::size_t i = 0; windows_paths && i < entry_row_count(); ++i) {
        const Entry& entry = *entry_row(i).entry();
        if (!is_drive_or_unc(entry.path)) continue;
        const std::string_view key = row_keys()[i];
        std::string alias = lower_case(key);
        auto [slot, inserted] = aliases.try_emplace(std::move(alias), key);
        if (!inserted) slot->second.reset(); // two rows answer to it: ambiguous
    }
}

void View::append_tree_rows(const std::vector<const Entry*>& level, std::uint32_t depth, std::span<RowKey> made) {
    // Keys made ahead sit in entry order, far apart in row order: the key a
    // few rows on, and then its slot, are fetched while this row is added.
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < level.size(); ++i) {
        const Entry* entry = level[i];
        if (!made.empty() && i + 2 * ahead < level.size()) __builtin_prefetch(&made[entry_place(level[i + 2 * ahead])]);
        if (!made.empty() && i + ahead < level.size()) row_keys_.prefetch(made[entry_place(level[i + ahead])].hash);
        const bool added = made.empty() ? row_keys_.add_path(row_paths(), entry->path)
                                        : row_keys_.add(row_paths(), made[entry_place(entry)]);
        if (!added) continue; // a path is shown once
        rows.push_back(EntryRow(entry, depth));
        if (children.empty() || entry->is_file) continue;
        const auto found = children.find(std::string(row_keys().back()));
        if (found != children.end()) append_tree_rows(filter_and_sort(found->second), depth + 1, {});
    }
}

void View::append_grouped_rows(const std::vector<const Entry*>& level, std::span<RowKey> made) {
    struct Group {
        GroupKey key;
        std::vector<std::size_t> members; // positions in level
    };
    std::vector<Group> groups;
    // Views of the staged keys, whose texts stay put: nothing more is staged here.
    std::unordered_set<std::string_view> seen;
    seen.reserve(level.size());
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (!seen.insert(row_keys_.staged_text(made[entry_place(level[i])])).second) continue;
        GroupKey group_key = group_key_for(*level[i], grouping, utc_offset);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.key == group_key; });
        if (group == groups.end()) {
            groups.push_back(Group{.key = std::move(group_key)});
            group = groups.end() - 1;
        }
        group->members.push_back(i);
    }
    if (grouping == ViewGrouping::Size) {
        const auto rank = [](const Group& g) {
            if (const auto* size = std::get_if<GroupKey::Size>(&g.key.value)) return static_cast<int>(size->bucket) + 1;
            return 0; // folders first
        };
        std::stable_sort(groups.begin(), groups.end(),
                         [&](const Group& a, const Group& b) { return rank(a) < rank(b); });
    } else if (grouping == ViewGrouping::Month) {
        const auto date = [](const Group& g) { return std::get<GroupKey::Month>(g.key.value).date; };
        std::stable_sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
            const auto da = date(a);
            const auto db = date(b);
            if (!da) return false;
            if (!db) return true;
            return *da > *db;
        });
    }
    rows.reserve(rows.size() + groups.size() + level.size());
    entry_positions_.reserve(level.size());
    group_headers.reserve(groups.size());
    for (Group& group : groups) {
        rows.push_back(ListingRow::group_header(static_cast<std::uint32_t>(group_headers.size())));
        group_headers.push_back(GroupHeaderRow{.key = std::move(group.key), .count = group.members.size()});
        for (std::size_t i : group.members) {
            entry_positions_.push_back(static_cast<std::uint32_t>(rows.size()));
            rows.push_back(EntryRow(level[i], 0));
            row_keys_.add(row_paths(), made[entry_place(level[i])]);
        }
    }
}

std::string View::resolve_key(std::string_view path) const {
    std::string key = row_key_of(path);
    if (position_of_key(key)) return key;
    const auto found = aliases.find(row_key_form(path_key(path)));
    if (found != aliases.end() && found->second) return *found->second;
    return key;
}

const Entry* View::entry_by_path(std::string_view path) const {
    const auto position = position_of_key(resolve_key(path));
    if (!position) return nullptr;
    return entry_row(*position).entry();
}

bool View::is_selected(std::string_view path) const {
    return selection.contains(resolve_key(path));
}

std::optional<std::string> View::cursor_path() const {
    const auto position = cursor_row_index();
    if (!position) return std::nullopt;
    return entry_row(*position).entry()->path;
}

std::optional<std::size_t> View::cursor_row_index() const {
    if (!cursor) return std::nullopt;
    return position_of_key(*cursor);
}

const EntryRow& View::entry_row(std::size_t position) const {
    return *rows[row_of_position(position)].entry_row();
}

std::optional<std::size_t> View::position_of_row(std::size_t row) const {
    if (entry_positions_.empty()) {
        if (row >= rows.size()) return std::nullopt;
        return row;
    }
    const auto found = std::lower_bound(entry_positions_.begin(), entry_positions_.end(), row);
    if (found == entry_positions_.end() || *found != row) return std::nullopt;
    return static_cast<std::size_t>(found - entry_positions_.begin());
}

const GroupHeaderRow* View::group_header(std::size_t row) const {
    if (!rows[row].is_group_header()) return nullptr;
    return &group_headers[rows[row].group_header_index()];
}

std::vector<const EntryRow*> View::entry_rows() const {
    std::vector<const EntryRow*> out;
    out.reserve(entry_row_count());
    for (std::size_t position = 0; position < entry_row_count(); ++position)
        out.push_back(&entry_row(position));
    return out;
}

const std::vector<std::size_t>& View::selected_positions() const {
    if (!positions_counted()) {
        counted_positions_ = CountedPositions{
            .stamp = selection_stamp_, .selection_size = selection.size(), .positions = find_selected_positions()};
    }
    return counted_positions_->positions;
}

std::vector<std::size_t> View::find_selected_positions() const {
    std::vector<std::size_t> positions;
    const std::size_t row_count = row_keys_.size();
    if (selection.empty() || row_count == 0) return positions;
    // The selection holds row keys only (its keys leave with their rows), so
    // one as large as the rows holds every row.
    if (selection.size() == row_count) {
        positions.resize(row_count);
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        return positions;
    }
    positions.reserve(selection.size());
    // A selection much smaller than the rows (one row of a large folder) is
    // looked up key by key: a pass over every row's key would hash them all.
    if (selection.size() * rows_per_key_looked_up < row_count) {
        for (const std::string& key : selection) {
            if (const auto position = position_of_key(key)) positions.push_back(*position);
        }
        std::ranges::sort(positions);
        return positions;
    }
    for (std::size_t i = 0; i < row_count; ++i) {
        if (selection.contains(row_keys_.key_at(row_paths(), i))) positions.push_back(i);
    }
    return positions;
}

std::vector<std::string> View::selected_paths() const {
    std::vector<std::string> paths;
    const std::vector<std::size_t>& positions = selected_positions();
    paths.reserve(positions.size());
    for (const std::size_t position : positions)
        paths.push_back(entry_row(position).entry()->path);
    return paths;
}

View::SelectedTotals View::selected_totals() const {
    const std::vector<std::size_t>& positions = selected_positions();
    if (!counted_positions_->totals) counted_positions_->totals = totals_of(positions);
    return *counted_positions_->totals;
}

View::SelectedTotals View::totals_of(const std::vector<std::size_t>& positions) const {
    SelectedTotals totals{.count = positions.size()};
    for (const std::size_t position : positions) {
        const Entry& entry = *entry_row(position).entry();
        totals.size += entry.size.value_or(0);
        if (!entry.is_file) {
            ++totals.folders;
        } else if (entry.size) {
            totals.file_bytes += *entry.size;
        }
    }
    return totals;
}

void View::select(std::size_t row, bool extend, bool toggle) {
    if (row >= row_keys().size()) return;
    stamp_selection();
    const std::string key(row_keys()[row]);
    if (extend) {
        const std::size_t other = (anchor ? position_of_key(*anchor) : std::nullopt).value_or(row);
        if (!toggle) selection.clear();
        for (std::size_t i = std::min(row, other); i <= std::max(row, other); ++i)
            selection.emplace(row_keys()[i]);
        cursor = key;
    } else if (toggle) {
        if (selection.erase(key) == 0) selection.insert(key);
        anchor = key;
        cursor = key;
    } else {
        selection.clear();
        selection.insert(key);
        anchor = key;
        cursor = key;
    }
}

void View::select_path(std::string_view path, bool extend, bool toggle) {
    if (const auto position = position_of_key(resolve_key(path))) select(*position, extend, toggle);
}

void View::select_paths(std::span<const std::string> paths) {
    bool first = true;
    for (const std::string& path : paths) {
        std::string key = resolve_key(path);
        if (!position_of_key(key)) continue;
        if (first) {
            // Stamped only now: paths none of which is a row change nothing,
            // and what was counted from the selection still holds.
            stamp_selection();
            selection.clear();
            first = false;
        } else if (selection.contains(key)) {
            continue; // a repeated path leaves the cursor at its first place
        }
        selection.insert(key);
        anchor = key;
        cursor = std::move(key);
    }
}

void View::select_all() {
    stamp_selection();
    selection.reserve(row_keys().size());
    for (const std::string_view key : row_keys())
        selection.emplace(key);
    if (cursor) return;
    if (row_keys().empty()) {
        anchor.reset();
    } else {
        cursor = std::string(row_keys().front());
        anchor = cursor;
    }
}

void View::clear_selection() {
    stamp_selection();
    selection.clear();
    anchor.reset();
    cursor.reset();
}

void View::move_cursor_by(std::int64_t delta, bool extend) {
    const std::size_t count = row_keys().size();
    if (count == 0) return;
    std::size_t target = 0;
    if (const auto position = cursor_row_index()) {
        const auto last = static_cast<std::int64_t>(count - 1);
        const std::int64_t moved = static_cast<std::int64_t>(*position) + std::clamp<std::int64_t>(delta, -last, last);
        target = static_cast<std::size_t>(std::clamp<std::int64_t>(moved, 0, last));
    } else {
        target = delta < 0 ? count - 1 : 0;
    }
    if (extend && !anchor) anchor = cursor;
    select(target, extend, false);
}

void View::select_first(bool extend) {
    if (row_keys().empty()) return;
    if (extend && !anchor) anchor = cursor;
    select(0, extend, false);
}

void View::select_last(bool extend) {
    if (row_keys().empty()) return;
    if (extend && !anchor) anchor = cursor;
    select(row_keys().size() - 1, extend, false);
}

bool View::select_by_typing(std::string_view typed) {
    std::string query = fold_text(typed);
    if (query.empty()) return false;
    const std::vector<char32_t> query_points = to_code_points(query);
    const bool repeated = query_points.size() > 1 && std::all_of(query_points.begin(), query_points.end(),
                                                                 [&](char32_t c) { return c == query_points[0]; });
    if (repeated) {
        query.clear();
        base::append_utf8(query, query_points[0]);
    }
    const bool single = repeated || query_points.size() == 1;
    const std::size_t count = row_keys().size();
    if (count == 0) return false;
    std::size_t start = 0;
    if (const auto position = cursor_row_index()) start = *position + (single ? 1 : 0);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t position = (start + k) % count;
        if (fold_text(entry_row(position).entry()->title()).starts_with(query)) {
            select(position, false, false);
            return true;
        }
    }
    return false;
}

} // namespace vorna::core
