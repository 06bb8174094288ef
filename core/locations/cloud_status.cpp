#include "core/locations/cloud_status.h"

#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

constexpr std::chrono::seconds reread_after{3};

// More than 3 seconds since `then`; a time in the future is never due.
bool reread_due(CloudInstant then, CloudInstant now) {
    return now >= then && now - then > reread_after;
}

} // namespace

CloudStamp CloudBook::stamp_of(const std::string& path) const {
    const auto found = generations_.find(path);
    return {epoch_, found == generations_.end() ? 0 : found->second};
}

bool CloudBook::is_current(const std::string& path, CloudStamp stamp) const {
    return stamp_of(path) == stamp;
}

std::optional<CloudStamp> CloudBook::begin_read(const std::string& path, CloudInstant now) {
    const CloudStamp stamp = stamp_of(path);
    if (const auto in_flight = reading_.find(path); in_flight != reading_.end() && in_flight->second == stamp) {
        return std::nullopt;
    }
    using Kind = CloudItemState::Kind;
    const auto found = records_.find(path);
    if (found == records_.end()) {
        records_.emplace(path, CloudItemState{.kind = Kind::reading});
    } else {
        CloudItemState& state = found->second;
        switch (state.kind) {
        case Kind::known:
            if (!reread_due(state.read_at, now) || state.refresh_pending) return std::nullopt;
            state.refresh_pending = true;
            break;
        case Kind::unknown:
            if (!reread_due(state.read_at, now)) return std::nullopt;
            state.read_at = now;
            break;
        case Kind::reading:
        case Kind::downloading:
            return std::nullopt;
        }
    }
    reading_[path] = stamp;
    return stamp;
}

bool CloudBook::finish_read(const std::string& path, CloudStamp stamp, CloudStatus status, CloudInstant now) {
    if (const auto in_flight = reading_.find(path); in_flight != reading_.end() && in_flight->second == stamp) {
        reading_.erase(in_flight);
    }
    if (!is_current(path, stamp)) return false;
    using Kind = CloudItemState::Kind;
    CloudItemState& state = records_[path];
    if (state.kind == Kind::downloading) return false;
    const bool changed = state.kind != Kind::known || state.status != status;
    state = {.kind = Kind::known, .status = status, .refresh_pending = false, .read_at = now};
    return changed;
}

std::optional<CloudStamp> CloudBook::begin_download(const std::string& path) {
    const auto found = records_.find(path);
    if (found == records_.end() || found->second.kind != CloudItemState::Kind::known ||
        found->second.status != CloudStatus::offline) {
        return std::nullopt;
    }
    ++generations_[path];
    found->second = {.kind = CloudItemState::Kind::downloading};
    return stamp_of(path);
}

bool CloudBook::finish_download(const std::string& path, CloudStamp stamp, CloudDownloadEnd end, CloudStatus last,
                                CloudInstant now) {
    if (!is_current(path, stamp)) return false;
    if (end == CloudDownloadEnd::unreadable) {
        records_[path] = {.kind = CloudItemState::Kind::unknown, .read_at = now};
    } else {
        records_[path] = {.kind = CloudItemState::Kind::known, .status = last, .read_at = now};
    }
    return true;
}

void CloudBook::reset() {
    records_.clear();
    generations_.clear();
    reading_.clear();
    ++epoch_;
}

const CloudItemState* CloudBook::find(const std::string& path) const {
    const auto found = records_.find(path);
    return found == records_.end() ? nullptr : &found->second;
}

std::string_view CloudBook::status_name(const std::string& path) const {
    const CloudItemState* state = find(path);
    if (state == nullptr) return "none";
    switch (state->kind) {
    case CloudItemState::Kind::reading:
        return "reading";
    case CloudItemState::Kind::unknown:
        return "unknown";
    case CloudItemState::Kind::downloading:
        return "downloading";
    case CloudItemState::Kind::known:
        break;
    }
    switch (state->status) {
    case CloudStatus::offline:
        return "offline";
    case CloudStatus::local:
        return "local";
    case CloudStatus::none:
        break;
    }
    return "none";
}

std::optional<CloudTexts> cloud_status_texts(const CloudItemState* state) {
    if (state == nullptr) return std::nullopt;
    switch (state->kind) {
    case CloudItemState::Kind::reading:
        return std::nullopt;
    case CloudItemState::Kind::unknown:
        return CloudTexts{.status = text::cloud_status_unreadable};
    case CloudItemState::Kind::downloading:
        return CloudTexts{.status = text::cloud_downloading, .pending = true};
    case CloudItemState::Kind::known:
        break;
    }
    switch (state->status) {
    case CloudStatus::offline:
        return CloudTexts{.status = text::cloud_online_only, .action = text::cloud_download_now, .pending = true};
    case CloudStatus::local:
        return CloudTexts{.status = text::cloud_available_here};
    case CloudStatus::none:
        break;
    }
    return std::nullopt;
}

CloudCheck check_cloud_download(const CloudProvider& provider, std::string_view path) {
    CloudCheck check{.status = provider.status(path)};
    if (check.status == CloudStatus::local) return check;
    std::optional<std::string> reason = provider.download_error(path);
    if (!reason) return check;
    // The reason may have gone stale while it was asked for.
    check.status = provider.status(path);
    if (check.status != CloudStatus::local) check.error = std::move(reason);
    return check;
}

} // namespace vorna::core
