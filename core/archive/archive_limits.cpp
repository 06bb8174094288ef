#include "core/archive/archive_limits.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace vorna::core {

namespace {

FsError refusal(std::string_view text) { return FsError::with_message(ErrorKind::Other, text); }

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

std::optional<FsError> ExtractBudget::refuse_if_cancelled() {
    if (!cancel->load()) return std::nullopt;
    recorded_error = ArchiveError::of(ArchiveError::Kind::Cancelled);
    return refusal(limit_text::cancelled);
}

FsError ExtractBudget::refuse_over_limit() {
    recorded_error = ArchiveError::of(ArchiveError::Kind::SizeLimit);
    return refusal(limit_text::exceeded);
}

FsResult<std::size_t> ExtractBudget::charge(std::size_t n) {
    if (auto refused = refuse_if_cancelled()) return fs_fail(std::move(*refused));
    if (n > skip_budget) return fs_fail(refuse_over_limit());
    skip_budget -= n;
    return n;
}

ArchiveError ExtractBudget::take_limit_error(const FsError& error) {
    if (recorded_error) {
        ArchiveError taken = std::move(*recorded_error);
        recorded_error.reset();
        return taken;
    }
    return ArchiveError::from_read_error(error);
}

void ExtractBudget::report() {
    if (!progress_sink) return;
    const std::uint64_t done = input_counter ? std::min(input_counter->load(), progress_total) : bytes_written;
    progress_sink(ProgressReport{.name = current_name, .done = done, .total = progress_total});
}

LimitedWriter::LimitedWriter(ExtractBudget& budget, base::UniqueFd file, std::optional<std::int64_t> modified)
    : budget_(budget), file_(std::move(file)), modified_(modified) {}

LimitedWriter::~LimitedWriter() {
    if (modified_ && *modified_ >= 0 && file_.get() >= 0) {
        const timespec times[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = *modified_, .tv_nsec = 0}};
        (void)::futimens(file_.get(), times); // the data is what matters; a lost time is not a failure
    }
}

FsResult<std::size_t> LimitedWriter::write(std::span<const std::uint8_t> bytes) {
    if (auto refused = budget_.refuse_if_cancelled()) return fs_fail(std::move(*refused));
    const std::size_t n = bytes.size();
    if (n > budget_.output_budget) return fs_fail(budget_.refuse_over_limit());
    // Charged before writing: a write that then fails keeps the charge.
    budget_.output_budget -= n;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t wrote = ::write(file_.get(), bytes.data() + done, n - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return last_os_fail();
        }
        if (wrote == 0) return text_fail(ErrorKind::WriteZero, text::write_incomplete);
        done += static_cast<std::size_t>(wrote);
    }
    written_ += n;
    budget_.bytes_written += n;
    budget_.report();
    return n;
}

ArchiveError LimitState::take_limit_error(const FsError& error) {
    if (recorded_error) {
        ArchiveError taken = std::move(*recorded_error);
        recorded_error.reset();
        return taken;
    }
    return ArchiveError::from_read_error(error);
}

FsResult<std::size_t> LimitedReader::read(std::span<std::uint8_t> into) {
    if (cancel_ && cancel_->load()) {
        state_.recorded_error = ArchiveError::of(ArchiveError::Kind::Cancelled);
        return fs_fail(refusal(limit_text::cancelled));
    }
    auto n = inner_.read(into);
    if (!n) return n;
    state_.total_count = saturating_add(state_.total_count, *n);
    state_.phase_count = saturating_add(state_.phase_count, *n);
    if (state_.total_count > state_.total_limit || state_.phase_count > state_.phase_limit) {
        state_.recorded_error = ArchiveError::of(ArchiveError::Kind::SizeLimit);
        return fs_fail(refusal(limit_text::exceeded));
    }
    return n;
}

} // namespace vorna::core
