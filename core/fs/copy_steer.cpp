#include "core/fs/copy_steer.h"

namespace vorna::core {

void CopySteer::set_paused(bool paused) {
    std::unique_lock lock(mutex_);
    paused_ = paused;
    wake_.notify_all();
    changed(lock);
}

void CopySteer::stop() {
    std::unique_lock lock(mutex_);
    stopped_ = true;
    wake_.notify_all();
}

bool CopySteer::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool CopySteer::halted() const {
    std::lock_guard lock(mutex_);
    return paused_ && !stopped_ && busy_ == 0;
}

void CopySteer::on_change(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    on_change_ = std::move(changed);
}

bool CopySteer::wait_unless_stopped(bool in_step) const {
    std::unique_lock lock(mutex_);
    if (stopped_) return false;
    if (!paused_) return true;
    // The waiting step no longer moves anything.
    if (in_step) --busy_;
    changed(lock);
    wake_.wait(lock, [this] { return !paused_ || stopped_; });
    if (in_step) ++busy_;
    return !stopped_;
}

void CopySteer::changed(std::unique_lock<std::mutex>& lock) const {
    std::function<void()> call = on_change_;
    lock.unlock();
    if (call) call();
    lock.lock();
}

CopySteer::Step::Step(const CopySteer* steer) : steer_(steer) {
    if (steer_ == nullptr) return;
    std::lock_guard lock(steer_->mutex_);
    ++steer_->busy_;
}

CopySteer::Step::~Step() {
    if (steer_ == nullptr) return;
    std::unique_lock lock(steer_->mutex_);
    --steer_->busy_;
    if (steer_->paused_) steer_->changed(lock);
}

} // namespace vorna::core
