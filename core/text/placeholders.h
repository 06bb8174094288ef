// Filling the named {name} placeholders of catalog texts.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vorna::core {

struct PlaceholderArg {
    std::string_view name;
    std::string_view value;
};

// Replaces each "{name}" of `text` by the value of the first argument with
// that exact name. Placeholders without an argument and unclosed braces stay
// as written; inserted values are never scanned again.
std::string fill_placeholders(std::string_view text, std::span<const PlaceholderArg> args);
std::string fill_placeholders(std::string_view text, std::initializer_list<PlaceholderArg> args);

} // namespace vorna::core
