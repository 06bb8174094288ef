// What the screen state asks its window to do after a command: the work it
// cannot do itself because it reads or writes something outside the state.
// Each alternative's index in `ScreenEffect::value` is the effect's number.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/variant_alternative.h"
#include "core/explorer/location.h"
#include "core/transfers/file_operation.h"

namespace vorna::core {

struct ScreenEffect {
    // List the place and answer with ListingLoaded or ListingFailed carrying
    // the same tab id and token.
    struct LoadListing {
        Location location;
        std::uint64_t tab_id = 0;
        std::uint64_t token = 0;
        friend bool operator==(const LoadListing&, const LoadListing&) = default;
    };
    // List a folder of the tree list and answer with ChildrenLoaded.
    struct LoadChildren {
        std::string folder;
        std::uint64_t tab_id = 0;
        friend bool operator==(const LoadChildren&, const LoadChildren&) = default;
    };
    struct OpenFile {
        std::string path;
        friend bool operator==(const OpenFile&, const OpenFile&) = default;
    };
    struct Undo {
        friend bool operator==(const Undo&, const Undo&) = default;
    };
    struct SetSystemClipboard {
        std::vector<std::string> paths;
        bool cut = false;
        friend bool operator==(const SetSystemClipboard&, const SetSystemClipboard&) = default;
    };
    struct ConfirmDeletePermanently {
        std::vector<std::string> paths;
        friend bool operator==(const ConfirmDeletePermanently&, const ConfirmDeletePermanently&) = default;
    };
    struct PersistWorkspace {
        friend bool operator==(const PersistWorkspace&, const PersistWorkspace&) = default;
    };
    struct PersistViewState {
        friend bool operator==(const PersistViewState&, const PersistViewState&) = default;
    };
    struct CloseWindow {
        friend bool operator==(const CloseWindow&, const CloseWindow&) = default;
    };

    // A new effect is also named in screen_effect.cpp, where its constructor is
    // compiled (a missing line fails the link).
    using Value = std::variant<LoadListing, LoadChildren, OpenFile, FileOperation, Undo, SetSystemClipboard,
                 ConfirmDeletePermanently, PersistWorkspace, PersistViewState, CloseWindow>;

    // Built from any one effect; the variant's members, which handle every
    // alternative, are compiled once in screen_effect.cpp (see ScreenCommand).
    template <typename Effect>
        requires base::is_variant_alternative<Effect, Value>
    ScreenEffect(Effect effect); // NOLINT: effects are written as `{Type{...}}`
    ScreenEffect(const ScreenEffect&);
    ScreenEffect(ScreenEffect&&) noexcept;
    ScreenEffect& operator=(const ScreenEffect&);
    ScreenEffect& operator=(ScreenEffect&&) noexcept;
    ~ScreenEffect();

    Value value;

    friend bool operator==(const ScreenEffect&, const ScreenEffect&);
};

using ScreenEffects = std::vector<ScreenEffect>;

} // namespace vorna::core
