// Resolving an absolute path folder by folder through open descriptors,
// expanding links here rather than in the kernel, so that every step is taken
// relative to a folder already open and off-limits folders are recognised by
// identity whatever spelling or link leads to them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/fs/core_os.h"

namespace vorna::core {

inline constexpr int max_links_per_resolution = 40;

struct FolderChainEntry {
    FileIdentity identity;
    base::UniqueFd fd; // path-only where the system allows it
};

struct FolderChain {
    std::vector<FolderChainEntry> entries; // from "/" down
    FileIdentity final_identity;
};

// Answers per path whether a folder may be entered.
using AdmissionCheck = std::function<bool(const std::string& path)>;
// Names another spelling of a path that could not be opened, if there is one.
using AliasCheck = std::function<std::optional<std::string>(const std::string& path)>;

// Answers of the admission check for one task: a path is asked once, and a
// refusal covers every spelling that folds the same way.
struct AdmissionCache {
    std::map<std::string, bool> answers;
    std::set<std::string> refused_folded;
};

struct ChainRequest {
    const std::set<FileIdentity>* roots = nullptr; // off limits
    bool is_root = false;
    AdmissionCheck admit;
    AliasCheck alias;
    AdmissionCache* cache = nullptr;
};

// The chain of the folder the path denotes; none when it lies in (or is) an
// off-limits folder, or when the alias check names another spelling.
FsResult<std::optional<FolderChain>> resolve_folder_chain(const CoreOs& os, std::string_view path,
                                                          const ChainRequest& request);

} // namespace vorna::core
