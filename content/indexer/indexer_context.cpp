#include "content/indexer/indexer_context.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "base/utf8.h"
#include "content/extract/pdf_text.h"
#include "core/path/path.h"
#include "core/scope/mount_table.h"

namespace vorna::content {
namespace {

std::optional<std::string> home_folder() {
    if (const char* home = std::getenv("HOME")) return base::utf8_lossy(home);
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return base::utf8_lossy(found->pw_dir);
    return std::nullopt;
}

} // namespace

IndexerContext IndexerContext::make(SharedContentIndex index, std::shared_ptr<const core::LocalFileSystem> fs,
                                    IndexerSettings settings) {
    IndexerContext context;
    context.exclusions = std::move(settings.exclusions);
    context.excluded_folders = std::move(settings.excluded_folders);
    context.started_at = settings.started_at;
    context.flag = settings.flag;
    context.home = home_folder();
    context.index = std::move(index);
    context.fs = std::move(fs);
    context.mounts = [] { return core::read_mount_points(); };
    context.stopped = std::make_shared<std::atomic<bool>>(false);
    return context;
}

bool IndexerContext::is_home_or_fs_root(std::string_view path) const {
    const std::string key = core::path_key(path);
    return key == core::path_key("/") || (home && key == core::path_key(*home));
}

bool IndexerContext::media_available() const {
    if (!media_tools) return false;
    return !facts.media_available || facts.media_available();
}

std::uint64_t IndexerContext::media_state_stamp() const {
    return facts.media_state_stamp ? facts.media_state_stamp() : 0;
}

bool IndexerContext::pdfs_readable() const {
    return facts.pdfs_readable ? facts.pdfs_readable() : pdf_module().has_value();
}

bool IndexerContext::pictures_supported() const {
    return text_recognizer || (picture_converter && embedder && embedder->supports_media());
}

std::vector<std::string> IndexerContext::excluded_folder_list() const {
    const std::vector<std::string>& entries = excluded_folders ? *excluded_folders : exclusions;
    std::vector<std::string> folders;
    for (const std::string& entry : entries)
        if (!entry.empty() && !core::is_exclusion_pattern(entry)) folders.push_back(entry);
    return folders;
}

core::ExclusionFilter exclusion_filter_for_root(const IndexerContext& context, std::string_view root) {
    return exclusion_filter_for_root(context, root, context.mounts ? context.mounts() : std::vector<std::string>{});
}

core::ExclusionFilter exclusion_filter_for_root(const IndexerContext& context, std::string_view root,
                                                std::vector<std::string> mounts) {
    using namespace std::chrono_literals;
    auto excluded = [entries = context.excluded_folder_list()](std::string_view path) {
        for (const std::string& entry : entries)
            if (core::path_within(path, entry)) return true;
        return false;
    };
    auto slow = [fs = context.fs](std::string_view path) { return fs && fs->timed_probe(path, 2s); };
    return core::ExclusionFilter(std::string(root), std::move(mounts), {}, std::move(excluded), std::move(slow));
}

} // namespace vorna::content
