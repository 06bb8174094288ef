// The steps that act on single items as a user would: tag an item in the
// app's index, record it as recently used, set a permission
// class of the selected item, colour the selected folder, measure a listed
// folder, pick, transfer and remove File Shelf items, and stand in a fake
// cloud service whose items can be downloaded. Every item they change must
// lie inside the run's root folder.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/locations/cloud_status.h"
#include "ui/script/op_executor.h"

namespace vorna::ui {

// "index_tags", "record_recent", "set_permission", "folder_color", "measure_folder", "shelf_pick",
// "shelf_transfer", "shelf_remove", "cloud_fake", "cloud_download";
// not_mine for any other name.
StepOutcome item_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                       kelv::Window& window, ExplorerView::Cx& cx);

// "wait_cloud": until the listed item's cloud status is the one named.
kelv::Task<StepOutcome> run_wait_cloud_step(StepCall call);

// The cloud service a scenario installs for the whole process: the paths it
// marked, online only or local; a download makes an online-only item local,
// unless the service is set to fail or to stall with a reason.
class ScriptCloud final : public core::CloudProvider {
  public:
    void mark(const std::string& path, core::CloudStatus status);
    void set_failing(bool fail);
    void set_stall(std::optional<std::string> reason);

    bool is_available() const override { return true; }
    bool handles(std::string_view path) const override;
    core::CloudStatus status(std::string_view path) const override;
    std::expected<void, base::OsError> download(std::string_view path) const override;
    std::optional<std::string> download_error(std::string_view path) const override;

  private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, core::CloudStatus, std::less<>> items_;
    bool fail_ = false;
    std::optional<std::string> stall_;
};

} // namespace vorna::ui
