// The worker as the program uses it: a real vorna-engine-worker process
// started by EngineWorker, with tiny models written here.
#include "platform/engine_worker/engine_worker.h"

#include <signal.h>
#include <sys/types.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/log.h"
#include "ggml-backend.h"
#include "platform/engine_worker/gpu_device.h"
#include "platform/model_worker/gpu_selection.h"
#include "test_support/temp_folder.h"
#include "testing/test_pictures.h"
#include "testing/tiny_models.h"

namespace vorna::platform {
namespace {

// The processes this one started, as the kernel lists them.
std::vector<pid_t> child_processes() {
    std::vector<pid_t> children;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;) children.push_back(pid);
    }
    return children;
}

// A stand-in worker that writes this reply, then reads and answers nothing
// while `then` runs.
EngineWorkerOptions answering_once(const WorkerReply& reply, std::string_view then = "sleep 600") {
    std::string octal;
    for (const char byte : encode_reply(reply)) octal += fmt::format("\\{:03o}", static_cast<unsigned char>(byte));
    return {.argv = {"sh", "-c", "printf '" + octal + "' >&0; exec " + std::string(then)},
            .deadline = std::chrono::milliseconds(50)};
}

class EngineWorkerProcess : public testing::TempFolderTest {
protected:
    EngineWorker worker{EngineWorkerOptions{.argv = {VORNA_ENGINE_WORKER_PATH}}};
    std::string model = temp.write_file("tiny-bert.gguf", testing::tiny_bert_gguf()).string();

    // The worker's own log lines, kept while the test runs.
    std::vector<std::string> logged;
    base::LogSink previous_sink = base::set_log_sink([this](base::LogLevel, std::string_view target, std::string_view line) {
        if (target == "vorna_explorer::engine_worker") logged.emplace_back(line);
    });
    ~EngineWorkerProcess() override { base::set_log_sink(std::move(previous_sink)); }
};

TEST_F(EngineWorkerProcess, LoadsAndGivesTheSameVectorForTheSameText) {
    const auto loaded = worker.load(model, std::nullopt);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->output_width, 320u);
    EXPECT_TRUE(worker.loaded());
    const auto first = worker.run_text("the folder of pictures");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 320u);
    EXPECT_EQ(worker.run_text("the folder of pictures"), first);
    // The model gives nothing for a text over its limit; the worker stays.
    std::string long_text;
    for (int i = 0; i < 5000; ++i) long_text += "a ";
    EXPECT_FALSE(worker.run_text(long_text));
    EXPECT_TRUE(worker.loaded());
    EXPECT_EQ(worker.run_text("the folder of pictures"), first);
}

TEST_F(EngineWorkerProcess, GivesVectorsForPicturesThroughTheProjector) {
    const auto projector = temp.write_file("projector.gguf", testing::tiny_llava_projector_gguf()).string();
    ASSERT_FALSE(worker.run_media(content::MediaInputKind::picture, "x")) << "nothing is loaded yet";
    const auto loaded = worker.load(model, projector);
    ASSERT_TRUE(loaded) << loaded.error();
    const auto picture = core::testing::png_file(40, 30, [](std::uint32_t x, std::uint32_t y) {
        return core::testing::Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
    });
    const auto vector = worker.run_media(content::MediaInputKind::picture, picture);
    ASSERT_TRUE(vector);
    EXPECT_EQ(vector->size(), 320u);
    EXPECT_FALSE(worker.run_media(content::MediaInputKind::picture, "damaged"));
    EXPECT_EQ(worker.run_media(content::MediaInputKind::picture, picture), vector);
}

TEST_F(EngineWorkerProcess, ABadFileIsAClearErrorAndTheNextLoadWorks) {
    const auto junk = temp.write_file("junk.gguf", "GGUF\x03\0\0\0 and not much else").string();
    const auto refused = worker.load(junk, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "the model could not be loaded from " + junk);
    EXPECT_FALSE(worker.loaded());
    EXPECT_FALSE(worker.run_text("anything"));
    EXPECT_TRUE(worker.load(model, std::nullopt));
    EXPECT_TRUE(worker.run_text("anything"));
}

