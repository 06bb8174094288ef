#include "core/text/size_format.h"

#include "base/utf8.h"

#include <fmt/format.h>

#include <string_view>

namespace vorna::core {

namespace {

std::string small_size(UiLanguage language, std::uint64_t bytes) {
    const fmt::format_int digits(bytes);
    std::string_view unit;
    switch (language) {
    case UiLanguage::Korean: unit = "바이트"; break;
    case UiLanguage::Japanese: unit = "バイト"; break;
    case UiLanguage::English:
    case UiLanguage::Spanish: unit = bytes == 1 ? " byte" : " bytes"; break;
    case UiLanguage::French: unit = bytes <= 1 ? " octet" : " octets"; break;
    case UiLanguage::German: unit = bytes == 1 ? " Byte" : " Bytes"; break;
    }
    std::string out;
    out.reserve(digits.size() + unit.size());
    out.append(digits.data(), digits.size());
    out.append(unit);
    return out;
}

} // namespace

std::string format_grouped_number(std::uint64_t number, char32_t separator) {
    const fmt::format_int digits(number);
    const std::string_view text(digits.data(), digits.size());
    std::string out;
    out.reserve(text.size() + (text.size() - 1) / 3 * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0 && (text.size() - i) % 3 == 0) {
            base::append_utf8(out, separator);
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string format_count(UiLanguage language, std::uint64_t number) {
    switch (language) {
    case UiLanguage::Spanish:
    case UiLanguage::German: return format_grouped_number(number, U'.');
    case UiLanguage::French: return format_grouped_number(number, U'\u202F');
    case UiLanguage::Korean:
    case UiLanguage::English:
    case UiLanguage::Japanese: break;
    }
    return format_grouped_number(number, U',');
}

std::string format_byte_size(UiLanguage language, std::uint64_t bytes) {
    if (bytes < 1000) {
        return small_size(language, bytes);
    }
    constexpr std::string_view units[] = {"KB", "MB", "GB", "TB"};
    constexpr std::string_view french_units[] = {"ko", "Mo", "Go", "To"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes never show a decimal; larger units show one below 100. The
    // unit and the decimal are chosen on the value before rounding.
    const int decimals = unit > 0 && value < 100.0 ? 1 : 0;
    const bool european =
        language == UiLanguage::Spanish || language == UiLanguage::French || language == UiLanguage::German;
    std::string out = fmt::format("{:.{}f}", value, decimals);
    if (!european) {
        out.append(units[unit]);
        return out;
    }
    if (const std::size_t point = out.find('.'); point != std::string::npos) {
        out[point] = ',';
    }
    out.append("\u00A0");
    out.append(language == UiLanguage::French ? french_units[unit] : units[unit]);
    return out;
}

} // namespace vorna::core
