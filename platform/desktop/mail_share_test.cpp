#include "platform/desktop/mail_share.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

using namespace std::chrono_literals;
using vorna::testing::ScopedEnv;

class MailShareTest : public vorna::testing::TempFolderTest {
protected:
    void SetUp() override {
        temp.make_folder("bin");
        env_.set("PATH", (temp / "bin").string() + ":/usr/bin:/bin");
    }
    void mailer(const std::string& body) {
        const auto path = temp.write_file("bin/xdg-email", "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    static ShareOutcome outcome_of(ShareHandle& handle) {
        for (int i = 0; i < 1000; ++i) {
            if (auto outcome = handle.poll()) return *outcome;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "no outcome";
        return {};
    }
    ScopedEnv env_;
};

TEST_F(MailShareTest, AttachesEveryPathInOrderAndReportsOnce) {
    const auto record = temp / "arguments";
    mailer("printf '%s\\n' \"$@\" > " + record.string() + "\n");
    const std::vector<std::string> paths = {"/tmp/a b", "/tmp/100%", "/tmp/c"};
    auto handle = start_mail_share(paths);
    ASSERT_TRUE(handle.has_value());
    EXPECT_TRUE(outcome_of(*handle).has_value());
    EXPECT_EQ(handle->poll(), std::nullopt);
    EXPECT_EQ(vorna::testing::read_file(record), "--attach\n/tmp/a b\n--attach\n/tmp/100%\n--attach\n/tmp/c\n");
}

TEST_F(MailShareTest, AFailureCarriesTheStatusAndTheStartOfTheComplaint) {
    mailer("printf '  ' >&2\nhead -c 10000 /dev/zero | tr '\\0' e >&2\nexit 1\n");
    const std::vector<std::string> paths = {"/tmp/a"};
    auto handle = start_mail_share(paths);
    ASSERT_TRUE(handle.has_value());
    const auto outcome = outcome_of(*handle);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().display_text(),
              "메일 작성 창을 열지 못했습니다. (exit status: 1) " + std::string(4094, 'e'));

    // A child that keeps the error output open: the outcome comes after a
    // second, without text.
    mailer("sleep 5 >&2 &\nexit 2\n");
    auto held = start_mail_share(paths);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(outcome_of(*held).error().display_text(), "메일 작성 창을 열지 못했습니다. (exit status: 2) ");
}

// With no mail program set up, xdg-email tells of every helper it tried and
// ends with status 3: the outcome says what is missing, with its last line.
TEST_F(MailShareTest, NoMailProgramIsSaidInOneSentenceWithTheToolsLastLine) {
    mailer("for helper in www-browser links2 elinks links lynx w3m; do\n"
           "  echo \"/usr/bin/xdg-email: 786: $helper: not found\" >&2\ndone\n"
           "echo \"xdg-email: no method available for opening 'mailto:?attach=/tmp/a'\" >&2\necho >&2\nexit 3\n");
    const std::vector<std::string> paths = {"/tmp/a"};
    auto handle = start_mail_share(paths);
    ASSERT_TRUE(handle.has_value());
    const auto outcome = outcome_of(*handle);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().text_row, core::text::no_mail_program);
    EXPECT_EQ(outcome.error().display_text(),
              "메일 프로그램이 설정되어 있지 않습니다.\nxdg-email: no method available for opening 'mailto:?attach=/tmp/a'");
    EXPECT_EQ(core::error_text(core::UiLanguage::English, outcome.error()),
              "No mail program is set up.\nxdg-email: no method available for opening 'mailto:?attach=/tmp/a'");
}

TEST_F(MailShareTest, NothingToShareOrNoMailerFailsAtOnce) {
    EXPECT_EQ(start_mail_share({}).error().display_text(), "공유할 항목이 없습니다.");
    env_.set("PATH", (temp / "bin").string());
    const std::vector<std::string> paths = {"/tmp/a"};
    EXPECT_EQ(start_mail_share(paths).error().display_text(),
              "공유를 시작하지 못했습니다. xdg-email이 필요합니다. (No such file or directory (os error 2))");
}

} // namespace
} // namespace vorna::platform
