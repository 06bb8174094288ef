// Where a tab is: a folder, Recent, Shared, Trash or a tag.
#pragma once

#include <string>
#include <variant>

namespace vorna::core {

struct Location {
    struct Folder {
        std::string path; // UTF-8, as given
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    struct Recent {
        friend bool operator==(const Recent&, const Recent&) = default;
    };
    struct Shared {
        friend bool operator==(const Shared&, const Shared&) = default;
    };
    struct Trash {
        friend bool operator==(const Trash&, const Trash&) = default;
    };
    struct Tag {
        std::string name;
        friend bool operator==(const Tag&, const Tag&) = default;
    };

    // The alternative's index is the variant number: Folder 0, Recent 1,
    // Shared 2, Trash 3, Tag 4.
    std::variant<Folder, Recent, Shared, Trash, Tag> place;

    // Whether two locations denote the same place: folders by path key,
    // tags by folded name, the others by kind.
    static bool same_place(const Location& a, const Location& b);

    friend bool operator==(const Location&, const Location&) = default;
};

} // namespace vorna::core
