#include "core/migration/import_report.h"

#include <array>
#include <sys/stat.h>
#include <system_error>

#include "core/fs/bounded_read.h"
#include "core/store/json_store.h"

namespace vorna::core {
namespace {

namespace st = import_status;

constexpr std::array<std::string_view, 6> state_names{"imported", "saved", "inPlace", "kept", "absent", "failed"};

// The members kept beside "item" until the element closes, read as the
// named state's fields.
class KeptMembers {
  public:
    explicit KeptMembers(const json::JsonValue& object) : object_(object) {}
    void keep(const json::JsonMember& member) { members_.push_back(&member); }

    // The single member named key: missing and repeated members are errors.
    std::expected<const json::JsonMember*, json::JsonError> one(std::string_view key) const {
        const json::JsonMember* found = nullptr;
        for (const json::JsonMember* member : members_) {
            if (member->key != key) continue;
            if (found != nullptr) return std::unexpected(json::duplicate_field(key, member->key_offset));
            found = member;
        }
        if (found == nullptr) return std::unexpected(json::missing_field(key, object_));
        return found;
    }

    template <class T> std::expected<T, json::JsonError> value(std::string_view key) const {
        auto member = one(key);
        if (!member) return std::unexpected(std::move(member.error()));
        return json::read_json<T>((*member)->value);
    }

  private:
    const json::JsonValue& object_;
    std::vector<const json::JsonMember*> members_;
};

template <class Variant, class... Members>
std::expected<Status, json::JsonError> build(const KeptMembers& kept,
                                             std::pair<std::string_view, Members Variant::*>... fields) {
    Variant variant;
    std::optional<json::JsonError> error;
    auto take = [&](auto field) {
        if (error) return;
        using Member = std::remove_reference_t<decltype(variant.*(field.second))>;
        auto read = kept.template value<Member>(field.first);
        if (!read) {
            error = std::move(read.error());
            return;
        }
        variant.*(field.second) = std::move(*read);
    };
    (take(fields), ...);
    if (error) return std::unexpected(std::move(*error));
    return Status(std::move(variant));
}

std::expected<Status, json::JsonError> read_status(const KeptMembers& kept) {
    auto state = kept.one("state");
    if (!state) return std::unexpected(std::move(state.error()));
    const json::JsonValue& name = (*state)->value;
    if (!name.is_string()) return std::unexpected(json::invalid_type(name, "variant identifier"));
    const std::string& text = name.as_string();
    if (text == "imported")
        return build<st::Imported>(kept, std::pair{std::string_view("count"), &st::Imported::count},
                                   std::pair{std::string_view("target"), &st::Imported::target});
    if (text == "saved") return build<st::Saved>(kept, std::pair{std::string_view("count"), &st::Saved::count});
    if (text == "inPlace") return build<st::InPlace>(kept, std::pair{std::string_view("detail"), &st::InPlace::detail});
    if (text == "kept") return build<st::Kept>(kept, std::pair{std::string_view("target"), &st::Kept::target});
    if (text == "absent") return Status(st::Absent{});
    if (text == "failed") return build<st::Failed>(kept, std::pair{std::string_view("reason"), &st::Failed::reason});
    return std::unexpected(json::unknown_variant(text, state_names, name.source_offset()));
}

} // namespace

std::expected<ImportSource, json::JsonError> json_read_import_source(std::string_view text) {
    return json::from_json_slice<ImportSource>(text);
}

std::string_view status_state_name(const Status& status) {
    return state_names.at(status.index());
}

std::expected<ReportItem, json::JsonError> ReportItemForm::read(const json::JsonValue& value) const {
    if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct ReportItem"));
    std::optional<SnapshotSection> item;
    KeptMembers kept(value);
    for (const json::JsonMember& member : value.as_object()) {
        if (member.key != "item") {
            kept.keep(member);
            continue;
        }
        if (item) return std::unexpected(json::duplicate_field("item", member.key_offset));
        auto section = json::read_json<SnapshotSection>(member.value);
        if (!section) return std::unexpected(std::move(section.error()));
        item = *section;
    }
    if (!item) return std::unexpected(json::missing_field("item", value));
    auto state = read_status(kept);
    if (!state) return std::unexpected(std::move(state.error()));
    return ReportItem{*item, std::move(*state)};
}

void ReportItemForm::write(json::JsonWriter& writer, const ReportItem& item) const {
    writer.begin_object();
    writer.key("item");
    json::write_json(writer, item.item);
    writer.key("state");
    writer.string(status_state_name(item.state));
    std::visit(
        [&writer](const auto& status) {
            using T = std::decay_t<decltype(status)>;
            if constexpr (std::is_same_v<T, st::Imported>) {
                writer.key("count");
                writer.unsigned_integer(status.count);
                writer.key("target");
                writer.string(status.target);
            } else if constexpr (std::is_same_v<T, st::Saved>) {
                writer.key("count");
                writer.unsigned_integer(status.count);
            } else if constexpr (std::is_same_v<T, st::InPlace>) {
                writer.key("detail");
                writer.string(status.detail);
            } else if constexpr (std::is_same_v<T, st::Kept>) {
                writer.key("target");
                writer.string(status.target);
            } else if constexpr (std::is_same_v<T, st::Failed>) {
                writer.key("reason");
                writer.string(status.reason);
            }
        },
        item.state);
    writer.end_object();
}

std::expected<void, StoreError> write_import_report(const std::filesystem::path& data_folder, const Report& report) {
    auto written =
        write_json_file_atomic(data_folder / (report.complete ? complete_report_path : attempt_report_path), report);
    if (report.complete) {
        std::error_code ignored;
        std::filesystem::remove(data_folder / attempt_report_path, ignored);
    }
    return written;
}

std::optional<std::string> read_migration_file(const std::filesystem::path& path) {
    auto text = read_regular_file(path.native(), migration_file_limit, FinalLink::follow);
    if (!text) return std::nullopt;
    return std::move(*text);
}

namespace {

std::optional<Report> load_report(const std::filesystem::path& path) {
    auto text = read_migration_file(path);
    if (!text) return std::nullopt;
    auto report = json::from_json_slice<Report>(*text);
    if (!report) return std::nullopt;
    return std::move(*report);
}

} // namespace

std::optional<Report> load_legacy_import_report(const std::filesystem::path& data_folder) {
    return load_report(data_folder / complete_report_path);
}

std::optional<Report> load_attempt_report(const std::filesystem::path& data_folder) {
    return load_report(data_folder / attempt_report_path);
}

bool legacy_import_recorded(const std::filesystem::path& data_folder) {
    struct stat there{};
    return ::stat((data_folder / complete_report_path).c_str(), &there) == 0;
}

} // namespace vorna::core
