// For tests: the real tag store behind the tag source, except for the
// writes a test makes fail (as a denied write would) or drop (reported as
// done but not kept).
#pragma once

#include <cerrno>
#include <functional>
#include <string_view>
#include <utility>

#include "core/stores/tag_store.h"

namespace vorna::core {

class FaultyTagSource final : public TagSource {
public:
    explicit FaultyTagSource(TagStore store) : store_(std::move(store)) {}
    // Writes of the paths it says yes to fail.
    std::function<bool(std::string_view path)> refuses = [](std::string_view) { return false; };
    bool drop_writes = false;
    int writes = 0; // every set_tags call, kept or not

    std::expected<std::vector<std::string>, StoreError> tags_of(std::string_view path) const override {
        return store_.tags_of(path);
    }
    std::expected<void, StoreError> set_tags(std::string_view path, std::span<const std::string> names) override {
        ++writes;
        if (refuses(path)) return std::unexpected(StoreError::os(EACCES));
        if (drop_writes) return {};
        return store_.set_tags(path, names);
    }
    std::vector<std::string> known_tags() const override { return store_.known_tags(); }
    std::optional<std::vector<std::string>> find_tagged(std::string_view, std::span<const std::string>,
                                                        std::size_t) const override {
        return std::nullopt;
    }

private:
    TagStore store_;
};

} // namespace vorna::core
