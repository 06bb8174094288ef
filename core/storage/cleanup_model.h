// The Clean Up Caches sheet's model: the latest scan result, the candidates
// the user ticked, the keep list of folders never to offer again, and the
// checked move of the chosen folders to the Trash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/local_file_system.h"
#include "core/storage/cleanup_candidates.h"
#include "core/text/localized_message.h"
#include "core/transfers/file_operation.h"

namespace vorna::core {

using CleanupCandidates = std::vector<CleanupCandidate>;

// A finished scan and the generation it was started with.
struct CleanupScan {
    std::uint64_t generation = 0;
    CleanupCandidates candidates;
};

struct CleanupRow {
    const std::string& path;
    const std::string& fingerprint;
    FileIdentity identity;
    const CleanupCandidate& candidate;
    bool chosen = false;
};

struct CleanupModel {
    std::optional<LocalizedMessage> status;
    std::uint64_t scan_generation = 0;
    std::shared_ptr<const CleanupCandidates> scan_result; // unchanging once taken
    std::set<CleanupKey> chosen;
    bool armed = false; // waits for the confirmation of the move to the Trash

    // The generation a new scan is started with; older results are dropped.
    std::uint64_t start_scan() { return ++scan_generation; }
    // Takes the result of the awaited scan (emptying the choice); false for
    // the result of an older scan, which changes nothing.
    bool accept_scan_result(std::uint64_t generation, CleanupCandidates candidates);
    bool accept_scan_result(CleanupScan scan) { return accept_scan_result(scan.generation, std::move(scan.candidates)); }

    bool is_chosen(const CleanupCandidate& candidate) const;
    std::vector<CleanupKey> chosen_keys() const;
    std::size_t chosen_count() const;
    std::vector<CleanupRow> cleanup_rows() const;

    // Adds the chosen candidates to the keep list in the data folder and
    // drops them from the shown list; when the list cannot be written the
    // status says so and nothing else changes.
    void keep_chosen(const std::filesystem::path& data_folder);
};

// The keep list's file in the program's data folder.
std::filesystem::path kept_paths_file(const std::filesystem::path& data_folder);

// The chosen candidates of the scan result with their positions, in list order.
std::vector<std::pair<std::size_t, CleanupCandidate>> cleanup_chosen_items(const CleanupModel& model);

// Flips the choice of the candidate with that key; a key not in the scan
// result changes nothing.
void toggle_cleanup_choice(CleanupModel& model, const CleanupKey& key);

// The folders to move to the Trash, each still exactly as scanned, and
// their distinct paths (parallel lists).
struct TrashRun {
    std::vector<TrashTarget> items;
    std::vector<std::string> paths;
    bool operator==(const TrashRun&) const = default;
};

struct TrashRunRefusal {
    enum class Reason : std::uint8_t { NotFound, Changed };
    Reason reason = Reason::NotFound;
    std::string name; // the changed candidate's
    bool operator==(const TrashRunRefusal&) const = default;

    // The sheet's message: "not found" or "changed after it was found".
    LocalizedMessage message() const;
};

// Checks every chosen candidate against the disk (its folder, the folder
// itself and its project file) and refuses the whole run at the first that
// is not exactly as scanned. Nothing is moved here.
std::expected<TrashRun, TrashRunRefusal> prepare_trash_run(std::span<const CleanupCandidate> candidates,
                                                           std::span<const std::size_t> positions,
                                                           const LocalFileSystem& fs);

// The checked move to the Trash that carries out a prepared run: each item
// is checked once more right before it goes.
FileOperation checked_trash_operation(const TrashRun& run);

struct CleanupSheet {
    // The confirmed press of "Move Selection to Trash": the prepared run, or
    // nothing (not armed, no result, or refused: the status then says why
    // and the sheet is disarmed).
    static std::optional<TrashRun> trash_chosen(CleanupModel& model, const LocalFileSystem& fs);
    // A press of the button: the first, with something chosen, only arms the
    // sheet for the confirmation; the next one runs trash_chosen.
    static std::optional<TrashRun> press_trash(CleanupModel& model, const LocalFileSystem& fs);
};

} // namespace vorna::core
