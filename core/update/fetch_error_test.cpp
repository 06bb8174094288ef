#include "core/update/fetch_error.h"

#include <gtest/gtest.h>

namespace vorna::core {
namespace {

TEST(FetchError, DisplayTexts) {
    const std::pair<FetchError, std::string_view> cases[] = {
        {{FetchError::Status{404}}, "HTTP 404"},
        {{FetchError::Status{0}}, "HTTP 0"},
        {{FetchError::Status{65535}}, "HTTP 65535"},
        {{FetchError::TooLarge{}}, "응답이 상한을 넘음"},
        {{FetchError::Other{"curl: (6) Could not resolve host"}}, "curl: (6) Could not resolve host"},
        {{FetchError::Other{""}}, ""},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.to_text(), text);
}

} // namespace
} // namespace vorna::core
