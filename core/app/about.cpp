#include "core/app/about.h"

#include <fmt/format.h>

#include "core/text/placeholders.h"
#include "core/text/text_ids.h"
#include "core/text/ui_text.h"

namespace vorna::core {

AboutInfo about_info(UiLanguage language, std::string_view version, std::uint64_t build, bool development) {
    const std::string build_text = fmt::format("{}", build);
    AboutInfo info{
        .version_line =
            fill_placeholders(ui_text(language, text::about_version), {{"version", version}, {"build", build_text}}),
        .title = std::string(ui_text(language, text::about_vorna)),
        .product = std::string(product_name),
    };
    if (development) info.dev_label = std::string(ui_text(language, text::development_build));
    return info;
}

} // namespace vorna::core
