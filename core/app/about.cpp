#include "core/app/about.h"

#include <array>

#include <fmt/format.h>

#include "core/text/placeholders.h"

namespace vorna::core {
namespace {

struct AboutTexts {
    std::string_view title;
    std::string_view version_template;
    std::string_view dev_label;
};

// In UiLanguage order: ko, en, ja, es, fr, de.
constexpr std::array<AboutTexts, ui_language_count> about_texts{{
    {"Vorna 정보", "버전 {version} ({build})", "개발 빌드"},
    {"About Vorna", "Version {version} ({build})", "Development build"},
    {"Vornaについて", "バージョン {version} ({build})", "開発ビルド"},
    {"Acerca de Vorna", "Versión {version} ({build})", "Compilación de desarrollo"},
    {"À propos de Vorna", "Version {version} ({build})", "Version de développement"},
    {"Über Vorna", "Version {version} ({build})", "Entwicklungs-Build"},
}};

} // namespace

AboutInfo about_info(UiLanguage language, std::string_view version, std::uint64_t build, bool development) {
    const auto index = static_cast<std::size_t>(language);
    const AboutTexts& texts = about_texts[index < about_texts.size() ? index : 0];
    const std::string build_text = fmt::format("{}", build);
    AboutInfo info{
        .version_line = fill_placeholders(texts.version_template, {{"version", version}, {"build", build_text}}),
        .title = std::string(texts.title),
        .product = std::string(product_name),
    };
    if (development) info.dev_label = std::string(texts.dev_label);
    return info;
}

} // namespace vorna::core
