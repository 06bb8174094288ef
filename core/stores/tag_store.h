// The process-wide tag store: one in-memory TagIndex per tags.json, shared by
// every window and thread of the process. Each change is made on a copy,
// written to the file under the store's mutex, and replaces the shared index
// only when the write succeeded, so memory never shows what the disk lacks.
// Other processes' later changes to the file are not seen; the last writer wins.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store_error.h"
#include "core/stores/path_move.h"
#include "core/stores/tags.h"

namespace vorna::core {

// The tags as the core uses them: shared, callable from any thread.
class TagSource {
public:
    virtual ~TagSource() = default;
    // The path's tags in stored order; empty when it has none.
    virtual std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view path) const = 0;
    // The path's tags become the names.
    virtual std::expected<void, StoreError> set_tags(std::string_view path, std::span<const std::string> names) = 0;
    // The tag names remembered as used, newest first.
    virtual std::vector<std::string> known_tags() const = 0;
    // The paths below root carrying one of the names, at most limit; none
    // when the source cannot search and the caller must look for itself.
    virtual std::optional<std::vector<std::string>> find_tagged(std::string_view root,
                                                                std::span<const std::string> names,
                                                                std::size_t limit) const = 0;
    // After items were moved or renamed (moves) and copied (copies, old path
    // the source): each new path gets the tags of its old one, a moved item's
    // old path keeps none. This form carries each item's own tags only.
    virtual std::expected<void, StoreError> carry_tags(std::span<const PathMove> moves,
                                                       std::span<const PathMove> copies);
};

class TagStore final : public TagSource {
public:
    // The shared store of the file at path, loaded when the first handle of it
    // is made; it lives while any handle does. A missing or unreadable file
    // loads as no tags; an unreadable one is set aside before the first write.
    static TagStore open(const std::filesystem::path& path);

    const std::filesystem::path& path() const;

    // Never fails: the in-memory index answers.
    std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view path) const override;
    // The path keeps an entry, with no tags, when no name is left.
    std::expected<void, StoreError> set_tags(std::string_view path, std::span<const std::string> names) override;
    std::vector<std::string> known_tags() const override;
    // Searches the in-memory index: the stored paths at or below root with a
    // tag that is the same tag as one of the names, in path-key order. The
    // items may be gone or reached through links; the caller checks them.
    std::optional<std::vector<std::string>> find_tagged(std::string_view root, std::span<const std::string> names,
                                                        std::size_t limit) const override;
    std::expected<void, StoreError> remove_path(std::string_view path);
    std::expected<void, StoreError> move_path(std::string_view old_path, std::string_view new_path);
    // Carries the tags of everything below each old path too, in one write.
    std::expected<void, StoreError> carry_tags(std::span<const PathMove> moves,
                                               std::span<const PathMove> copies) override;
    // A copy of the whole index.
    TagIndex snapshot() const;

    struct Shared;

private:
    explicit TagStore(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    template <class Change> std::expected<void, StoreError> change(Change&& apply);

    std::shared_ptr<Shared> shared_;
};

// Moves the tags of each old path to its new path after items were moved or
// renamed, in list order; a failed write is dropped.
void carry_tags_to_new_paths(TagSource& tags, std::span<const PathMove> moves);

} // namespace vorna::core
