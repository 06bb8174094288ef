// Kind names of items ("폴더", "PDF 문서", "XCF 파일"). They are computed in
// Korean and stored as data (sorting, grouping and search thresholds key on
// them); views translate them only when they draw them.
#pragma once

#include "core/text/ui_language.h"

#include <string>
#include <string_view>

namespace vorna::core {

// The Korean kind name from the name's last extension; every folder is "폴더".
std::string kind_name_ko(std::string_view name, bool is_file);

// A Korean kind name in `language`; texts that are not kind names come back
// unchanged.
std::string localized_kind_name(UiLanguage language, std::string_view korean);

} // namespace vorna::core
