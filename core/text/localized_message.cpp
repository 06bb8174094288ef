#include "core/text/localized_message.h"

#include "base/utf8.h"
#include "core/text/counted_text.h"
#include "core/text/name_display.h"

namespace vorna::core {

namespace {

LocalizedMessage appended(LocalizedMessage message, std::string_view name, std::string value) {
    message.args.emplace_back(std::string(name), std::move(value));
    return message;
}

} // namespace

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
    views.reserve(args.size());
    for (const auto& [name, value] : args) {
        views.push_back({name, value});
    }
    return fill_text(language, id, views);
}

} // namespace vorna::core
