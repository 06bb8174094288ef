#include "core/text/counted_text.h"

#include "core/text/catalog_texts.h"
#include "core/text/ui_text.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace vorna::core {

namespace {

const detail::CatalogOneForm* one_form_of(TextId id) {
    const auto* begin = detail::catalog_one_forms;
    const auto* end = begin + detail::catalog_one_form_count;
    const auto* found = std::lower_bound(begin, end, std::size_t{id},
                                         [](const detail::CatalogOneForm& form, std::size_t counted) {
                                             return form.counted < counted;
                                         });
    return found != end && found->counted == id ? found : nullptr;
}

// The count a placeholder value shows: its digits, read through the
// grouping marks the number formats put between them (",", ".", "'" and
// spaces, the narrow no-break space among them). None for anything else.
std::optional<std::uint64_t> count_in(std::string_view value) {
    std::uint64_t count = 0;
    bool digits = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c >= '0' && c <= '9') {
            const auto digit = static_cast<std::uint64_t>(c - '0');
            if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
            count = count * 10 + digit;
            digits = true;
        } else if (c == ',' || c == '.' || c == '\'' || c == ' ') {
            continue;
        } else if (value.substr(i).starts_with("\u202f") || value.substr(i).starts_with("\u00a0")) {
            i += value.substr(i).starts_with("\u202f") ? 2 : 1;
        } else {
            return std::nullopt;
        }
    }
    return digits ? std::optional(count) : std::nullopt;
}

} // namespace

PluralForm plural_form(UiLanguage language, std::uint64_t count) {
    switch (language) {
    case UiLanguage::Korean:
    case UiLanguage::Japanese: return PluralForm::Other;
    case UiLanguage::French: return count <= 1 ? PluralForm::One : PluralForm::Other;
    case UiLanguage::English:
    case UiLanguage::Spanish:
    case UiLanguage::German: return count == 1 ? PluralForm::One : PluralForm::Other;
    }
    return PluralForm::Other;
}

std::string fill_text(UiLanguage language, TextId id, std::span<const PlaceholderArg> args) {
    TextId chosen = id;
    if (const detail::CatalogOneForm* form = one_form_of(id)) {
        const auto arg = std::ranges::find(args, form->count_name, &PlaceholderArg::name);
        if (arg != args.end()) {
            if (const auto count = count_in(arg->value); count && plural_form(language, *count) == PluralForm::One) {
                chosen = static_cast<TextId>(form->one);
            }
        }
    }
    return fill_placeholders(ui_text(language, chosen), args);
}

std::string fill_text(UiLanguage language, TextId id, std::initializer_list<PlaceholderArg> args) {
    return fill_text(language, id, std::span<const PlaceholderArg>(args.begin(), args.size()));
}

} // namespace vorna::core
