// The conditions of an "expect" step on places and stores: an item's tags
// and its entry in the app's tag index, the sidebar's rows and volumes,
// ejecting, the last server connection error and the recent servers, the
// kind of place shown, the system file clipboard, the storage measurement,
// the listing's error and names; then the transfer and recovery conditions.
#pragma once

#include "ui/script/expect_dispatch.h"

namespace vorna::ui {

CheckFailure check_places_and_stores(const CheckInput& in, CheckDetails& details);

// A JSON array as "[" elements "]", each as Null, Bool(..), Number(..),
// String("..") or a nested Array or Object.
std::string json_list_form(const core::json::JsonValue& array);

} // namespace vorna::ui
