#include "core/entry/entry_texts.h"

#include <utility>

namespace vorna::core {

EntryTexts::EntryTexts(const EntryTexts& other)
    : texts_(other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr) {}

EntryTexts& EntryTexts::operator=(const EntryTexts& other) {
    if (this != &other) texts_ = other.texts_ ? std::make_unique<Texts>(*other.texts_) : nullptr;
    return *this;
}

void EntryTexts::set_display_name(OptionalText text) {
    set(&Texts::display_name, std::move(text));
}
void EntryTexts::set_version(OptionalText text) {
    set(&Texts::version, std::move(text));
}
void EntryTexts::set_description(OptionalText text) {
    set(&Texts::description, std::move(text));
}
void EntryTexts::set_trash_identity(OptionalText text) {
    set(&Texts::trash_identity, std::move(text));
}
void EntryTexts::set_original_location(OptionalText text) {
    set(&Texts::original_location, std::move(text));
}

void EntryTexts::set(OptionalText Texts::*field, OptionalText text) {
    if (!texts_) {
        if (!text) return;
        texts_ = std::make_unique<Texts>();
    }
    (*texts_).*field = std::move(text);
    const Texts& t = *texts_;
    if (!t.display_name && !t.version && !t.description && !t.trash_identity && !t.original_location) texts_.reset();
}

bool operator==(const EntryTexts& a, const EntryTexts& b) {
    // Text by text, so that no record and a record of five absent texts
    // compare equal whatever the setters keep.
    return a.display_name() == b.display_name() && a.version() == b.version() && a.description() == b.description() &&
           a.trash_identity() == b.trash_identity() && a.original_location() == b.original_location();
}

} // namespace vorna::core
