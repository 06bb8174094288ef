#include "core/update/update_texts.h"

#include <cstddef>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

namespace {

std::string_view line(TextId which, UiLanguage language) { return ui_text(language, which); }

std::string filled(TextId which, UiLanguage language, std::string_view value) {
    return fill_placeholders(line(which, language), {{"v", value}});
}

std::optional<std::string> phase_status(const UpdateSnapshot& snapshot, UiLanguage language) {
    using Kind = UpdatePhase::Kind;
    switch (snapshot.phase.kind) {
    case Kind::Unavailable: return std::string(line(text::update_feed_unavailable, language));
    case Kind::Idle: return std::string(line(text::update_ready_to_check, language));
    case Kind::Checking: return std::string(line(text::update_checking, language));
    case Kind::UpToDate: return std::string(line(text::update_up_to_date, language));
    case Kind::Available:
        if (!snapshot.candidate) return std::nullopt;
        return filled(text::update_available, language, snapshot.candidate->version);
    case Kind::Unsupported: return std::string(line(text::update_unsupported, language));
    case Kind::CheckFailed: return std::string(line(text::update_check_failed, language));
    case Kind::Downloading: return std::string(line(text::update_downloading, language));
    case Kind::DownloadFailed: return std::string(line(text::update_download_failed, language));
    case Kind::ReadyToInstall:
        return std::string(line(snapshot.install_start_failed ? text::update_start_failed : text::update_ready_to_install, language));
    case Kind::Installing: return std::string(line(text::update_installing, language));
    }
    return std::nullopt;
}

std::optional<std::string> detail_text(const UpdateSnapshot& snapshot, bool required, UiLanguage language) {
    if (required && snapshot.policy.attempted && !snapshot.policy.fresh)
        return std::string(line(text::update_policy_unchecked, language));
    std::optional<std::string> result;
    if (snapshot.last_result) {
        switch (snapshot.last_result->phase) {
        case UpdateResultPhase::installed:
            result = filled(text::update_installed, language, snapshot.last_result->version);
            break;
        case UpdateResultPhase::rolledBack: result = std::string(line(text::update_rolled_back, language)); break;
        case UpdateResultPhase::restoreFailed: result = std::string(line(text::update_restore_failed, language)); break;
        }
    }
    std::optional<std::string> kept;
    if (snapshot.kept) kept = filled(text::update_kept_files, language, kept_summary(*snapshot.kept, language));
    if (result && kept) return *result + "\n" + *kept;
    return result ? result : kept;
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

std::string_view update_window_title(UiLanguage language) { return line(text::update_title, language); }

std::string kept_summary(const KeptRecord& kept, UiLanguage language) {
    constexpr std::uint64_t mib = std::uint64_t{1} << 20;
    const std::uint64_t whole = kept.bytes / mib + (kept.bytes % mib >= mib / 2 ? 1 : 0);
    return std::to_string(kept.files) + std::string(line(text::update_kept_files_word, language)) + std::to_string(whole) + " MiB";
}

UpdateWindowTexts update_status_texts(const UpdateSnapshot& snapshot, std::string_view current_version, bool announce,
                                      UiLanguage language) {
    using Kind = UpdatePhase::Kind;
    UpdateWindowTexts texts;
    texts.required = update_required(snapshot.policy);
    texts.title = std::string(line(texts.required ? text::update_required_title
                                   : announce     ? text::update_announce_title
                                                  : text::update_title,
                                   language));
    texts.versions = filled(text::update_current_version, language, current_version);
    if (snapshot.candidate) texts.versions += ", " + filled(text::update_new_version, language, snapshot.candidate->version);
    texts.status = phase_status(snapshot, language);
    texts.detail = detail_text(snapshot, texts.required, language);
    if (texts.required) texts.required_note = std::string(line(text::update_required_note, language));
    if (snapshot.notes && !blank(*snapshot.notes)) texts.notes = snapshot.notes;

    const auto primary = [&](TextId label, bool enabled, std::uint8_t action) {
        texts.primary_label = std::string(line(label, language));
        texts.primary_enabled = enabled;
        texts.primary_action = action;
    };
    bool dismiss_enabled = true;
    bool later = false;
    bool cancel = false;
    switch (snapshot.phase.kind) {
    case Kind::Unavailable: break;
    case Kind::Idle: primary(text::launcher_check_for_updates, true, primary_action_check); break;
    case Kind::Checking: primary(text::launcher_check_for_updates, false, primary_action_check); break;
    case Kind::UpToDate:
        if (texts.required) primary(text::update_check_again, true, primary_action_check);
        break;
    case Kind::Available:
    case Kind::DownloadFailed: primary(text::update_download, true, primary_action_download); break;
    case Kind::Unsupported:
    case Kind::CheckFailed: primary(text::update_check_again, true, primary_action_check); break;
    case Kind::Downloading:
        primary(text::update_download, false, primary_action_download);
        cancel = true;
        break;
    case Kind::ReadyToInstall:
        primary(text::update_install_and_restart, true, primary_action_install);
        later = announce;
        break;
    case Kind::Installing:
        primary(text::update_install_and_restart, false, primary_action_install);
        dismiss_enabled = false;
        break;
    }
    if (texts.required) {
        texts.dismiss_label = std::string(line(text::update_quit, language));
        texts.dismiss_enabled = snapshot.phase.kind != Kind::Installing;
        texts.dismiss_action = dismiss_action_quit;
        texts.download_page_label = std::string(line(text::update_open_downloads, language));
    } else if (cancel) {
        texts.dismiss_label = std::string(line(text::cancel, language));
        texts.dismiss_action = dismiss_action_cancel;
    } else {
        texts.dismiss_label = std::string(line(later ? text::index_guide_later : text::close, language));
        texts.dismiss_enabled = dismiss_enabled;
        texts.dismiss_action = later ? dismiss_action_later : dismiss_action_close;
    }
    texts.show_progress = snapshot.phase.kind == Kind::Downloading;
    texts.progress_percent = snapshot.phase.percent;
    return texts;
}

} // namespace vorna::core
