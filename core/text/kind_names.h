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

// The same kind as a catalog text id, so that a listing keeps two bytes per
// entry rather than a text: the id of "{ext} 파일" stands for the name's own
// extension, which `kind_name_ko(id, name)` fills back in.
TextId kind_text_id(std::string_view name, bool is_file);

// The Korean kind name of an id from `kind_text_id` for `name`; empty for 0,
// the id of no kind.
std::string kind_name_ko(TextId kind, std::string_view name);

// A Korean kind name in `language`; texts that are not kind names come back
// unchanged.
std::string localized_kind_name(UiLanguage language, std::string_view korean);

} // namespace vorna::core
