// A catalog text id with the values of its placeholders, rendered later in
// the user's language. Core code reports results and failures this way and
// never formats user text itself.
#pragma once

#include "base/os_error.h"
#include "core/text/ui_language.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vorna::core {

struct LocalizedMessage {
    // Placeholder values in the order they were added; when a name occurs
    // twice, rendering uses the first.
    std::vector<std::pair<std::string, std::string>> args;
    // Placeholders whose value is a message of its own, rendered in the same
    // language (a failure's catalog text inside the sentence that reports it).
    std::vector<std::pair<std::string, LocalizedMessage>> message_args;
    TextId id = 0;

    LocalizedMessage() = default;
    explicit LocalizedMessage(TextId text) : id(text) {}

    // Builders append one argument and return the message, so calls chain:
    // LocalizedMessage(216).with_n(3).with_arg("target", name).
    [[nodiscard]] LocalizedMessage with_arg(std::string_view name, std::string_view value) &&;
    [[nodiscard]] LocalizedMessage with_arg(std::string_view name, std::string_view value) const&;
    [[nodiscard]] LocalizedMessage with_n(std::uint64_t count) &&;
    [[nodiscard]] LocalizedMessage with_n(std::uint64_t count) const&;
    [[nodiscard]] LocalizedMessage with_number(std::string_view name, std::uint64_t number) &&;
    [[nodiscard]] LocalizedMessage with_number(std::string_view name, std::uint64_t number) const&;
    // ("error", the error's description; see os_error_description).
    [[nodiscard]] LocalizedMessage with_error(const std::error_code& error) &&;
    [[nodiscard]] LocalizedMessage with_error(const std::error_code& error) const&;
    // (name, the failure as the window reads it: its catalog text in the
    // message's language when it has one, else its display text).
    [[nodiscard]] LocalizedMessage with_failure(std::string_view name, const base::OsError& error) &&;
    [[nodiscard]] LocalizedMessage with_failure(std::string_view name, const base::OsError& error) const&;
    [[nodiscard]] LocalizedMessage with_message(std::string_view name, LocalizedMessage message) &&;
    // ("warning", text): a second message shown under the main one.
    [[nodiscard]] LocalizedMessage with_warning(std::string text) &&;
    [[nodiscard]] LocalizedMessage with_warning(std::string text) const&;
    // (name, the path as the window shows a name: `name_display_form`, so a
    // control or bidirectional character shows as its escape).
    [[nodiscard]] LocalizedMessage with_display(std::string_view name, std::string_view path) &&;
    [[nodiscard]] LocalizedMessage with_display(std::string_view name, std::string_view path) const&;

    // The catalog text in `language` with the placeholders filled.
    std::string render(UiLanguage language) const;

    friend bool operator==(const LocalizedMessage&, const LocalizedMessage&) = default;
};

// A failure as a message of its own: its catalog text, or its display text.
LocalizedMessage failure_message(const base::OsError& error);

// An operating-system error as the user sees it: the system's message for the
// number, then " (os error N)". Errors of other categories give their own
// message.
std::string os_error_description(const std::error_code& error);

} // namespace vorna::core
