// Whether a type is one of a variant's alternatives, without instantiating
// anything of the variant itself (its constructors and visit tables are what
// make large command variants slow to compile).
#pragma once

#include <type_traits>
#include <variant>

namespace vorna::base {

template <typename T, typename Variant>
inline constexpr bool is_variant_alternative = false;

template <typename T, typename... Alternatives>
inline constexpr bool is_variant_alternative<T, std::variant<Alternatives...>> =
    (std::is_same_v<T, Alternatives> || ...);

} // namespace vorna::base
