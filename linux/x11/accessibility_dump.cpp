#include "linux/x11/accessibility_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace kelv::linux_platform {
namespace {

void append_string(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

std::string number(float value) { return fmt::format("{}", value); }

} // namespace

std::string accessibility_tree_json(const kelv::AccessibilityTreeUpdate& tree) {
    std::string out = fmt::format("{{\"root\":{},\"focus\":{},\"nodes\":[", tree.root,
                                  tree.focus ? std::to_string(*tree.focus) : std::string("null"));
    bool first = true;
    for (const auto& node : tree.nodes) {
        out += first ? "" : ",";
        first = false;
        out += fmt::format("{{\"id\":{},\"element_id\":", node.id);
        append_string(out, node.element_id);
        out += ",\"role\":";
        append_string(out, node.role);
        out += ",\"label\":";
        append_string(out, node.label);
        out += ",\"value\":";
        append_string(out, node.value);
        out += ",\"states\":[";
        for (std::size_t i = 0; i < node.states.size(); ++i) {
            out += i == 0 ? "" : ",";
            append_string(out, node.states[i]);
        }
        out += fmt::format("],\"bounds\":[{},{},{},{}],\"children\":[", number(node.bounds.origin.x),
                           number(node.bounds.origin.y), number(node.bounds.size.width), number(node.bounds.size.height));
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out += fmt::format("{}{}", i == 0 ? "" : ",", node.children[i]);
        }
        out += fmt::format("],\"set_size\":{},\"position_in_set\":{},\"range\":", node.set_size, node.position_in_set);
        out += node.range ? fmt::format("{{\"min\":{},\"max\":{},\"step\":{}}}", node.range->min, node.range->max,
                                        node.range->step)
                          : std::string("null");
        if (node.text) {
            const auto& [extent, box] = *node.text;
            out += fmt::format(",\"text\":{{\"extent\":[{},{},{},{}],\"box\":[{},{},{},{}]}}", number(extent.origin.x),
                               number(extent.origin.y), number(extent.size.width), number(extent.size.height),
                               number(box.origin.x), number(box.origin.y), number(box.size.width), number(box.size.height));
        }
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::expected<void, kelv::Error> write_accessibility_dump(const std::filesystem::path& folder, kelv::WindowId window,
                                                          const kelv::AccessibilityTreeUpdate& tree) {
    const std::string text = accessibility_tree_json(tree);
    const auto target = folder / fmt::format("window-{}.json", window.value);
    auto temporary = folder / fmt::format(".window-{}.json.XXXXXX", window.value);
    std::string name = temporary.string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    auto failure = [&](std::string_view what) {
        return std::unexpected(kelv::Error{fmt::format("Failed to write the accessibility tree to {}", target.string()),
                                           {fmt::format("{}: {}", what, std::strerror(errno))}});
    };
    if (fd < 0) {
        return failure("mkostemp");
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            auto error = failure("write");
            ::close(fd);
            ::unlink(name.c_str());
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (::rename(name.c_str(), target.c_str()) != 0) {
        auto error = failure("rename");
        ::unlink(name.c_str());
        return error;
    }
    return {};
}

} // namespace kelv::linux_platform
