#include "core/text/localized_message.h"

#include "base/utf8.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"
#include "core/text/text_ids.h"

namespace vorna::core {

namespace {

LocalizedMessage appended(LocalizedMessage message, std::string_view name, std::string value) {
    message.args.emplace_back(std::string(name), std::move(value));
    return message;
}

LocalizedMessage with_failure_of(LocalizedMessage message, std::string_view name, const base::OsError& error) {
    if (error.text_row) {
        message.message_args.emplace_back(std::string(name), failure_message(error));
        return message;
    }
    return appended(std::move(message), name, error.display_text());
}

} // namespace

LocalizedMessage failure_message(const base::OsError& error) {
    if (error.text_row) {
        LocalizedMessage message(*error.text_row);
        for (const auto& [name, value] : error.text_values) message.args.emplace_back(name, value);
        for (const auto& [name, inner] : error.text_errors) message.message_args.emplace_back(name, failure_message(inner));
        return message;
    }
    return LocalizedMessage(text::failure_as_it_reads).with_arg("error", error.display_text());
}

std::string os_error_description(const std::error_code& error) {
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        return error.message() + " (os error " + std::to_string(error.value()) + ")";
    }
    return error.message();
}

LocalizedMessage LocalizedMessage::with_arg(std::string_view name, std::string_view value) && {
    return appended(std::move(*this), name, std::string(value));
}
LocalizedMessage LocalizedMessage::with_arg(std::string_view name, std::string_view value) const& {
    return appended(*this, name, std::string(value));
}

LocalizedMessage LocalizedMessage::with_n(std::uint64_t count) && {
    return appended(std::move(*this), "n", std::to_string(count));
}
LocalizedMessage LocalizedMessage::with_n(std::uint64_t count) const& {
    return appended(*this, "n", std::to_string(count));
}

LocalizedMessage LocalizedMessage::with_number(std::string_view name, std::uint64_t number) && {
    return appended(std::move(*this), name, std::to_string(number));
}
LocalizedMessage LocalizedMessage::with_number(std::string_view name, std::uint64_t number) const& {
    return appended(*this, name, std::to_string(number));
}

LocalizedMessage LocalizedMessage::with_error(const std::error_code& error) && {
    return appended(std::move(*this), "error", os_error_description(error));
}
LocalizedMessage LocalizedMessage::with_error(const std::error_code& error) const& {
    return appended(*this, "error", os_error_description(error));
}

LocalizedMessage LocalizedMessage::with_failure(std::string_view name, const base::OsError& error) && {
    return with_failure_of(std::move(*this), name, error);
}
LocalizedMessage LocalizedMessage::with_failure(std::string_view name, const base::OsError& error) const& {
    return with_failure_of(*this, name, error);
}

LocalizedMessage LocalizedMessage::with_message(std::string_view name, LocalizedMessage message) && {
    message_args.emplace_back(std::string(name), std::move(message));
    return std::move(*this);
}

LocalizedMessage LocalizedMessage::with_warning(std::string text) && {
    return appended(std::move(*this), "warning", std::move(text));
}
LocalizedMessage LocalizedMessage::with_warning(std::string text) const& {
    return appended(*this, "warning", std::move(text));
}

LocalizedMessage LocalizedMessage::with_display(std::string_view name, std::string_view path) && {
    return appended(std::move(*this), name, name_display_form(path));
}
LocalizedMessage LocalizedMessage::with_display(std::string_view name, std::string_view path) const& {
    return appended(*this, name, name_display_form(path));
}

std::string LocalizedMessage::render(UiLanguage language) const {
    std::vector<PlaceholderArg> views;
    std::vector<std::string> rendered;
    rendered.reserve(message_args.size());
    for (const auto& [name, message] : message_args) rendered.push_back(message.render(language));
    views.reserve(args.size() + message_args.size());
    for (const auto& [name, value] : args) {
        views.push_back({name, value});
    }
    for (std::size_t i = 0; i < message_args.size(); ++i) views.push_back({message_args[i].first, rendered[i]});
    return fill_text(language, id, views);
}

} // namespace vorna::core
