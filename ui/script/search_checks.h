// The search checks of a scripted run: the shown search's hits (shared with
// the search wait), whether the index stays inside the test folder, and what
// the run has opened; and the reader of the hits a scenario injects.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "core/json/json_value.h"
#include "ui/script/expect_dispatch.h"
#include "ui/search/search_results.h"
#include "ui/search/search_view.h"

namespace vorna::ui {

namespace search_check_text {
inline constexpr std::string_view no_session = "검색 세션이 없습니다";
inline constexpr std::string_view fixture_without_path = "hit에 path가 없습니다";
} // namespace search_check_text

// The search object's "query", "hits", "absent" and "count" against the
// rows; a value that is no object checks nothing.
CheckFailure check_script_search_hits(const SearchHitRows& session, const core::json::JsonValue* search);

// The family of "search", "index_roots_inside_start", "opened" and "opened_none", in that order.
CheckFailure check_script_search(const CheckInput& in, CheckDetails& details);

// "search_held": whether a search waits to be run again.
CheckFailure check_search_held(const CheckInput& in, CheckDetails& details);

// One element of a fixture's "hits": an object with a string "path".
std::expected<FixtureHit, std::string> read_fixture_hit(const core::json::JsonValue& element, std::string_view root);

} // namespace vorna::ui
