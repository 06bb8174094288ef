#include "core/entry/entry_rare_fields.h"

#include <utility>

namespace vorna::core {

EntryRareFields::EntryRareFields(const EntryRareFields& other)
    : fields_(other.fields_ ? std::make_unique<Fields>(*other.fields_) : nullptr) {}

EntryRareFields& EntryRareFields::operator=(const EntryRareFields& other) {
    if (this != &other) fields_ = other.fields_ ? std::make_unique<Fields>(*other.fields_) : nullptr;
    return *this;
}

void EntryRareFields::set_name(OptionalText text) {
    set(&Fields::name, std::move(text));
}
void EntryRareFields::set_display_name(OptionalText text) {
    set(&Fields::display_name, std::move(text));
}
void EntryRareFields::set_version(OptionalText text) {
    set(&Fields::version, std::move(text));
}
void EntryRareFields::set_description(OptionalText text) {
    set(&Fields::description, std::move(text));
}
void EntryRareFields::set_trash_identity(OptionalText text) {
    set(&Fields::trash_identity, std::move(text));
}
void EntryRareFields::set_original_location(OptionalText text) {
    set(&Fields::original_location, std::move(text));
}
void EntryRareFields::set_added(OptionalTime time) {
    set(&Fields::added, time);
}

template <class Value>
void EntryRareFields::set(Value Fields::*field, Value value) {
    if (!fields_) {
        if (!value) return;
        fields_ = std::make_unique<Fields>();
    }
    (*fields_).*field = std::move(value);
    if (fields_->all_absent()) fields_.reset();
}

bool operator==(const EntryRareFields& a, const EntryRareFields& b) {
    // Field by field, so that no record and a record of absent fields
    // compare equal whatever the setters keep.
    return a.name() == b.name() && a.display_name() == b.display_name() && a.version() == b.version() &&
           a.description() == b.description() && a.trash_identity() == b.trash_identity() &&
           a.original_location() == b.original_location() && a.added() == b.added();
}

} // namespace vorna::core