TEST_F(EngineWorkerProcess, ALibraryAssertionCostsOneRequest) {
    // A vocabulary naming one token twice trips an assertion that ends the
    // process it runs in.
    testing::TinyBertShape shape;
    shape.duplicate_token = true;
    const auto broken = temp.write_file("duplicate.gguf", testing::tiny_bert_gguf(shape)).string();
    const auto ended = worker.load(broken, std::nullopt);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), "the engine worker ended while loading the model " + broken);
    EXPECT_FALSE(worker.loaded());
    EXPECT_FALSE(worker.run_text("anything"));
    const auto loaded = worker.load(model, std::nullopt);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(worker.run_text("anything"));
}

TEST_F(EngineWorkerProcess, AWorkerThatDiesGivesNothingAndCountsAsReleased) {
    const auto before = child_processes();
    ASSERT_TRUE(worker.load(model, std::nullopt));
    auto after = child_processes();
    std::erase_if(after, [&](pid_t pid) { return std::find(before.begin(), before.end(), pid) != before.end(); });
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(::kill(after[0], SIGKILL), 0);
    EXPECT_FALSE(worker.run_text("anything"));
    EXPECT_FALSE(worker.loaded());
    EXPECT_EQ(logged, std::vector<std::string>{"the engine worker ended before it answered a vector request"})
        << "a lost vector is not silent";
    EXPECT_TRUE(worker.load(model, std::nullopt));
    EXPECT_TRUE(worker.run_text("anything"));
}

TEST_F(EngineWorkerProcess, AWorkerThatDoesNotAnswerIsKilledAtTheDeadline) {
    // A stand-in that reads nothing and answers nothing.
    EngineWorker stuck{EngineWorkerOptions{.argv = {"sleep", "600"}, .deadline = std::chrono::milliseconds(50)}};
    const auto timed_out = stuck.load(model, std::nullopt);
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error(), "the engine worker did not finish loading the model in time and was stopped");
    EXPECT_FALSE(stuck.loaded());
    EXPECT_FALSE(stuck.run_text("anything"));

    // One that answers the load, then never again.
    EngineWorker stalls{answering_once(LoadReply{true, 320, 320})};
    const auto loaded = stalls.load(model, std::nullopt);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->output_width, 320u);
    logged.clear();
    EXPECT_FALSE(stalls.run_text("anything"));
    EXPECT_FALSE(stalls.loaded());
    EXPECT_EQ(logged,
              std::vector<std::string>{"the engine worker did not answer a vector request in time and was stopped"});

    // One that stops reading: a request larger than the socket holds cannot
    // be sent whole, and the deadline covers the sending too. (Waiting for
    // the send instead would end only when the stand-in goes, as "ended".)
    EngineWorker deaf{answering_once(LoadReply{true, 320, 320}, "sleep 5")};
    ASSERT_TRUE(deaf.load(model, std::nullopt));
    logged.clear();
    EXPECT_FALSE(deaf.run_text(std::string(16u * 1024 * 1024, 'x')));
    EXPECT_FALSE(deaf.loaded()) << "a worker past its deadline is ended";
    EXPECT_EQ(logged,
              std::vector<std::string>{"the engine worker did not answer a vector request in time and was stopped"});
}

TEST_F(EngineWorkerProcess, AWorkerThatAnswersNonsenseIsEnded) {
    // A frame far over the limit, then a well-framed payload of no known kind.
    for (const char* answer : {"\\377\\377\\377\\377", "\\001\\000\\000\\000\\011"}) {
        EngineWorker nonsense{EngineWorkerOptions{.argv = {"sh", "-c", std::string("printf '") + answer +
                                                                           "' >&0; exec sleep 600"}}};
        const auto ended = nonsense.load(model, std::nullopt);
        ASSERT_FALSE(ended) << answer;
        EXPECT_EQ(ended.error(), "the engine worker ended while loading the model " + model) << answer;
        EXPECT_FALSE(nonsense.loaded()) << answer;
    }
}

