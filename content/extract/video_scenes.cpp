#include "content/extract/video_scenes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <set>

#include "base/unique_fd.h"
#include "base/utf8.h"
#include "content/extract/frame_selection.h"
#include "content/extract/scratch_folder.h"
#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

constexpr std::size_t scene_limit = 96;
constexpr std::size_t scene_text_limit = 48;
constexpr std::size_t recognized_char_limit = 1'400;

unsigned char rounded_byte(double value) {
    return static_cast<unsigned char>(std::clamp(std::round(value), 0.0, 255.0));
}

bool write_new_file(const std::string& path, std::string_view bytes) {
    base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// The text seen in one frame: the frame goes into its own scratch folder
// for the recogniser and leaves with it.
std::optional<std::string> recognize_frame(const TextRecognizer& recognizer, std::string_view png) {
    auto folder = create_scratch_folder();
    if (!folder) return std::nullopt;
    const std::string path = folder->path() + "/frame.png";
    if (!write_new_file(path, png)) return std::nullopt;
    auto text = recognizer.recognize(path);
    if (!text) return std::nullopt;
    const std::string_view kept = *text;
    std::size_t at = 0;
    for (std::size_t chars = 0; at < kept.size() && chars < recognized_char_limit; ++chars)
        at = base::next_char_boundary(kept, at);
    return clean_recognized_text(kept.substr(0, at));
}

} // namespace

std::vector<double> video_sample_times(double length) {
    if (!std::isfinite(length) || length <= 0.0) return {};
    if (length < 3.0) return {0.4 * length};
    const double step = std::max(length / 600.0, 3.0);
    const double offset = step / 2.0;
    const auto count = static_cast<std::size_t>(std::ceil((length - offset) / step));
    std::vector<double> times;
    times.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(offset + static_cast<double>(i) * step);
    return times;
}

std::optional<FrameSignature> frame_signature(std::string_view rgb) {
    if (rgb.size() != tiny_frame_bytes) return std::nullopt;
    FrameSignature signature;
    signature.gray.resize(tiny_frame_width * tiny_frame_height);
    double sums[16][3] = {};
    std::size_t counts[16] = {};
    for (std::size_t r = 0; r < tiny_frame_height; ++r) {
        for (std::size_t c = 0; c < tiny_frame_width; ++c) {
            const std::size_t at = (r * tiny_frame_width + c) * 3;
            const double red = static_cast<unsigned char>(rgb[at]);
            const double green = static_cast<unsigned char>(rgb[at + 1]);
            const double blue = static_cast<unsigned char>(rgb[at + 2]);
            signature.gray[r * tiny_frame_width + c] =
                static_cast<char>(rounded_byte(0.299 * red + 0.587 * green + 0.114 * blue));
            const std::size_t cell = (r * 4 / tiny_frame_height) * 4 + c / 24;
            sums[cell][0] += red;
            sums[cell][1] += green;
            sums[cell][2] += blue;
            ++counts[cell];
        }
    }
    signature.colors.resize(48);
    for (std::size_t cell = 0; cell < 16; ++cell)
        for (std::size_t k = 0; k < 3; ++k)
            signature.colors[cell * 3 + k] =
                static_cast<char>(rounded_byte(sums[cell][k] / static_cast<double>(counts[cell])));
    return signature;
}

PhaseEnd run_video_phase(const MediaEngines& engines, const Embedder* media_embedder, std::string_view path,
                         double length_seconds, const std::atomic<bool>& cancel, MediaExtraction& result,
                         std::optional<std::string>& scene_text) {
    std::vector<KeptFrame> scenes;
    for (double t : video_sample_times(length_seconds)) {
        if (cancel.load(std::memory_order_acquire)) return PhaseEnd::cancelled;
        const auto rgb = engines.tools.frame_rgb(path, t);
        if (!rgb) continue;
        auto signature = frame_signature(*rgb);
        if (!signature) continue;
        keep_distinct_frame(scenes, FrameSample{std::move(signature->gray), std::move(signature->colors)}, t);
    }

    std::vector<std::string> texts;
    std::set<std::string> seen_texts;
    for (double t : spread_frame_times(scenes, scene_limit)) {
        if (cancel.load(std::memory_order_acquire)) return PhaseEnd::cancelled;
        const auto png = engines.tools.frame_png(path, t);
        if (!png) {
            if (media_embedder != nullptr) result.incomplete = true;
            continue;
        }
        if (media_embedder != nullptr) {
            auto vector = media_embedder->embed_media(MediaInputKind::picture, *png);
            if (vector) {
                result.fragments.push_back({t, FragmentKind::video_scene, std::move(*vector)});
                result.fragment_windows.push_back(t);
                result.slots.push_back({FragmentKind::video_scene, t});
            } else {
                result.incomplete = true;
            }
        }
        if (engines.recognizer != nullptr) {
            auto text = recognize_frame(*engines.recognizer, *png);
            if (text && seen_texts.insert(core::lower_case(*text)).second) texts.push_back(std::move(*text));
        }
    }

    if (texts.empty()) return PhaseEnd::finished;
    std::vector<std::string> kept;
    if (texts.size() > scene_text_limit) {
        for (std::size_t j = 0; j < scene_text_limit; ++j)
            kept.push_back(texts[j * (texts.size() - 1) / (scene_text_limit - 1)]);
    } else {
        kept = std::move(texts);
    }
    std::string joined;
    for (const auto& text : kept) {
        if (!joined.empty()) joined += '\n';
        joined += text;
    }
    scene_text = std::move(joined);
    return PhaseEnd::finished;
}

} // namespace vorna::content
