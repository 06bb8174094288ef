// One record of the transfer recovery journal: what a transfer of one item
// through a work folder had reached, kept on disk so that the next start can
// finish or hold an interrupted transfer. The file is compact JSON with the
// members in declared order; readers also take the members in any order and
// the positional array form, because records may come from other writers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_record.h"

namespace vorna::core::transfer_recovery {

// The original as captured when the job was planned or the copy began.
struct SourceItem {
    std::string identity;              // the original's fingerprint text
    std::optional<std::string> object; // the original's "device:inode" text
    // Whether `now` is still the captured item (see core/transfer/source_item.h).
    static bool same_item(const SourceItem& captured, const SourceItem& now);
    bool operator==(const SourceItem&) const = default;
};

struct Record {
    std::uint32_t version = 1;
    std::string id;          // the work folder's name after ".vorna-work-"
    std::string source;      // absolute path of the original
    std::string folder;      // absolute path of the destination folder
    std::string stage_name;  // the work folder's name
    std::string target_name; // the item's name in the destination (and in the work folder)
    bool moving = false;     // the original goes once the copy is in place
    std::optional<std::string> payload; // fingerprint of the complete, verified staged copy
    bool abandoned = false;             // a step before publishing failed: never publish
    std::string run;                    // session of the store that wrote it last
    std::optional<std::string> stage_id; // "device:inode" of the work folder
    bool access = false;                 // destination access rules applied to the published item
    std::optional<SourceItem> source_item;
    bool objects = false; // an object list "{id}.objects" belongs to it
    // The folder made at the target name where the destination could not
    // rename the staged folder into place, to be filled entry by entry from
    // the staged one (core/transfer/entry_publish.h): "" from just before it
    // is made, then its "device:inode", and the next start completes it (or
    // removes it while it holds only what the fill put there). None otherwise;
    // left out of the file then, so that readers without it read the rest.
    std::optional<std::string> made_in_place;
    // "device:inode" of the item (file or folder) made at the target name for
    // a copy written where it goes (core/fs/copy_tree.h, a share's bridge):
    // it is filled straight from the original, with nothing staged behind
    // it. Until the payload is recorded it holds part of the copy at most,
    // and the next start removes it; with the payload it is the verified
    // copy. Empty while the item is being made, before its identity is
    // known: what stands at the name then is removed only while it is empty.
    // None otherwise.
    std::optional<std::string> filled_in_place;

    // Whether a stored record may be trusted: known version, absolute paths,
    // plain names, and a work-folder name that matches the id.
    bool is_valid() const;
    bool operator==(const Record&) const = default;
};

// One component that is a normal name, without NUL, '/' or '\'.
bool is_plain_file_name(std::string_view text);
// True as soon as a character is not an ASCII hexadecimal digit.
bool has_non_hex_digit(std::string_view text);

inline auto json_form(json::Of<SourceItem>) {
    return json::record<SourceItem>("struct SourceItem", json::field("identity", &SourceItem::identity),
                                    json::field("object", &SourceItem::object));
}

inline auto json_form(json::Of<Record>) {
    return json::record<Record>(
        "struct Record", json::field("version", &Record::version), json::field("id", &Record::id),
        json::field("source", &Record::source), json::field("folder", &Record::folder),
        json::field("stage_name", &Record::stage_name), json::field("target_name", &Record::target_name),
        json::field("moving", &Record::moving), json::field("payload", &Record::payload),
        json::field("abandoned", &Record::abandoned), json::field("run", &Record::run, std::string()),
        json::field("stage_id", &Record::stage_id), json::field("access", &Record::access, false),
        json::field("source_item", &Record::source_item).omit_when_none(),
        json::field("objects", &Record::objects, false),
        json::field("made_in_place", &Record::made_in_place).omit_when_none(),
        json::field("filled_in_place", &Record::filled_in_place).omit_when_none());
}

// The record file's text; fails only for a text that is not valid UTF-8.
std::expected<std::string, json::JsonError> record_text(const Record& record);
std::expected<Record, json::JsonError> parse_record(std::string_view text);

} // namespace vorna::core::transfer_recovery
