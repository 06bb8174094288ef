// The progress files other processes leave in the explorer folder: the
// record reader, the per-root pick over what it read, the card lines built
// from it, and the file-name parser. A record that reads is written out and
// must read back the same.
#include "core/json/json_form.h"
#include "core/stores/index_progress.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorna::core;
    const std::string_view text = vorna::fuzz::as_text(data, size);
    if (const auto name = parse_progress_file_name(text))
        vorna::fuzz::require(progress_file_name(name->pid, name->number) == text, "a parsed name formats back");

    const auto file = json::from_json_slice<ProgressFile>(text);
    if (!file) return 0;
    const auto written = json::to_json_pretty(*file);
    vorna::fuzz::require(written.has_value(), "a read progress file writes");
    const auto again = json::from_json_slice<ProgressFile>(*written);
    vorna::fuzz::require(again && *again == *file, "a written progress file reads back the same");

    std::vector<std::string> roots;
    for (const auto& folder : file->folders) roots.push_back(folder.path);
    roots.push_back("/");
    const auto picked = progress_for_roots(*file, roots, file->updated_ms);
    vorna::fuzz::require(picked.size() <= roots.size(), "at most one progress per root");
    for (const auto& [root, progress] : picked) {
        for (std::size_t lang = 0; lang < ui_language_count; ++lang) {
            const auto language = static_cast<UiLanguage>(lang);
            (void)folder_progress_detail(language, folder_progress_text(progress, language), progress);
        }
    }
    return 0;
}