// A stand-in worker that answers the load with a model of vectors four wide,
// then the vector request with the case's answer, and then reads and answers
// nothing. Its deadline is far: an answer is refused on sight.
TEST_F(EngineWorkerProcess, AnAnswerOtherThanTheRequestCanNeedIsRefused) {
    const auto vector_of = [](std::size_t width) { return encode_reply(VectorReply{std::vector<float>(width, 0.5f)}); };
    const std::vector<float> four(4, 0.5f);
    const struct {
        const char* what;
        std::string answer;
        bool refused;
        std::optional<std::vector<float>> given;
    } cases[] = {
        {"as wide as the model's", vector_of(4), false, four},
        {"no vector, as a model may give", encode_reply(VectorReply{}), false, std::nullopt},
        {"narrower", vector_of(3), true, std::nullopt},
        {"far wider, refused from its length", vector_of(100000), true, std::nullopt},
        // 64 MiB announced, then nothing: refused before any of it comes.
        {"a frame larger than any answer", std::string("\0\0\0\x04", 4), true, std::nullopt},
        {"an answer of another kind", encode_reply(GpuReply{true}), true, std::nullopt},
    };
    const std::string refused = "the engine worker answered a vector request with what it cannot need and was stopped";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answers = temp.write_file("answers", encode_reply(LoadReply{true, 8, 4}) + c.answer);
        EngineWorker stand_in{
            EngineWorkerOptions{.argv = {"sh", "-c", "cat \"$0\" >&0; exec sleep 600", answers.string()},
                                .deadline = std::chrono::minutes(1)}};
        const auto loaded = stand_in.load(model, std::nullopt);
        ASSERT_TRUE(loaded) << loaded.error();
        logged.clear();
        EXPECT_EQ(stand_in.run_text("anything"), c.given);
        EXPECT_EQ(stand_in.loaded(), !c.refused) << "a worker that answers wrongly is ended";
        EXPECT_EQ(logged, c.refused ? std::vector<std::string>{refused} : std::vector<std::string>{});
    }
}

TEST_F(EngineWorkerProcess, AProgramThatCannotStartIsAnError) {
    EngineWorker missing{EngineWorkerOptions{.argv = {(temp / "no-such-worker").string()}}};
    const auto failed = missing.load(model, std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().starts_with("the engine worker could not be started: ")) << failed.error();
}

TEST_F(EngineWorkerProcess, AnswersTheGraphicsProbeWithItsSelectionAndEnds) {
    const std::vector<pid_t> before = child_processes();
    EXPECT_EQ(worker.probe_gpu(), std::optional<bool>(gpu_selection().present));
    EXPECT_FALSE(worker.loaded());
    EXPECT_EQ(child_processes(), before) << "the asked worker has ended";

    EngineWorker missing{EngineWorkerOptions{.argv = {(temp / "no-such-worker").string()}}};
    EXPECT_EQ(missing.probe_gpu(), std::nullopt);
    EngineWorker confused{answering_once(LoadReply{true, 320, 320})};
    EXPECT_EQ(confused.probe_gpu(), std::nullopt);
    EXPECT_FALSE(confused.loaded());
}

// The program answers "no graphics card" without asking a worker exactly
// when the worker's libraries hold no backend besides the processor.
TEST(GpuDevice, TheProgramsAnswerFollowsTheBackendsBuiltIntoTheWorker) {
    embedding_library_setup();
    EXPECT_EQ(lm_ggml_backend_reg_count() > 1, engine_gpu_backend_built);
    if (!engine_gpu_backend_built) {
        EXPECT_FALSE(gpu_selection().present);
        EXPECT_FALSE(gpu_device_available());
    }
}

} // namespace
} // namespace vorna::platform
