// The fields of an entry that nearly every entry leaves absent, held behind
// one pointer: a listing of a hundred thousand entries pays eight bytes a
// record for them instead of a pointer or a time per field, and allocates the
// record only for the few entries that set one (Trash items, mostly).
#pragma once

#include <memory>

#include "core/entry/optional_text.h"
#include "core/entry/optional_time.h"

namespace vorna::core {

class EntryRareFields {
  public:
    EntryRareFields() = default;
    EntryRareFields(const EntryRareFields& other);
    EntryRareFields(EntryRareFields&&) noexcept = default;
    EntryRareFields& operator=(const EntryRareFields& other);
    EntryRareFields& operator=(EntryRareFields&&) noexcept = default;

    const OptionalText& name() const { return fields_ ? fields_->name : absent_text_; }
    const OptionalText& display_name() const { return fields_ ? fields_->display_name : absent_text_; }
    const OptionalText& version() const { return fields_ ? fields_->version : absent_text_; }
    const OptionalText& description() const { return fields_ ? fields_->description : absent_text_; }
    const OptionalText& trash_identity() const { return fields_ ? fields_->trash_identity : absent_text_; }
    const OptionalText& original_location() const { return fields_ ? fields_->original_location : absent_text_; }
    OptionalTime added() const { return fields_ ? fields_->added : OptionalTime{}; }

    // Setting a field absent frees the record once all are absent, so an
    // entry whose fields were cleared costs what a fresh one does.
    void set_name(OptionalText text);
    void set_display_name(OptionalText text);
    void set_version(OptionalText text);
    void set_description(OptionalText text);
    void set_trash_identity(OptionalText text);
    void set_original_location(OptionalText text);
    void set_added(OptionalTime time);

    // Whether the record is held; false while every field is absent.
    bool holds_record() const { return fields_ != nullptr; }

    friend bool operator==(const EntryRareFields& a, const EntryRareFields& b);

  private:
    struct Fields {
        OptionalText name;
        OptionalText display_name;
        OptionalText version;
        OptionalText description;
        OptionalText trash_identity;
        OptionalText original_location;
        OptionalTime added;

        bool all_absent() const {
            return !name && !display_name && !version && !description && !trash_identity && !original_location &&
                   !added;
        }
    };
    template <class Value>
    void set(Value Fields::*field, Value value);

    // What an accessor answers while no record is held.
    inline static const OptionalText absent_text_;

    std::unique_ptr<Fields> fields_;
};

} // namespace vorna::core
