// The speech engine over real files and a real worker: the tiny recognizer
// and one of the two tiny voice-activity detectors (every frame speech, or
// none) under the model table's names, with a table of their own digests and
// sizes. The engine's clock is a hand-moved one, so the idle and retry times
// are seen to the millisecond.
#include "platform/engine_worker/speech_engine.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/digest/sha256.h"
#include "platform/engine_worker/model_files.h"
#include "test_support/patience.h"
#include "test_support/temp_folder.h"
#include "base/log.h"
#include "testing/tiny_speech_models.h"

namespace vorna::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string& recognizer() {
    static const std::string bytes = testing::tiny_speech_model();
    return bytes;
}
const std::string& detector(bool speech) {
    static const std::string hears = testing::tiny_voice_activity_model(true);
    static const std::string deaf = testing::tiny_voice_activity_model(false);
    return speech ? hears : deaf;
}

// A 440 Hz tone of that many seconds.
std::vector<std::int16_t> tone(double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 16'000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8'000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 16'000));
    return samples;
}

class SpeechEngineTest : public vorna::testing::TempFolderTest {
protected:
    std::shared_ptr<std::atomic<std::int64_t>> now_ms = std::make_shared<std::atomic<std::int64_t>>(1'000'000);
    core::ModelTable table = core::compiled_model_table();
    fs::path speech_path = model_folder(temp.path()) / table.rows[2].name;
    std::shared_ptr<SpeechEngineState> engine;
    std::atomic<bool> go_on{false};

    explicit SpeechEngineTest(bool speech = true, std::chrono::milliseconds tick = 15s) {
        table.rows[2] = {table.rows[2].name, core::sha256_hex(recognizer()), recognizer().size()};
        table.rows[3] = {table.rows[3].name, core::sha256_hex(detector(speech)), detector(speech).size()};
        temp.write_file("content-search/" + table.rows[2].name, recognizer());
        temp.write_file("content-search/" + table.rows[3].name, detector(speech));
        engine = make_speech_engine({.tick = tick,
                                     .worker_argv = {VORNA_ENGINE_WORKER_PATH},
                                     .clock = [now = now_ms] { return Clock::time_point(std::chrono::milliseconds(*now)); }});
    }
    std::shared_ptr<const SpeechTranscriber> transcriber() { return create_transcriber(temp.path(), table, engine); }
    SpeechEngineStats stats() const { return speech_engine_stats(*engine); }
    Clock::time_point now() const { return Clock::time_point(std::chrono::milliseconds(*now_ms)); }
    void advance(std::chrono::milliseconds by) { *now_ms += by.count(); }

    // Other bytes in the recognizer without changing its size or time, so
    // that only the digest of the copy can tell.
    void put_last_byte(char byte) {
        struct stat before {};
        ASSERT_EQ(::stat(speech_path.c_str(), &before), 0);
        {
            std::fstream file(speech_path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(recognizer().size() - 1));
            file.put(byte);
        }
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, speech_path.c_str(), times, 0), 0);
    }
};

class SpeechWithoutSpeech : public SpeechEngineTest {
protected:
    SpeechWithoutSpeech() : SpeechEngineTest(false) {}
};

class SpeechUnloading : public SpeechEngineTest {
protected:
    SpeechUnloading() : SpeechEngineTest(true, 10ms) {}
};

TEST_F(SpeechEngineTest, TheTranscriberNeedsBothFilesToPassTheirCheck) {
    EXPECT_TRUE(transcriber());
    core::ModelTable other = table;
    other.rows[3].size += 1;
    EXPECT_FALSE(create_transcriber(temp.path(), other, engine)) << "the detector fails its check";
    fs::remove(speech_path);
    EXPECT_FALSE(create_transcriber(temp.path(), table, engine)) << "the recognizer is missing";
    EXPECT_EQ(stats().load_attempts, 0u) << "making a transcriber loads nothing";
}

// A recognizer cut to its first 112 bytes (its header and the start of its
// filters), under its own digest: the library would end the worker on it, so
// it is refused before any worker starts, and said to be damaged once.
TEST_F(SpeechEngineTest, ADamagedRecognizerIsRefusedBeforeAnyWorkerAndReportedOnce) {
    const std::string cut = recognizer().substr(0, 112);
    temp.write_file("content-search/" + table.rows[2].name, cut);
    table.rows[2] = {table.rows[2].name, core::sha256_hex(cut), cut.size()};
    std::vector<std::string> logged;
    base::LogSink previous = base::set_log_sink([&](base::LogLevel, std::string_view target, std::string_view line) {
        if (target == "vorna_explorer::speech") logged.emplace_back(line);
    });
    EXPECT_FALSE(transcriber());
    EXPECT_FALSE(transcriber());
    base::set_log_sink(std::move(previous));
    EXPECT_EQ(stats().load_attempts, 0u);
    EXPECT_EQ(logged, std::vector<std::string>{"the speech model is damaged and is not used: " + speech_path.string()});
}

TEST_F(SpeechEngineTest, AnEmptySoundGivesAnEmptyTextWithoutAWorker) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->transcribe({}, go_on), "");
    EXPECT_EQ(stats().load_attempts, 0u);
    EXPECT_EQ(stats().worker_id, 0);
}

