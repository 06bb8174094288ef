#pragma once
#include <string>
namespace vorna::core {
struct RenameStep {
    std::string source;
    std::string target;
    std::string fingerprint;
    bool operator==(const RenameStep&) const = default;
};
} // namespace vorna::core
