// What an opener or a mail composer writes to standard error, which the
// programs it tried decide: its last line is one trimmed line of it, and
// the window's sentence made from it is UTF-8 in every language.
#include "base/utf8.h"
#include "core/text/os_error_text.h"
#include "fuzz/fuzz_input.h"
#include "platform/desktop/program_start.h"
#include "platform/desktop/watched_program.h"

using namespace vorna::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int status = (data[0] % 6) << 8; // exit statuses 0 to 5
    const std::string complaint = vorna::base::utf8_lossy(vorna::fuzz::as_text(data + 1, size - 1));
    const std::string line = last_line(complaint);
    vorna::fuzz::require(line.find('\n') == std::string::npos, "one line");
    vorna::fuzz::require(complaint.find(line) != std::string::npos, "a line of the complaint");
    const auto failure = opener_failure("/home/u/a file.bin", ProgramEnd{.wait_status = status, .error_output = complaint});
    vorna::fuzz::require(failure.has_value() == (status != 0), "only a failed opener says something");
    if (failure) {
        for (int language = 0; language < 6; ++language) {
            const std::string text = vorna::core::error_text(static_cast<vorna::core::UiLanguage>(language), *failure);
            vorna::fuzz::require(vorna::base::is_valid_utf8(text), "the sentence is UTF-8");
        }
    }
    return 0;
}
