#include "content/extract/media_extraction.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "base/utf8.h"
#include "content/extract/sound_fragments.h"
#include "content/extract/video_scenes.h"
#include "core/naming/unicode.h"

namespace vorna::content {

namespace {

bool is_alphanumeric(char32_t c) {
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC)) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

std::string nfkc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return base::utf8_lossy(text);
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(base::utf8_lossy(text));
    const icu::UnicodeString normal = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return base::utf8_lossy(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

MediaExtraction cancelled_result() {
    return MediaExtraction{};
}

} // namespace

std::optional<std::string> clean_recognized_text(std::string_view text) {
    const std::string normal = nfkc(text);
    std::string joined;
    std::string word;
    std::size_t alphanumerics = 0;
    auto end_word = [&] {
        if (word.empty()) return;
        if (!joined.empty()) joined += ' ';
        joined += word;
        word.clear();
    };
    for (char32_t c : core::to_code_points(normal)) {
        if (core::is_white_space(c)) {
            end_word();
            continue;
        }
        if (is_alphanumeric(c)) ++alphanumerics;
        base::append_utf8(word, c);
    }
    end_word();
    if (alphanumerics < 3) return std::nullopt;
    return joined;
}

std::optional<MediaExtraction> extract_media(const MediaEngines& engines, std::string_view path, bool is_video,
                                             const std::atomic<bool>& cancel) {
    const auto probe = engines.tools.probe(path);
    if (!probe) return std::nullopt;
    const Embedder* media_embedder =
        engines.embedder != nullptr && engines.embedder->supports_media() ? engines.embedder : nullptr;
    MediaExtraction result;

    std::optional<std::string> scene_text;
    if (is_video && probe->video && (media_embedder != nullptr || engines.recognizer != nullptr)) {
        if (run_video_phase(engines, media_embedder, path, *probe->video, cancel, result, scene_text) ==
            PhaseEnd::cancelled)
            return cancelled_result();
    }
    std::optional<std::string> transcript;
    if (engines.transcriber != nullptr && probe->audio)
        transcript = transcribe_sound(engines, path, *probe->audio, cancel);
    if (media_embedder != nullptr && probe->audio)
        add_sound_windows(engines, *media_embedder, path, *probe->audio, transcript.has_value(), cancel, result);
    if (transcript && engines.embedder != nullptr) {
        if (add_transcript_chunks(*engines.embedder, *transcript, cancel, result) == PhaseEnd::cancelled)
            return cancelled_result();
    }

    if (scene_text && transcript)
        result.text = *scene_text + "\n" + *transcript;
    else if (scene_text)
        result.text = std::move(scene_text);
    else if (transcript)
        result.text = std::move(transcript);

    if (cancel.load(std::memory_order_acquire)) return cancelled_result();
    return result;
}

} // namespace vorna::content
