#include "core/update/dev_components.h"

#include <algorithm>
#include <optional>

#include "core/digest/sha256.h"
#include "core/json/json_reader.h"
#include "core/fs/plain_file_name.h"

namespace vorna::core {

using json::JsonValue;
using json::parse_json_value;

namespace {

std::unexpected<std::string> refuse(std::string_view what) { return std::unexpected(std::string(what)); }

const std::string* text_member(const JsonValue& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

std::optional<std::uint64_t> size_member(const JsonValue& object, std::string_view key) {
    const JsonValue* value = object.find(key);
    if (value == nullptr || value->kind() != JsonValue::Kind::unsigned_integer) return std::nullopt;
    return value->as_unsigned();
}

// A path inside the archive: "/"-separated plain components.
bool archive_path_ok(std::string_view path) {
    if (path.empty()) return false;
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (!check_plain_file_name(path.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

std::expected<std::unique_ptr<DevFfmpegComponent>, std::string> read_ffmpeg(const JsonValue& value,
                                                                             std::string_view platform_key) {
    if (!value.is_object()) return refuse("ffmpeg is not an object");
    auto component = std::make_unique<DevFfmpegComponent>();
    auto keep = [&](std::string_view text) -> std::string_view { return component->texts.emplace_back(text); };

    const std::string* base = text_member(value, "base");
    if (base == nullptr || !base->starts_with("https://") || !base->ends_with('/'))
        return refuse("ffmpeg.base is not an https address ending in /");
    component->base = *base;
    const std::string* archive = text_member(value, "archive");
    if (archive == nullptr || !check_plain_file_name(*archive)) return refuse("ffmpeg.archive is not a plain name");
    const std::string* digest = text_member(value, "sha256");
    if (digest == nullptr || !is_sha256_hex(*digest)) return refuse("ffmpeg.sha256 is not 64 lower-case hex digits");
    const auto size = size_member(value, "size");
    if (!size) return refuse("ffmpeg.size is not a whole number");
    const JsonValue* files = value.find("files");
    if (files == nullptr || !files->is_array() || files->as_array().empty())
        return refuse("ffmpeg.files is not a list of files");

    for (const JsonValue& file : files->as_array()) {
        if (!file.is_object()) return refuse("a file is not an object");
        const std::string* path = text_member(file, "path");
        const std::string* name = text_member(file, "name");
        const std::string* sha = text_member(file, "sha256");
        const auto file_size = size_member(file, "size");
        const JsonValue* executable = file.find("executable");
        if (path == nullptr || !archive_path_ok(*path)) return refuse("a file's path is not a relative path");
        if (name == nullptr || !check_plain_file_name(*name)) return refuse("a file's name is not a plain name");
        if (sha == nullptr || !is_sha256_hex(*sha)) return refuse("a file's sha256 is not 64 lower-case hex digits");
        if (!file_size) return refuse("a file's size is not a whole number");
        if (executable != nullptr && !executable->is_bool()) return refuse("a file's executable is not true or false");
        component->files.push_back({.archive_path = keep(*path),
                                    .name = keep(*name),
                                    .sha256 = keep(*sha),
                                    .size = *file_size,
                                    .executable = executable != nullptr && executable->as_bool()});
    }
    component->manifest = {.platform = keep(platform_key),
                           .archive_name = keep(*archive),
                           .archive_sha256 = keep(*digest),
                           .files = component->files,
                           .archive_size = *size};
    return component;
}

std::expected<std::vector<ModelFile>, std::string> read_models(const JsonValue& value) {
    if (!value.is_array()) return refuse("models is not a list of files");
    const ModelTable& table = compiled_model_table();
    std::vector<ModelFile> models;
    for (const JsonValue& file : value.as_array()) {
        if (!file.is_object()) return refuse("a model is not an object");
        const std::string* name = text_member(file, "name");
        const std::string* sha = text_member(file, "sha256");
        const auto size = size_member(file, "size");
        if (name == nullptr ||
            std::ranges::none_of(table.rows, [&](const ModelFile& row) { return row.name == *name; }))
            return refuse("a model's name is not one of the model files");
        if (sha == nullptr || !is_sha256_hex(*sha)) return refuse("a model's sha256 is not 64 lower-case hex digits");
        if (!size) return refuse("a model's size is not a whole number");
        models.push_back({*name, *sha, *size});
    }
    return models;
}

} // namespace

ModelTable with_dev_models(const ModelTable& table, const std::vector<ModelFile>& models) {
    ModelTable replaced = table;
    for (const ModelFile& model : models) {
        for (ModelFile& row : replaced.rows) {
            if (row.name == model.name) row = model;
        }
    }
    return replaced;
}

std::expected<DevComponents, std::string> parse_dev_components(std::string_view text, std::string_view platform_key) {
    auto document = parse_json_value(text);
    if (!document) return refuse("not JSON");
    if (!document->is_object()) return refuse("not a JSON object");
    DevComponents components;
    if (const JsonValue* ffmpeg = document->find("ffmpeg")) {
        auto read = read_ffmpeg(*ffmpeg, platform_key);
        if (!read) return std::unexpected(read.error());
        components.ffmpeg = std::move(*read);
    }
    if (const JsonValue* models = document->find("models")) {
        auto read = read_models(*models);
        if (!read) return std::unexpected(read.error());
        components.models = std::move(*read);
    }
    if (document->find("models_base") != nullptr) {
        const std::string* base = text_member(*document, "models_base");
        if (base == nullptr || !base->starts_with("https://") || !base->ends_with('/'))
            return refuse("models_base is not an https address ending in /");
        components.models_base = *base;
    }
    return components;
}

} // namespace vorna::core
