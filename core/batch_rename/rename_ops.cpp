#include "core/batch_rename/rename_ops.h"

#include "core/path/path.h"

namespace vorna::core {

namespace {

std::string replace_all(std::string_view text, std::string_view find, std::string_view replacement) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(find, from)) != std::string_view::npos; from = at + find.size()) {
        out.append(text.substr(from, at - from));
        out.append(replacement);
    }
    out.append(text.substr(from));
    return out;
}

std::string apply_op(const RenameOp& op, std::string stem, std::size_t position) {
    if (const auto* replace = std::get_if<FindReplaceOp>(&op)) {
        if (replace->find.empty()) return stem;
        return replace_all(stem, replace->find, replace->replacement);
    }
    if (const auto* numbering = std::get_if<NumberingOp>(&op)) {
        std::string number = std::to_string(static_cast<std::uint64_t>(position) * numbering->step + numbering->start);
        if (number.size() < numbering->min_width) number.insert(0, numbering->min_width - number.size(), '0');
        return number + numbering->separator + stem;
    }
    return std::get<PrefixOp>(op).prefix + stem;
}

} // namespace

std::vector<RenameOp> build_rename_ops(std::string_view find, std::string_view replacement, std::string_view prefix,
                                       bool numbering) {
    std::vector<RenameOp> ops;
    if (!find.empty()) ops.emplace_back(FindReplaceOp{std::string(find), std::string(replacement)});
    if (numbering) ops.emplace_back(NumberingOp{});
    if (!prefix.empty()) ops.emplace_back(PrefixOp{std::string(prefix)});
    return ops;
}

std::vector<std::string> apply_rename_ops(const std::vector<std::string>& names, const std::vector<RenameOp>& ops) {
    std::vector<std::string> renamed;
    renamed.reserve(names.size());
    for (std::size_t p = 0; p < names.size(); ++p) {
        const std::string_view name = names[p];
        const std::string_view extension = dotted_extension(name);
        std::string stem(name.substr(0, name.size() - extension.size()));
        for (const RenameOp& op : ops) stem = apply_op(op, std::move(stem), p);
        renamed.push_back(stem + std::string(extension));
    }
    return renamed;
}

} // namespace vorna::core
