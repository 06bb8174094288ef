// The one door through which member data leaves an archive: walks the
// members in the archive's own order, describes each to a visitor, and
// writes the data of those it asks for through the run's limits.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/archive/archive_error.h"
#include "core/archive/archive_limits.h"
#include "core/archive/archive_names.h"
#include "core/archive/member_info.h"

namespace vorna::core {

struct SkipMember {};
// Skip the member, write its data into this writer, or end the walk.
using MemberAction = std::variant<SkipMember, std::unique_ptr<LimitedWriter>, ArchiveError>;
using MemberVisitor = std::function<MemberAction(std::uint64_t index, const MemberInfo& member)>;

std::expected<void, ArchiveError> read_archive_entries(std::string_view archive, ArchiveFormat format,
                                                       const std::optional<std::string>& password,
                                                       ExtractBudget& budget, const MemberVisitor& visitor);

} // namespace vorna::core
