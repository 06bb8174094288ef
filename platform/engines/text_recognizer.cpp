// The text recognizer over the tesseract program: Korean and English first,
// the program's own default language when that run fails, every run bounded.
#include <chrono>

#include "base/utf8.h"
#include "core/naming/unicode.h"
#include "platform/engines/media_engines.h"
#include "platform/media/tool_runner.h"

namespace vorna::platform {

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t recognized_output_limit = 1024 * 1024;
constexpr auto recognizer_time_limit = 60s;
constexpr std::size_t recognized_char_limit = 1400;

BoundedRun run_tesseract(std::vector<std::string> args) {
    ChildStart start;
    start.argv.emplace_back("tesseract");
    start.argv.insert(start.argv.end(), args.begin(), args.end());
    // One thread per run: the index workers already run several at once, and
    // its own parallel recognition is many times slower on a busy machine.
    start.environment = {"OMP_THREAD_LIMIT=1"};
    return run_tool_bounded(std::move(start), recognized_output_limit, recognizer_time_limit);
}

} // namespace

std::shared_ptr<const TesseractRecognizer> TesseractRecognizer::detect() {
    if (run_tesseract({"--version"}).exit_code != 0) return nullptr;
    return std::make_shared<const TesseractRecognizer>();
}

std::optional<std::string> TesseractRecognizer::recognize(std::string_view path) const {
    BoundedRun first = run_tesseract({std::string(path), "stdout", "-l", "kor+eng"});
    if (!first.started) return std::nullopt;
    std::optional<std::string> output = std::move(first.output);
    // A run that failed or went over a limit makes way for the default language.
    if (!output) output = run_tesseract({std::string(path), "stdout"}).output;
    if (!output) return std::nullopt;
    return clean_recognized_text(*output);
}

std::optional<std::string> clean_recognized_text(std::string_view output) {
    const std::string text = base::utf8_lossy(output);
    std::string line;
    std::size_t chars = 0;
    bool gap = false;
    for (std::size_t at = 0; at < text.size() && chars < recognized_char_limit;) {
        char32_t code = 0;
        const std::size_t next = at + std::max<std::size_t>(base::decode_utf8(text, at, code), 1);
        if (core::is_white_space(code)) {
            gap = !line.empty();
        } else {
            if (gap) {
                line += ' ';
                ++chars;
                gap = false;
                if (chars == recognized_char_limit) break;
            }
            line.append(text, at, next - at);
            ++chars;
        }
        at = next;
    }
    if (line.empty()) return std::nullopt;
    return line;
}

} // namespace vorna::platform
