#include "content/service/exclusion_locations.h"

#include <algorithm>
#include <set>

#include "content/index/index_paths.h"

namespace vorna::content {

namespace {

bool holds(std::span<const std::string> list, std::string_view text) {
    return std::ranges::find(list, text) != list.end();
}

void append_missing(std::vector<std::string>& list, const std::string& text) {
    if (!holds(list, text)) list.push_back(text);
}

bool holds_pair(std::span<const LocationPair> pairs, const LocationPair& pair) {
    return std::ranges::find(pairs, pair) != pairs.end();
}

bool leads_to(std::span<const LocationPair> pairs, std::string_view location) {
    return std::ranges::any_of(pairs, [&](const LocationPair& pair) { return pair.location == location; });
}

// Same length and every pair of one found in the other.
bool same_pairs(std::span<const LocationPair> a, std::span<const LocationPair> b) {
    return a.size() == b.size() && std::ranges::all_of(a, [&](const LocationPair& pair) { return holds_pair(b, pair); });
}

struct Pass {
    std::set<std::string> answered;
    std::vector<LocationPair> recorded;
};

// One question to the resolver per target, each told of every other entry
// and of the places found so far for the others.
Pass resolve_targets(const ExclusionLocationInputs& in, std::span<const std::string> targets,
                     std::span<const LocationPair> pairs, const LocationResolver& resolve,
                     const std::function<bool()>& keep_going, std::vector<std::string>& seen) {
    Pass pass;
    for (const std::string& target : targets) {
        std::vector<std::string> others;
        for (const std::string& entry : in.exclusions)
            if (entry != target) others.push_back(entry);
        for (const LocationPair& pair : pairs)
            if (pair.entry != target) others.push_back(pair.location);
        if (!keep_going()) continue;
        const core::RootChange answer = resolve(target, others);
        if (answer.kind == core::RootChange::Kind::NotFolder) continue;
        pass.answered.insert(target);
        if (answer.kind == core::RootChange::Kind::Changed) {
            pass.recorded.push_back({target, answer.path});
            append_missing(seen, answer.path);
        }
    }
    return pass;
}

// Places found before for an answered entry and found no more, with the
// places walked from them, unless an entry, a place in force or a walk from
// elsewhere still leads there.
std::vector<std::string> stale_locations(const ExclusionLocationInputs& in, const std::set<std::string>& answered,
                                         std::span<const LocationPair> pairs, std::span<const LocationPair> walked) {
    std::vector<std::string> candidates;
    for (const LocationPair& old : in.locations)
        if (answered.contains(old.entry) && !leads_to(pairs, old.location)) append_missing(candidates, old.location);
    if (candidates.empty()) return {};
    for (bool grew = true; grew;) {
        grew = false;
        for (const LocationPair& pair : walked)
            if (holds(candidates, pair.entry) && !holds(candidates, pair.location)) {
                candidates.push_back(pair.location);
                grew = true;
            }
    }
    std::vector<std::string> stale;
    for (const std::string& candidate : candidates) {
        if (holds(in.exclusions, candidate) || leads_to(pairs, candidate)) continue;
        const bool walked_elsewhere = std::ranges::any_of(walked, [&](const LocationPair& pair) {
            return pair.location == candidate && !holds(candidates, pair.entry);
        });
        if (!walked_elsewhere) stale.push_back(candidate);
    }
    return stale;
}

} // namespace

ExclusionLocations locate_exclusions(const ExclusionLocationInputs& in, const LocationResolver& resolve,
                                     const LocationWalker& walk, const std::function<bool()>& keep_going) {
    ExclusionLocations out;
    out.resolved.assign(in.resolved.begin(), in.resolved.end());
    std::vector<std::string> targets = outermost_roots(in.exclusions);
    std::erase(targets, std::string());
    std::vector<LocationPair> pairs(in.locations.begin(), in.locations.end());

    // A place found for one entry can change what another resolves to, so
    // the passes repeat until a pass finds what the one before it did.
    std::vector<std::string> seen;
    std::set<std::string> answered;
    bool stable = false;
    for (std::size_t round = 0; round <= targets.size() && !stable; ++round) {
        Pass pass = resolve_targets(in, targets, pairs, resolve, keep_going, seen);
        std::vector<LocationPair> result;
        for (const LocationPair& old : in.locations)
            if (!pass.answered.contains(old.entry)) result.push_back(old);
        result.insert(result.end(), pass.recorded.begin(), pass.recorded.end());
        stable = same_pairs(result, pairs);
        pairs = std::move(result);
        if (stable) {
            seen.clear();
            for (const LocationPair& pair : pass.recorded) seen.push_back(pair.location);
            answered = std::move(pass.answered);
        }
    }
    // Never settled: what was known before stands, every place seen is kept.
    if (!stable) pairs.assign(in.locations.begin(), in.locations.end());
    for (const std::string& location : seen) append_missing(out.resolved, location);

    out.walked.assign(in.walked.begin(), in.walked.end());
    const std::vector<std::string> listed = out.resolved;
    for (const std::string& entry : outermost_roots(listed)) {
        if (entry.empty()) continue;
        const std::string location = walk(entry, listed);
        append_missing(out.resolved, location);
        if (location == entry) continue; // led nowhere else (or stopped): what was found before stands
        // A walk that now ends elsewhere replaces what the entry's earlier
        // walks found: a place left behind must not keep itself excluded.
        std::erase_if(out.walked, [&](const LocationPair& old) { return old.entry == entry && old.location != location; });
        const LocationPair pair{entry, location};
        if (!holds_pair(out.walked, pair)) out.walked.push_back(pair);
    }
    out.stale = stale_locations(in, answered, pairs, out.walked);
    out.locations = std::move(pairs);
    return out;
}

void drop_stale_locations(ExclusionLocations& found) {
    std::erase_if(found.resolved, [&](const std::string& entry) { return holds(found.stale, entry); });
    std::erase_if(found.walked, [&](const LocationPair& pair) {
        return !holds(found.resolved, pair.entry) || !holds(found.resolved, pair.location);
    });
}

} // namespace vorna::content
