#include "ui/script/fixture_ops.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "kelv/paint/painter.h"
#include "platform/app_env/adapters.h"
#include "platform/probes/fixture_files.h"
#include "ui/script/script_path_guard.h"
#include "ui/script/script_trash.h"
#include "ui/script/view_step.h"

namespace vorna::ui {

namespace {

constexpr std::string_view no_path = "path가 없습니다";
constexpr int picture_side = 96;

std::string os_failure(std::string_view path, const base::OsError& error) {
    return fmt::format("{}: {}", path, error.display_text());
}

StepOutcome make_folder(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(no_path));
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    auto made = platform::make_folder_tree(*path);
    if (!made) return StepOutcome::failed(os_failure(*path, made.error()));
    std::vector<core::FileIdentity>& known = call.view.script_run->script_made_folders;
    for (auto folder = made->rbegin(); folder != made->rend(); ++folder) {
        if (std::ranges::find(known, *folder) == known.end()) known.push_back(*folder);
    }
    return StepOutcome::done(std::move(*path));
}

StepOutcome write_file(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(no_path));
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    const std::string text = call.step.text_arg("text").value_or("");
    if (auto wrote = platform::write_file_replacing(*path, text); !wrote)
        return StepOutcome::failed(os_failure(*path, wrote.error()));
    return StepOutcome::done(std::move(*path));
}

StepOutcome write_tone(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::not_mine();
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    const std::string wav = platform::build_test_tone_wav(call.step.number_arg("seconds").value_or(8),
                                                          call.step.number_arg("hz").value_or(440));
    if (auto wrote = platform::write_file_replacing(*path, wav); !wrote)
        return StepOutcome::failed(os_failure(*path, wrote.error()));
    return StepOutcome::done(fmt::format("{} {} bytes", *path, wav.size()));
}

bool names_png(std::string_view path) {
    if (path.size() < 4) return false;
    return base::ascii_lower(path.substr(path.size() - 4)) == ".png";
}

// Red 2x, green 2y, blue 160, opaque, in the writer's B G R A order.
std::vector<std::uint8_t> test_picture() {
    std::vector<std::uint8_t> pixels(std::size_t{picture_side} * picture_side * 4);
    for (int y = 0; y < picture_side; ++y) {
        for (int x = 0; x < picture_side; ++x) {
            std::uint8_t* pixel = &pixels[(std::size_t(y) * picture_side + std::size_t(x)) * 4];
            pixel[0] = 160;
            pixel[1] = static_cast<std::uint8_t>(2 * y);
            pixel[2] = static_cast<std::uint8_t>(2 * x);
            pixel[3] = 255;
        }
    }
    return pixels;
}

StepOutcome write_png(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(no_path));
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    if (!names_png(*path)) return StepOutcome::failed(fmt::format("{}: 모르는 그림 형식입니다", *path));
    const std::vector<std::uint8_t> pixels = test_picture();
    if (auto wrote = kelv::write_png(*path, pixels.data(), picture_side, picture_side, picture_side * 4); !wrote)
        return StepOutcome::failed(fmt::format("{}: {}", *path, wrote.error().message));
    return StepOutcome::done(std::move(*path));
}

StepOutcome change_mode(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    if (!path) return StepOutcome::failed(std::string(no_path));
    const std::optional<std::uint32_t> mode = parse_octal_mode(call.step.text_arg("mode").value_or(""));
    if (!mode) return StepOutcome::failed("mode가 8진수 문장이 아닙니다");
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    if (auto changed = platform::set_permission_bits(*path, *mode & 0777); !changed)
        return StepOutcome::failed(changed.error().display_text());
    return StepOutcome::done(std::move(*path));
}

StepOutcome make_link(ViewStep& call) {
    std::optional<std::string> path = call.text("path");
    std::optional<std::string> target = call.text("target");
    if (!path || !target) return StepOutcome::failed("path와 target이 필요합니다");
    if (auto inside = resolve_script_path(*path, call.root); !inside) return StepOutcome::failed(inside.error());
    if (auto made = platform::make_symbolic_link(*path, *target); !made)
        return StepOutcome::failed(os_failure(*path, made.error()));
    return StepOutcome::done(std::move(*path));
}

StepOutcome probe_symlink(ViewStep& call) {
    const auto probed = platform::probe_link_support(call.root);
    if (!probed) return StepOutcome::failed("임시 링크 이름을 정하지 못했습니다");
    if (!*probed) {
        return StepOutcome::done("SKIP:이 장비는 링크를 만들 수 없어 가상본 단계를 건너뜁니다: " +
                                 probed->error().display_text());
    }
    return StepOutcome::done("링크 가능");
}

StepOutcome probe_hidden(ViewStep&) {
    return StepOutcome::done("SKIP:이 OS는 항목별 숨김 표시가 없어 숨기기 단계를 건너뜁니다");
}

StepOutcome probe_permissions(ViewStep& call) {
    // Unreadable bits come back with ownership unknown.
    if (platform::mode_and_ownership(call.root).owned != 2) return StepOutcome::done("권한 지원");
    return StepOutcome::done("SKIP:이 OS는 유닉스 권한이 없어 권한 단계를 건너뜁니다");
}

constexpr ViewOpRow fixture_ops[] = {
    {"mkdir", make_folder},           {"write_file", write_file},     {"write_tone", write_tone},
    {"write_png", write_png},         {"chmod", change_mode},         {"make_link", make_link},
    {"probe_symlink", probe_symlink}, {"probe_hidden", probe_hidden}, {"probe_permissions", probe_permissions},
};

} // namespace

std::optional<std::uint32_t> parse_octal_mode(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '7') return std::nullopt;
        value = value * 8 + static_cast<std::uint64_t>(digit - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

StepOutcome fixture_stage(ExplorerView& view, std::string_view op, const ScriptStep& step, std::string_view root,
                          kelv::Window& window, ExplorerView::Cx& cx) {
    return run_view_op(fixture_ops, op, {view, step, root, window, cx});
}

} // namespace vorna::ui
