// Runs a fuzz target without libFuzzer, for the test build: every input of its
// seed corpus, then a fixed series of inputs made from them by small edits
// (bits flipped, bytes set, ranges cut, copied or spliced from another seed,
// the tail dropped). The series is the same on every run, so a failure
// repeats; `make fuzz` runs the coverage-guided search.
//
//   <target>_replay CORPUS_FOLDER [EDITED_INPUTS]
//
// An input that fails is written to "replay-crash-input" in the working
// folder, to be run again alone or by the libFuzzer build.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

// Values that sit on the edges of sizes, counts and signs.
constexpr std::uint8_t edge_bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x20};

void edit_once(Bytes& input, const std::vector<Bytes>& seeds, SplitMix& rng) {
    const std::size_t size = input.size();
    switch (rng.below(size == 0 ? 2 : 8)) {
    case 0: // insert a few random bytes
    {
        const std::size_t at = rng.below(size + 1), count = 1 + rng.below(8);
        Bytes bytes(count);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.next());
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
        return;
    }
    case 1: // splice in a range of another seed
    {
        const Bytes& other = seeds[rng.below(seeds.size())];
        if (other.empty()) return;
        const std::size_t from = rng.below(other.size()), count = 1 + rng.below(std::min<std::size_t>(other.size() - from, 64));
        const std::size_t at = rng.below(size + 1);
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + count));
        return;
    }
    case 2: input[rng.below(size)] ^= static_cast<std::uint8_t>(1u << rng.below(8)); return;
    case 3: input[rng.below(size)] = static_cast<std::uint8_t>(rng.next()); return;
    case 4: input[rng.below(size)] = edge_bytes[rng.below(std::size(edge_bytes))]; return;
    case 5: // cut a range
    {
        const std::size_t at = rng.below(size), count = 1 + rng.below(std::min<std::size_t>(size - at, 32));
        input.erase(input.begin() + static_cast<std::ptrdiff_t>(at), input.begin() + static_cast<std::ptrdiff_t>(at + count));
        return;
    }
    case 6: // copy a range over another place
    {
        const std::size_t from = rng.below(size), to = rng.below(size);
        const std::size_t count = 1 + rng.below(std::min({size - from, size - to, std::size_t{32}}));
        std::copy_n(Bytes(input.begin() + static_cast<std::ptrdiff_t>(from), input.begin() + static_cast<std::ptrdiff_t>(from + count)).begin(),
                    count, input.begin() + static_cast<std::ptrdiff_t>(to));
        return;
    }
    default: input.resize(rng.below(size)); return; // drop the tail
    }
}

std::vector<Bytes> read_corpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// The input being run, kept where a dying process can still write it out.
const std::uint8_t* current_data = nullptr;
std::size_t current_size = 0;

void save_current_input() {
    if (current_data == nullptr) return;
    const int fd = ::open("replay-crash-input", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (std::size_t done = 0; done < current_size;) {
        const ssize_t n = ::write(fd, current_data + done, current_size - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    static const char note[] = "the failing input was written to replay-crash-input\n";
    [[maybe_unused]] const ssize_t ignored = ::write(2, note, sizeof note - 1);
}

void on_abort(int) {
    save_current_input();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

void run(const Bytes& input) {
    current_data = input.data();
    current_size = input.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    current_data = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER [EDITED_INPUTS]\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> seeds;
    try {
        seeds = read_corpus(argv[1]);
    } catch (const std::filesystem::filesystem_error& error) {
        std::fprintf(stderr, "cannot read the corpus: %s\n", error.what());
        return 2;
    }
    if (seeds.empty()) seeds.emplace_back(); // a target without seeds still gets edited empty inputs
    const std::size_t edited = argc > 2 ? std::stoul(argv[2]) : 2000;
    __sanitizer_set_death_callback(save_current_input);
    std::signal(SIGABRT, on_abort);
    for (const Bytes& seed : seeds) run(seed);
    SplitMix rng{1};
    for (std::size_t index = 0; index < edited; ++index) {
        Bytes input = seeds[index % seeds.size()];
        for (std::size_t edits = 1 + rng.below(6); edits > 0; --edits) edit_once(input, seeds, rng);
        run(input);
    }
    std::printf("%zu seeds and %zu edited inputs, nothing found\n", seeds.size(), edited);
    return 0;
}
