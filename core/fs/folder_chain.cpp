#include "core/fs/folder_chain.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <deque>

#include "core/fs/c_path.h"
#include "core/naming/unicode.h"
#include "core/path/path_components.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

// "/" for a leading root, then every non-empty component as it stands.
std::vector<std::string> components_of(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t position = 0;
    while (auto part = next_owned_component(path, position)) parts.push_back(std::move(part->second));
    return parts;
}

std::string folded(std::string_view path) { return lower_case(base::utf8_lossy(path)); }

bool admitted(const ChainRequest& request, const std::string& path) {
    if (!request.admit) return true;
    if (request.cache == nullptr) return request.admit(path);
    if (request.cache->refused_folded.contains(folded(path))) return false;
    if (auto known = request.cache->answers.find(path); known != request.cache->answers.end()) return known->second;
    const bool answer = request.admit(path);
    request.cache->answers[path] = answer;
    if (!answer) request.cache->refused_folded.insert(folded(path));
    return answer;
}

bool names_alias(const ChainRequest& request, const std::string& path) {
    if (!request.alias) return false;
    auto other = request.alias(path);
    if (!other) return false;
    if (request.cache != nullptr) request.cache->refused_folded.insert(folded(*other));
    return true;
}

} // namespace

FsResult<std::optional<FolderChain>> resolve_folder_chain(const CoreOs& os, std::string_view path,
                                                          const ChainRequest& request) {
    static const std::set<FileIdentity> no_roots;
    const std::set<FileIdentity>& roots = request.roots != nullptr ? *request.roots : no_roots;
    auto in_roots = [&](const FolderChain& chain) {
        for (const auto& entry : chain.entries)
            if (roots.contains(entry.identity)) return true;
        return false;
    };
    const FsError not_absolute = text_error(ErrorKind::InvalidInput, text::path_not_absolute);

    auto parts = components_of(path);
    std::deque<std::string> pending(parts.begin(), parts.end());
    FolderChain chain;
    std::string current;
    int links = 0;

    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "/") {
            auto root = os.open_folder_handle("/");
            if (!root) return std::unexpected(root.error());
            chain.entries.clear();
            chain.entries.push_back({root->identity, std::move(root->fd)});
            current = "/";
            continue;
        }
        if (part == ".") continue;
        if (part == "..") {
            if (chain.entries.size() > 1) {
                chain.entries.pop_back();
                current = split_last_component(current).first;
            }
            continue;
        }
        if (chain.entries.empty()) return fs_fail(not_absolute);
        if (in_roots(chain)) return std::nullopt;
        const std::string joined = join_child(current, part);
        const int parent = chain.entries.back().fd.get();

        if (request.is_root && pending.empty()) {
            auto identity = os.identity_at(parent, part);
            if (identity && identity->has_value()) {
                if (roots.contains(**identity)) return std::nullopt;
                chain.final_identity = **identity;
                return std::optional<FolderChain>(std::move(chain));
            }
            if (!identity) {
                if (names_alias(request, joined)) return std::nullopt;
                return std::unexpected(identity.error());
            }
            // A link: expanded below like any other.
        } else if (!admitted(request, joined)) {
            return std::nullopt;
        }

        auto child = os.open_child_checked(parent, part);
        if (!child) {
            if (request.is_root && names_alias(request, joined)) return std::nullopt;
            return std::unexpected(child.error());
        }
        if (auto* folder = std::get_if<FolderHandle>(&*child)) {
            chain.entries.push_back({folder->identity, std::move(folder->fd)});
            current = joined;
            continue;
        }
        if (++links > max_links_per_resolution)
            return text_fail(ErrorKind::Other, text::too_many_links);
        auto target = components_of(std::get<LinkTarget>(*child).target);
        pending.insert(pending.begin(), target.begin(), target.end());
    }
    if (chain.entries.empty()) return fs_fail(not_absolute);
    if (in_roots(chain)) return std::nullopt;
    chain.final_identity = chain.entries.back().identity;
    return std::optional<FolderChain>(std::move(chain));
}

} // namespace vorna::core
