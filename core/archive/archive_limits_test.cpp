#include "core/archive/archive_limits.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

#include <gtest/gtest.h>

#include "test_support/temp_folder.h"

namespace vorna::core {
namespace {

using Kind = ArchiveError::Kind;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class LimitedWriterTest : public vorna::testing::TempFolderTest {
protected:
    base::UniqueFd create(std::string_view name) {
        return base::UniqueFd(::open((temp / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    }
};

TEST_F(LimitedWriterTest, RefusesTheFirstWriteThatDoesNotFit) {
    ExtractBudget budget;
    budget.output_budget = 10;
    std::vector<ProgressReport> reports;
    budget.progress_sink = [&](const ProgressReport& report) { reports.push_back(report); };
    budget.current_name = "m";
    {
        LimitedWriter writer(budget, create("out"), 1000000);
        EXPECT_EQ(writer.write(bytes_of("0123456789")), 10u);
        EXPECT_EQ(budget.output_budget, 0u);
        EXPECT_EQ(writer.write({}), 0u);
        auto refused = writer.write(bytes_of("x"));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().display_text(), "한도 초과");
        EXPECT_EQ(budget.take_limit_error(refused.error()), ArchiveError::of(Kind::SizeLimit));
        // The record is emptied: a second look converts the I/O error itself.
        EXPECT_EQ(budget.take_limit_error(refused.error()), ArchiveError::io("한도 초과"));
        EXPECT_EQ(writer.written(), 10u);
    }
    EXPECT_EQ(vorna::testing::read_file(temp / "out"), "0123456789");
    struct stat st{};
    ASSERT_EQ(::stat((temp / "out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], (ProgressReport{.name = "m", .done = 10, .total = 0}));
}

TEST_F(LimitedWriterTest, CancelWinsOverEverything) {
    ExtractBudget budget;
    LimitedWriter writer(budget, create("out"), std::nullopt);
    ASSERT_TRUE(writer.write(bytes_of("abc")));
    budget.cancel->store(true);
    auto written = writer.write({});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().display_text(), "취소");
    EXPECT_EQ(budget.take_limit_error(written.error()), ArchiveError::of(Kind::Cancelled));
    auto charged = budget.charge(0);
    ASSERT_FALSE(charged);
    EXPECT_EQ(budget.take_limit_error(charged.error()), ArchiveError::of(Kind::Cancelled));
}

TEST(ExtractBudget, DiscardingSinkAndProgress) {
    ExtractBudget budget;
    budget.skip_budget = 5;
    EXPECT_EQ(budget.charge(5), 5u);
    auto refused = budget.charge(1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(budget.take_limit_error(refused.error()), ArchiveError::of(Kind::SizeLimit));
    EXPECT_EQ(budget.bytes_written, 0u);

    std::optional<ProgressReport> last;
    budget.progress_sink = [&](const ProgressReport& report) { last = report; };
    budget.progress_total = 500;
    budget.bytes_written = 900;
    budget.report();
    EXPECT_EQ(last->done, 900u); // without an input counter the bytes written, not capped
    budget.input_counter = std::make_shared<std::atomic<std::uint64_t>>(700);
    budget.report();
    EXPECT_EQ(last->done, 500u);
    EXPECT_EQ(last->total, 500u);
}

class BytesReader final : public ByteReader {
public:
    explicit BytesReader(std::size_t length, std::size_t piece) : left_(length), piece_(piece) {}
    FsResult<std::size_t> read(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min({into.size(), left_, piece_});
        left_ -= n;
        return n;
    }

private:
    std::size_t left_;
    std::size_t piece_;
};

TEST(LimitedReader, ReachingTheLimitIsAllowedPassingItIsNot) {
    BytesReader inner(150, 50);
    LimitState state{.total_count = 0, .phase_count = 0, .phase_limit = 1000, .total_limit = 100, .recorded_error = {}};
    LimitedReader reader(inner, state, std::make_shared<std::atomic<bool>>(false));
    std::uint8_t buffer[64];
    EXPECT_EQ(reader.read(buffer), 50u);
    EXPECT_EQ(reader.read(buffer), 50u);
    auto refused = reader.read(buffer);
    ASSERT_FALSE(refused);
    EXPECT_EQ(state.take_limit_error(refused.error()), ArchiveError::of(Kind::SizeLimit));

    BytesReader empty(0, 50);
    LimitState full{.total_count = 100, .phase_count = 0, .phase_limit = 0, .total_limit = 100, .recorded_error = {}};
    LimitedReader at_end(empty, full, nullptr);
    EXPECT_EQ(at_end.read(buffer), 0u);

    BytesReader phase_inner(10, 10);
    LimitState phase{.total_count = 0, .phase_count = 0, .phase_limit = 9, .total_limit = 100, .recorded_error = {}};
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    LimitedReader cancelled(phase_inner, phase, cancel);
    auto stopped = cancelled.read(buffer);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(phase.take_limit_error(stopped.error()), ArchiveError::of(Kind::Cancelled));
    cancel->store(false);
    EXPECT_FALSE(cancelled.read(buffer)); // 10 bytes pass the phase limit of 9
    EXPECT_EQ(phase.recorded_error, ArchiveError::of(Kind::SizeLimit));
}

} // namespace
} // namespace vorna::core
