// The semantic model install over the real install thread, the real curl and
// loopback HTTPS servers, into a temporary models root. Model files are a
// few dozen KiB here; the free space comes from a probe the test sets.
#include "platform/model_install/semantic_install.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "platform/engine_worker/model_files.h"
#include "test_support/child_process.h"
#include "test_support/loopback_https_server.h"
#include "test_support/patience.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_folder.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using Fault = testing::LoopbackHttpsServer::Fault;
using State = SemanticInstallState;
constexpr std::uint64_t margin = 512ull * 1024 * 1024;

std::string model_bytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

bool idle() { return !semantic_install_status().running(); }

// The nice value of this process's thread of that name (as the kernel keeps it).
std::optional<int> nice_of_thread(std::string_view name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) continue;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        // After the name: state is field 3, nice field 19.
        for (int i = 3; i <= 19 && fields >> field; ++i) {
        }
        return std::stoi(field);
    }
    return std::nullopt;
}

class SemanticInstallTest : public testing::TempFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing::eventually(idle));
        const fs::path bundle = temp / "servers.pem";
        std::ofstream(bundle) << testing::read_file(first.ca_bundle()) << testing::read_file(second.ca_bundle());
        env.set("CURL_CA_BUNDLE", bundle.string());
        const std::string_view names[] = {core::text_model_name, core::media_projector_name, core::speech_model_name,
                                          core::voice_activity_model_name};
        for (unsigned i = 0; i < 4; ++i) {
            bodies.push_back(model_bytes(48 * 1024 + i * 1024, 20 + i));
            const core::ModelFile file{std::string(names[i]), core::sha256_hex(bodies[i]), bodies[i].size()};
            run.models.push_back({file, {first.url("/m/")}});
            first.serve("/m/" + file.name, bodies[i]);
            second.serve("/m/" + file.name, bodies[i]);
        }
        run.free_space = [this](const std::string&) { return VolumeSize{.available_bytes = free_bytes}; };
    }
    void TearDown() override {
        cancel_semantic_install();
        ASSERT_TRUE(testing::eventually(idle));
    }

    const core::ModelFile& row(std::size_t i) const { return run.models[i].file; }
    void place(std::size_t i) const { temp.write_file("explorer/content-search/" + row(i).name, bodies[i]); }
    bool verified(std::size_t i) const { return model_file_verified(folder, row(i)); }
    std::uint64_t need() const {
        std::uint64_t sum = 0;
        for (const auto& model : run.models) sum += model.file.size;
        return sum;
    }
    // Runs the body on this thread; the last state it reported comes back
    // beside its result, and the record is left idle again.
    std::pair<SemanticInstallResult, std::optional<State>> run_here() {
        const std::atomic<bool> cancel{false};
        SemanticInstallResult result = run_semantic_install(run, root, cancel);
        std::optional<State> last = semantic_install_status().state;
        finish_semantic_install(result.state, false);
        return {std::move(result), std::move(last)};
    }
    // Starts the install and waits for its end.
    SemanticInstallStatus install() {
        EXPECT_TRUE(start_semantic_install(root, run));
        EXPECT_TRUE(testing::eventually(idle));
        return semantic_install_status();
    }
    // Starts the install and waits until some bytes of the file at `from` came.
    void start_and_wait_for_bytes(std::uint64_t from = 0) {
        ASSERT_TRUE(start_semantic_install(root, run));
        ASSERT_TRUE(testing::eventually([&] {
            const auto state = semantic_install_status().state;
            const auto* downloading = state ? std::get_if<State::Downloading>(&state->value) : nullptr;
            return downloading != nullptr && downloading->done > from;
        }));
    }

    testing::LoopbackHttpsServer first;
    testing::LoopbackHttpsServer second;
    testing::ScopedEnv env;
    std::vector<std::string> bodies;
    SemanticInstallRun run;
    std::uint64_t free_bytes = std::numeric_limits<std::uint64_t>::max();
    const fs::path root = temp / "explorer";
    const fs::path folder = root / "content-search";
};

TEST_F(SemanticInstallTest, AStartWhileDownloadingChangesNothingAndAStartAfterAnEndInstallsAnew) {
    first.set_fault(Fault::silence);
    start_and_wait_for_bytes();
    const SemanticInstallStatus during = semantic_install_status();
    EXPECT_FALSE(start_semantic_install(root, run));
    EXPECT_EQ(semantic_install_status(), during);

    cancel_semantic_install();
    ASSERT_TRUE(testing::eventually(idle));
    EXPECT_EQ(semantic_install_status().state, State{State::Cancelled{}});
    EXPECT_EQ(semantic_install_status().finished_installs, during.finished_installs);

    first.set_fault(Fault::none);
    const SemanticInstallStatus after = install();
    EXPECT_EQ(after.state, State{State::Finished{}});
    EXPECT_EQ(after.finished_installs, during.finished_installs + 1);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(verified(i)) << row(i).name;
}

