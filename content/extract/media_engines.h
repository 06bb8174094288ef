// The engines media extraction calls. They are built by the platform (the
// media tools over ffmpeg and ffprobe, the embedding, speech and text
// recognition engines) and handed to the indexer; extraction only sees
// these interfaces. Every engine is shared by the indexer's workers and does
// its own locking.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorna::content {

// The durations of a media file's sound and pictures, in seconds; a probe
// that finds neither gives no record.
struct MediaDurations {
    std::optional<double> audio;
    std::optional<double> video;
    bool operator==(const MediaDurations&) const = default;
};

inline constexpr std::size_t tiny_frame_width = 96;
inline constexpr std::size_t tiny_frame_height = 54;
inline constexpr std::size_t tiny_frame_bytes = tiny_frame_width * tiny_frame_height * 3;
inline constexpr std::size_t media_embed_input_limit = 8 * 1024 * 1024;
inline constexpr int sound_sample_rate = 16'000;

class MediaTools {
  public:
    virtual ~MediaTools() = default;
    virtual std::string name() const { return {}; }
    virtual std::optional<MediaDurations> probe(std::string_view path) const = 0;
    // Mono, 16,000 samples a second, signed 16-bit.
    virtual std::optional<std::vector<std::int16_t>> decode_audio(std::string_view path, double start_seconds,
                                                                  double length_seconds) const = 0;
    // The frame scaled to 96 × 54 as raw RGB: exactly 15,552 bytes, or nothing.
    virtual std::optional<std::string> frame_rgb(std::string_view path, double seconds) const = 0;
    // The frame as a PNG fitting in 900 × 900, at most 8 MiB, or nothing.
    virtual std::optional<std::string> frame_png(std::string_view path, double seconds) const = 0;
    // Whether the tools are there now.
    virtual bool available() const { return true; }
    // Media formats it reads beyond the built-in ones.
    virtual std::vector<std::string> extra_formats() const { return {}; }
    // How often a tool could not be run in this process.
    virtual std::uint64_t launch_failures() const { return 0; }
};

enum class MediaInputKind : std::uint8_t { picture = 0, sound = 1 };

// The similarity a stored vector of each kind must reach to count as close,
// and how far below the best hit further hits may lie.
struct SimilarityThresholds {
    float text = 0.68f;
    float picture = 0.675f;
    float scene = 0.68f;
    float sound = 0.65f;
    float band = 0.05f;
};

class Embedder {
  public:
    virtual ~Embedder() = default;
    // The search side's operations default to the document embedding, so an
    // engine that embeds documents only still answers them.
    virtual std::string model_id() const { return {}; }
    virtual std::size_t dimensions() const { return 0; }
    virtual bool is_ready() const { return true; }
    virtual SimilarityThresholds thresholds() const { return {}; }
    virtual std::expected<std::vector<float>, std::string> embed_query(std::string_view text) const {
        return embed_document(text);
    }
    virtual std::expected<std::vector<float>, std::string> embed_classification(std::string_view text) const {
        return embed_document(text);
    }
    // Whether pictures and sound can be embedded (a media model is loaded).
    virtual bool supports_media() const = 0;
    // A picture as encoded image bytes, sound as a WAV file image; empty
    // input or more than 8 MiB is an error.
    virtual std::expected<std::vector<float>, std::string> embed_media(MediaInputKind kind,
                                                                       std::string_view bytes) const = 0;
    virtual std::expected<std::vector<float>, std::string> embed_document(std::string_view text) const = 0;
};

class Transcriber {
  public:
    virtual ~Transcriber() = default;
    // The text spoken in 16 kHz mono samples: empty when they hold no
    // speech; nothing for a failure, or when `cancel` became set.
    virtual std::optional<std::string> transcribe(std::span<const std::int16_t> samples,
                                                  const std::atomic<bool>& cancel) const = 0;
};

class TextRecognizer {
  public:
    virtual ~TextRecognizer() = default;
    // The text read in the picture file at `path`, or nothing on failure.
    virtual std::optional<std::string> recognize(std::string_view path) const = 0;
    virtual std::string name() const { return {}; }
};

class PictureConverter {
  public:
    virtual ~PictureConverter() = default;
    // Picture bytes in the form the embedder takes, or nothing.
    virtual std::optional<std::string> convert(std::string_view bytes) const = 0;
    // Picture extensions it reads beyond the built-in ones.
    virtual std::vector<std::string> extra_formats() const = 0;
};

} // namespace vorna::content
