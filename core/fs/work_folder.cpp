#include "core/fs/work_folder.h"
#include "core/text/os_error_text.h"
#include "core/text/text_ids.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "base/ascii.h"
#include "base/hex_digits.h"
#include "core/fs/c_path.h"
#include "core/fs/item_kind.h"
#include "core/fs/siphash.h"
#include "core/path/path.h"
#include "base/utf8.h"

namespace vorna::core {

namespace {

std::atomic<std::uint64_t> name_counter{0};

std::uint64_t random_u64() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = ::getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) break;
    }
    return value;
}

} // namespace

std::string new_work_folder_name() {
    const std::uint64_t counter = name_counter.fetch_add(1);
    const auto pid = static_cast<std::uint32_t>(::getpid());
    unsigned char message[12];
    for (int j = 0; j < 8; ++j) message[j] = static_cast<unsigned char>(counter >> (8 * j));
    for (int j = 0; j < 4; ++j) message[8 + j] = static_cast<unsigned char>(pid >> (8 * j));
    const std::uint64_t first = siphash13(random_u64(), random_u64(), message, sizeof message);
    const std::uint64_t second = siphash13(random_u64(), random_u64(), nullptr, 0);
    return fmt::format("{}{:016x}{:016x}", work_folder_prefix, first, second);
}

namespace {

// The prefix in any case and 32 hex digits, in a name already in NFC.
bool has_work_folder_form(std::string_view text) {
    if (text.size() != 44) return false;
    for (std::size_t i = 0; i < work_folder_prefix.size(); ++i) {
        if (base::ascii_lower(text[i]) != work_folder_prefix[i]) return false;
    }
    return base::all_hex_digits(text.substr(work_folder_prefix.size()));
}

} // namespace

bool is_work_folder_name(std::string_view name) {
    // ASCII is valid UTF-8 and its own NFC form: a walk over many plain names
    // asks this of each and needs no conversion for them.
    if (std::ranges::all_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return has_work_folder_form(name);
    if (base::utf8_lossy(name) != name) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return false;
    const auto normalized = nfc->normalize(icu::UnicodeString::fromUTF8(name), status);
    if (U_FAILURE(status)) return false;
    std::string text;
    normalized.toUTF8String(text);
    return has_work_folder_form(text);
}

FsResult<std::string> create_work_dir(std::string_view parent) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string path = join_child(parent, new_work_folder_name());
        auto c = c_path(path);
        if (!c) return std::unexpected(c.error());
        if (::mkdir(c->c_str(), 0700) == 0) return path;
        if (errno != EEXIST) return last_os_fail();
    }
    return text_fail(ErrorKind::Other, text::no_work_folder);
}

FsResult<std::string> create_named_work_dir(const CoreOs& os, std::string_view parent, std::string_view name) {
    auto folder = os.open_path_checked(std::string(parent));
    if (!folder) return std::unexpected(folder.error());
    auto c_name = c_path(name);
    if (!c_name) return std::unexpected(c_name.error());
    if (auto made = os.mkdir_at(folder->get(), c_name->c_str(), 0700); !made) return std::unexpected(made.error());
    return join_path(parent, name);
}

} // namespace vorna::core
