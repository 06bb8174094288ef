// The texts of an entry that nearly every entry leaves absent, held behind
// one pointer: a listing of a hundred thousand entries pays eight bytes a
// record for them instead of one pointer per text, and allocates the record
// only for the few entries that set one.
#pragma once

#include <memory>

#include "core/entry/optional_text.h"

namespace vorna::core {

class EntryTexts {
  public:
    EntryTexts() = default;
    EntryTexts(const EntryTexts& other);
    EntryTexts(EntryTexts&&) noexcept = default;
    EntryTexts& operator=(const EntryTexts& other);
    EntryTexts& operator=(EntryTexts&&) noexcept = default;

    const OptionalText& display_name() const { return texts_ ? texts_->display_name : absent_; }
    const OptionalText& version() const { return texts_ ? texts_->version : absent_; }
    const OptionalText& description() const { return texts_ ? texts_->description : absent_; }
    const OptionalText& trash_identity() const { return texts_ ? texts_->trash_identity : absent_; }
    const OptionalText& original_location() const { return texts_ ? texts_->original_location : absent_; }

    // Setting a text absent frees the record once all five are absent, so an
    // entry whose texts were cleared costs what a fresh one does.
    void set_display_name(OptionalText text);
    void set_version(OptionalText text);
    void set_description(OptionalText text);
    void set_trash_identity(OptionalText text);
    void set_original_location(OptionalText text);

    // Whether the record is held; false while all five texts are absent.
    bool holds_record() const { return texts_ != nullptr; }

    friend bool operator==(const EntryTexts& a, const EntryTexts& b);

  private:
    struct Texts {
        OptionalText display_name;
        OptionalText version;
        OptionalText description;
        OptionalText trash_identity;
        OptionalText original_location;
    };
    void set(OptionalText Texts::*field, OptionalText text);

    // What an accessor answers while no record is held.
    inline static const OptionalText absent_;

    std::unique_ptr<Texts> texts_;
};

} // namespace vorna::core