TEST_F(SpeechWithoutSpeech, ASoundWithoutSpeechGivesAnEmptyTextWithoutRecognizing) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->transcribe(tone(3), go_on), "");
    advance(5s);
    EXPECT_EQ(speech->transcribe(tone(3), go_on), "");
    const SpeechEngineStats after = stats();
    EXPECT_TRUE(after.loaded);
    EXPECT_EQ(after.recognitions, 0u);
    EXPECT_EQ(after.last_used, now()) << "an empty transcript is a use";
}

TEST_F(SpeechEngineTest, SpeechIsRecognizedInTheWorkerThatStays) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    const auto first = speech->transcribe(tone(3), go_on);
    ASSERT_TRUE(first) << "a transcript, possibly empty";
    const SpeechEngineStats loaded = stats();
    EXPECT_TRUE(loaded.loaded);
    EXPECT_EQ(loaded.recognitions, 1u);
    // Under a second of speech: the gate keeps it from the recognizer.
    EXPECT_EQ(speech->transcribe(tone(0.9), go_on), "");
    EXPECT_EQ(speech->transcribe(tone(3), go_on), first) << "the same sound, the same words";
    const SpeechEngineStats after = stats();
    EXPECT_EQ(after.recognitions, 2u);
    EXPECT_EQ(after.load_attempts, 1u);
    EXPECT_EQ(after.worker_id, loaded.worker_id);
}

TEST_F(SpeechEngineTest, ACancelGivesNothingAndTheNextCallNeedsNoReload) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    ASSERT_TRUE(speech->transcribe(tone(2), go_on));
    const int worker = stats().worker_id;
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(speech->transcribe(tone(30), cancel));
    EXPECT_TRUE(speech->transcribe(tone(2), go_on));
    EXPECT_EQ(stats().load_attempts, 1u);
    EXPECT_EQ(stats().worker_id, worker);
}

TEST_F(SpeechEngineTest, TheWorkerStopsAtACancelOfItsOwnAccord) {
    // The worker's own answer: no text, though the caller would drop one anyway.
    EngineWorker worker{EngineWorkerOptions{.argv = {VORNA_ENGINE_WORKER_PATH}}};
    ASSERT_TRUE(worker.load_speech(speech_path.string(), (model_folder(temp.path()) / table.rows[3].name).string()));
    std::atomic<bool> cancel{true};
    const auto stopped = worker.transcribe(tone(30), cancel);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->text);
    EXPECT_TRUE(worker.loaded());
    const auto next = worker.transcribe(tone(2), go_on);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->text) << "a cancel holds for its own sound only";
}

TEST_F(SpeechEngineTest, AFailedLoadWaitsItsRetryTimeWithoutTouchingTheFiles) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    put_last_byte(static_cast<char>(~recognizer().back()));
    EXPECT_FALSE(speech->transcribe(tone(2), go_on)) << "the copy fails its digest";
    EXPECT_EQ(stats().load_attempts, 1u);
    EXPECT_FALSE(stats().loaded);
    const std::uint64_t hashes = model_hashes_done();
    put_last_byte(recognizer().back());
    advance(59s);
    EXPECT_FALSE(speech->transcribe(tone(2), go_on)) << "within the retry time";
    EXPECT_EQ(stats().load_attempts, 1u);
    EXPECT_EQ(model_hashes_done(), hashes);
    advance(1s);
    EXPECT_TRUE(speech->transcribe(tone(2), go_on));
    EXPECT_EQ(stats().load_attempts, 2u);
    EXPECT_FALSE(stats().retry_after);
}

TEST_F(SpeechEngineTest, TwoTranscribersShareOneWorkerOneSoundAtATime) {
    const auto first = transcriber();
    const auto second = transcriber();
    ASSERT_TRUE(first && second);
    std::optional<std::string> texts[4];
    {
        std::jthread one([&] {
            texts[0] = first->transcribe(tone(2), go_on);
            texts[1] = first->transcribe(tone(3), go_on);
        });
        std::jthread two([&] {
            texts[2] = second->transcribe(tone(3), go_on);
            texts[3] = second->transcribe(tone(2), go_on);
        });
    }
    for (const auto& text : texts) EXPECT_TRUE(text);
    // Answers crossed between the callers would show as other words.
    EXPECT_EQ(texts[0], texts[3]);
    EXPECT_EQ(texts[1], texts[2]);
    EXPECT_EQ(stats().load_attempts, 1u);
    EXPECT_EQ(stats().recognitions, 4u);
}

TEST_F(SpeechUnloading, TheWorkerEndsAfterTheIdleTimeAndComesBackOnTheNextRequest) {
    const auto speech = transcriber();
    ASSERT_TRUE(speech);
    ASSERT_TRUE(speech->transcribe(tone(2), go_on));
    advance(59s);
    advance(999ms);
    std::this_thread::sleep_for(50ms); // several ticks, none of which may end it
    EXPECT_TRUE(stats().loaded);
    advance(1ms);
    EXPECT_TRUE(vorna::testing::eventually([&] { return !stats().loaded; }));
    EXPECT_TRUE(speech->transcribe(tone(2), go_on));
    EXPECT_EQ(stats().load_attempts, 2u);
}

} // namespace
} // namespace vorna::platform
