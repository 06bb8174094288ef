// The development override of the components: whatever it accepts keeps the
// manifest's rules, and its model rows replace only rows of the table.
#include "core/digest/sha256.h"
#include "core/fs/plain_file_name.h"
#include "core/update/dev_components.h"
#include "fuzz/fuzz_input.h"

using namespace vorna::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = parse_dev_components(vorna::fuzz::as_text(data, size), "linux-x64");
    if (!read) return 0;
    if (read->ffmpeg) {
        vorna::fuzz::require(read->ffmpeg->base.starts_with("https://") && read->ffmpeg->base.ends_with('/'),
                             "the base is an https folder");
        for (const FfmpegManifestFile& file : read->ffmpeg->files)
            vorna::fuzz::require(check_plain_file_name(file.name) && is_sha256_hex(file.sha256), "files keep their form");
    }
    const ModelTable table = with_dev_models(compiled_model_table(), read->models);
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        vorna::fuzz::require(table.rows[row].name == compiled_model_table().rows[row].name, "rows keep their names");
        vorna::fuzz::require(is_sha256_hex(table.rows[row].sha256), "digests keep their form");
    }
    return 0;
}
