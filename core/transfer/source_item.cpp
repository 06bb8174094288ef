#include "core/transfer/source_item.h"

namespace vorna::core {

using transfer_recovery::SourceItem;

std::string fingerprint_prefix(std::string_view fingerprint) {
    const std::size_t first = fingerprint.find(':');
    if (first == std::string_view::npos) return std::string(fingerprint);
    const std::size_t second = fingerprint.find(':', first + 1);
    return std::string(fingerprint.substr(0, second));
}

bool SourceItem::same_item(const SourceItem& captured, const SourceItem& now) {
    if (!captured.object || !now.object || *captured.object != *now.object) return false;
    const std::string prefix = fingerprint_prefix(captured.identity);
    // Without a creation time the prefix says too little: compare everything.
    if (prefix.empty() || (prefix.size() > 1 && prefix.ends_with(":0"))) return captured.identity == now.identity;
    return prefix == fingerprint_prefix(now.identity);
}

FsResult<SourceItem> read_source_item(const LocalFileSystem& fs, std::string_view path) {
    auto fingerprint = fs.fingerprint(path);
    if (!fingerprint) return std::unexpected(fingerprint.error());
    SourceItem item{.identity = std::move(*fingerprint), .object = std::nullopt};
    if (auto object = fs.identity(path)) item.object = std::move(*object);
    return item;
}

} // namespace vorna::core