TEST_F(SemanticInstallTest, WithEveryFileVerifiedItFinishesAtOnceAndIsNotCounted) {
    for (std::size_t i = 0; i < 4; ++i) place(i);
    const std::uint64_t before = semantic_install_status().finished_installs;
    const SemanticInstallStatus after = install();
    EXPECT_EQ(after.state, State{State::Finished{}});
    EXPECT_EQ(after.finished_installs, before);
    EXPECT_EQ(first.requests(), 0);
}

TEST_F(SemanticInstallTest, OnlyTheMissingSpeechModelIsDownloadedAndItIsTheTotal) {
    for (const std::size_t i : {0, 1, 3}) place(i);
    const auto [result, last] = run_here();
    EXPECT_EQ(result, (SemanticInstallResult{State{State::Finished{}}, true}));
    // The last progress the run reported: the whole of the one file.
    EXPECT_EQ(last, (State{State::Downloading{.done = row(2).size, .total = row(2).size}}));
    EXPECT_EQ(first.requests(), 1);
    EXPECT_TRUE(verified(2));
}

TEST_F(SemanticInstallTest, APartialLowersTheSpaceRequiredButNotTheTotalAndTheBoundaryIsExact) {
    const std::uint64_t partial = row(0).size / 2;
    const std::uint64_t required = need() - partial + margin;
    temp.write_file("explorer/content-search/" + row(0).name + ".partial", bodies[0].substr(0, partial));
    free_bytes = required - 1;
    EXPECT_EQ(run_here().first,
              (SemanticInstallResult{State{State::NotEnoughSpace{.need = required, .free = required - 1}}, false}));
    EXPECT_EQ(first.requests(), 0);

    free_bytes = required;
    const auto [result, last] = run_here();
    EXPECT_EQ(result, (SemanticInstallResult{State{State::Finished{}}, true}));
    EXPECT_EQ(last, (State{State::Downloading{.done = need(), .total = need()}}));
    // Only the half that was missing was asked for.
    EXPECT_EQ(first.ranges_seen().front(), "bytes=" + std::to_string(partial) + "-");
    EXPECT_EQ(first.requests(), 4);
}

TEST_F(SemanticInstallTest, ACancelDuringTheSecondFileKeepsTheFirstAndCountsTheInstall) {
    run.models.resize(2);
    run.models[1].sources = {second.url("/m/")};
    second.set_fault(Fault::silence);
    const std::uint64_t before = semantic_install_status().finished_installs;
    start_and_wait_for_bytes(row(0).size);
    cancel_semantic_install();
    ASSERT_TRUE(testing::eventually(idle));
    const SemanticInstallStatus after = semantic_install_status();
    EXPECT_EQ(after.state, State{State::Cancelled{}});
    EXPECT_EQ(after.finished_installs, before + 1);
    EXPECT_TRUE(verified(0));
    EXPECT_GT(partial_download_size(folder, row(1)), 0u);
}

TEST_F(SemanticInstallTest, WithoutCurlTheInstallFailsNamingCurl) {
    static constexpr std::string_view missing[] = {"/nonexistent/curl"};
    run.curl = missing;
    EXPECT_EQ(install().state, State{State::ToolFailed{.tool = "curl"}});
    // The empty partial file made for the first model is not left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(SemanticInstallTest, TheInstallRunsAtNiceTenAndTheStopSequenceLeavesNoCurl) {
    first.set_fault(Fault::silence);
    const auto own_nice = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int before = own_nice();
    start_and_wait_for_bytes();
    EXPECT_EQ(nice_of_thread("semantic-instal"), 10);
    EXPECT_EQ(own_nice(), before);
    EXPECT_EQ(testing::children_running(::getpid(), "curl"), 1);

    cancel_semantic_install();
    stop_all_downloads();
    EXPECT_EQ(testing::children_running(::getpid(), "curl", true), 0);
    ASSERT_TRUE(testing::eventually(idle));
    EXPECT_FALSE(semantic_install_status().running());
}

TEST(SemanticInstallDisplay, EachStateHasItsDisplayForm) {
    using Kind = core::SemanticInstallState::Kind;
    using Problem = core::InstallProblem;
    const std::pair<State, core::SemanticInstallState> cases[] = {
        {State{State::Cancelled{}}, {.kind = Kind::Failed, .problem = Problem::Cancelled}},
        {State{State::ToolFailed{"curl"}}, {.kind = Kind::Failed, .problem = Problem::NoTool, .text = "curl"}},
        {State{State::DownloadFailed{"net"}}, {.kind = Kind::Failed, .problem = Problem::Network, .text = "net"}},
        {State{State::PlaceFailed{"disk"}}, {.kind = Kind::Failed, .problem = Problem::Disk, .text = "disk"}},
        {State{State::Preparing{}}, {.kind = Kind::Checking}},
        {State{State::Downloading{3, 9}}, {.kind = Kind::Running, .done = 3, .total = 9}},
        {State{State::Finished{}}, {.kind = Kind::Finished}},
        {State{State::NotEnoughSpace{7, 5}}, {.kind = Kind::NoSpace, .done = 7, .total = 5}},
    };
    for (const auto& [state, shown] : cases) {
        EXPECT_EQ(semantic_install_display_state(state), shown) << state.value.index();
        EXPECT_EQ(state.running(), shown.in_progress()) << state.value.index();
    }
}

} // namespace
} // namespace vorna::platform
