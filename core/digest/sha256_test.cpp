#include "core/digest/sha256.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_support/child_process.h"

namespace vorna::core {
namespace {

TEST(Sha256, KnownVectorsWholeAndInPieces) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sha256_hex(c.input), c.digest) << c.input.size();
        // Fed in uneven pieces the digest is the same, and the object starts over after finishing.
        Sha256 sha;
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 2 + 1)
            sha.update(std::string_view(c.input).substr(at, step));
        EXPECT_EQ(sha.finish_hex(), c.digest) << c.input.size();
        sha.update(std::string_view("abc"));
        EXPECT_EQ(sha.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    Sha256 moved_from;
    moved_from.update(std::string_view("ab"));
    Sha256 moved = std::move(moved_from);
    moved.update(std::string_view("c"));
    EXPECT_EQ(moved.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HexFormAndDigestCheck) {
    const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
    const std::string good = sha256_hex(std::string_view("abc"));
    EXPECT_TRUE(is_sha256_hex(good));
    EXPECT_TRUE(is_sha256_hex(std::string(64, '0')));
    std::string upper = good;
    upper[0] = 'B';
    EXPECT_FALSE(is_sha256_hex(upper));
    EXPECT_FALSE(is_sha256_hex(good.substr(1)));
    EXPECT_FALSE(is_sha256_hex(good + "0"));
    EXPECT_FALSE(is_sha256_hex(std::string(63, '0') + "g"));
}

// A program that ends while a thread of it still hashes must end cleanly:
// OpenSSL, opened by the first digest, leaves its tables to the end of the
// process. Each run is a fresh copy of this test program, so nothing before
// it in this process has touched OpenSSL; the race is lost about one run in
// seven when the tables go at exit, so eight runs show it.
TEST(Sha256, AProgramEndingWhileAThreadStillHashesExitsCleanly) {
    if (std::getenv("VORNA_HASHING_AT_EXIT") != nullptr) {
        std::atomic<bool> hashing = false;
        std::thread([&hashing] {
            for (;;) {
                Sha256 digest;
                digest.update(std::string_view("abc"));
                (void)digest.finish();
                hashing = true;
            }
        }).detach();
        while (!hashing) std::this_thread::yield();
        std::exit(0);
    }
    for (int run = 0; run < 8; ++run) {
        const testing::ChildResult result =
            testing::run_child({"/proc/self/exe", "--gtest_filter=Sha256.AProgramEndingWhileAThreadStillHashesExitsCleanly"},
                               {.extra_environment = {"VORNA_HASHING_AT_EXIT=1"}});
        EXPECT_EQ(result.exit_code, 0) << "run " << run;
    }
}

} // namespace
} // namespace vorna::core
