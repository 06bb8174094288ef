#include "platform/engine_worker/worker_protocol.h"

#include <gtest/gtest.h>

namespace vorna::platform {
namespace {

std::string payload_of(const std::string& frame) { return frame.substr(4); }

TEST(WorkerProtocol, EveryMessageComesBackAsItWasSent) {
    const WorkerRequest requests[] = {
        LoadRequest{"/models/text.gguf", std::nullopt},
        LoadRequest{"/models/text.gguf", "/models/projector.gguf"},
        RunTextRequest{""},
        RunTextRequest{std::string("with\0nul", 8)},
        RunMediaRequest{content::MediaInputKind::sound, "RIFF...."},
        LoadSpeechRequest{"/copies/speech.bin", "/copies/voice.bin"},
        TranscribeRequest{},
        TranscribeRequest{{0, 1, -1, 32767, -32768, 0x1234}},
        CancelRequest{},
        GpuProbeRequest{},
    };
    for (const auto& request : requests) EXPECT_EQ(decode_request(payload_of(encode_request(request))), request);
    const WorkerReply replies[] = {
        LoadReply{},
        LoadReply{true, 320, 256},
        VectorReply{},
        VectorReply{std::vector<float>{}},
        VectorReply{std::vector<float>{1.5f, -0.0f, 3e-38f}},
        TranscriptReply{},
        TranscriptReply{"", false},
        TranscriptReply{"spoken words", true},
        GpuReply{},
        GpuReply{true},
    };
    for (const auto& reply : replies) EXPECT_EQ(decode_reply(payload_of(encode_reply(reply))), reply);
}

TEST(WorkerProtocol, APayloadThatIsNotExactlyOneMessageIsRefused) {
    const std::string text = payload_of(encode_request(RunTextRequest{"abc"}));
    const struct {
        const char* what;
        std::string payload;
    } cases[] = {
        {"empty", ""},
        {"unknown kind", "\x09"},
        {"a sound without its count", "\x04"},
        {"an odd byte of sound", std::string("\x04\x01\0\0\0\x01\x02\x03", 8)},
        {"fewer samples than counted", std::string("\x04\x02\0\0\0\x01\x02", 7)},
        {"a cancel with more", "\x05x"},
        {"a graphics probe with more", std::string("\x07\0", 2)},
        {"one speech model path", std::string("\x06\x01\0\0\0a", 6)},
        {"cut short", text.substr(0, text.size() - 1)},
        {"trailing byte", text + "x"},
        {"length past the end", std::string("\x02\xff\xff\xff\x7f", 5)},
        {"flag other than 0 or 1", std::string("\x01\0\0\0\0\x02", 6)},
        {"media kind other than picture or sound", std::string("\x03\x02\0\0\0\0", 6)},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_request(c.payload)) << c.what;
    EXPECT_FALSE(decode_reply(std::string("\x02\x01\x02\0\0\0\0\0\0\0", 10))) << "fewer floats than counted";
    EXPECT_FALSE(decode_reply(std::string("\x01\x01\0\0", 4))) << "widths cut short";
    EXPECT_FALSE(decode_reply(std::string("\x04\x02", 2))) << "a graphics answer other than 0 or 1";
}

// A request's limit is its longest answer as the program's own side writes
// it: a reader held to it takes that answer and refuses one byte more.
TEST(WorkerProtocol, AReplyLimitIsTheLongestAnswerTheRequestCanHave) {
    const auto size_of = [](const WorkerReply& reply) { return payload_of(encode_reply(reply)).size(); };
    EXPECT_EQ(reply_limit(RunTextRequest{}, 256), size_of(VectorReply{std::vector<float>(256)}));
    EXPECT_EQ(reply_limit(RunMediaRequest{}, 320), size_of(VectorReply{std::vector<float>(320)}));
    EXPECT_EQ(reply_limit(LoadRequest{}, 256), size_of(LoadReply{true, 320, 256}));
    EXPECT_EQ(reply_limit(LoadSpeechRequest{}, 0), size_of(LoadReply{true, 0, 0}));
    EXPECT_EQ(reply_limit(GpuProbeRequest{}, 256), size_of(GpuReply{true}));
    EXPECT_EQ(reply_limit(TranscribeRequest{}, 256), worker_message_limit) << "a transcript's length is open";
    EXPECT_EQ(reply_limit(RunTextRequest{}, 0xFFFFFFFFu), worker_message_limit) << "never past the stream's limit";
}

TEST(MessageReader, CutsAStreamIntoPayloadsWhateverTheChunks) {
    const std::string stream = encode_request(RunTextRequest{"first"}) + encode_request(RunTextRequest{""}) +
                               encode_reply(VectorReply{std::vector<float>{2.0f}});
    MessageReader reader;
    std::vector<std::string> payloads;
    for (const char byte : stream) {
        reader.append(std::string_view(&byte, 1));
        for (;;) {
            auto next = reader.next();
            ASSERT_TRUE(next);
            if (!*next) break;
            payloads.push_back(**next);
        }
    }
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(decode_request(payloads[0]), WorkerRequest(RunTextRequest{"first"}));
    EXPECT_EQ(decode_request(payloads[1]), WorkerRequest(RunTextRequest{""}));
    EXPECT_EQ(decode_reply(payloads[2]), WorkerReply(VectorReply{std::vector<float>{2.0f}}));
}

TEST(MessageReader, AFrameOverTheLimitEndsTheStream) {
    MessageReader reader(16);
    reader.append(std::string("\x10\0\0\0", 4) + std::string(16, 'x'));
    auto fits = reader.next();
    ASSERT_TRUE(fits && *fits);
    EXPECT_EQ(**fits, std::string(16, 'x'));
    reader.append(std::string("\x11\0\0\0", 4));
    const auto over = reader.next();
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "a message of 17 bytes is over the limit of 16");
}

} // namespace
} // namespace vorna::platform
