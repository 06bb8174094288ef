#include "platform/playback/av_library.h"

#include <utility>

#include "base/shared_library.h"

namespace vorna::platform::playback {

namespace {

std::string soname(const char* stem, int major) {
    return "lib" + std::string(stem) + ".so." + std::to_string(major);
}

// Opened for good (base::open_library): the process may decode at any time
// until it ends.
struct Binder {
    base::SharedLibrary library;
    std::string missing;

    template <class F> void operator()(F& slot, const char* name) {
        if (!base::find_function(library, name, slot) && missing.empty()) missing = name;
    }
};

std::expected<AvLibrary, std::string> load() {
    // libavcodec and libavformat name libavutil themselves; it is opened
    // first so that its own functions are looked up in it.
    const auto util = base::open_library(soname("avutil", LIBAVUTIL_VERSION_MAJOR));
    if (!util) return std::unexpected(util.error());
    const auto codec = base::open_library(soname("avcodec", LIBAVCODEC_VERSION_MAJOR));
    if (!codec) return std::unexpected(codec.error());
    const auto format = base::open_library(soname("avformat", LIBAVFORMAT_VERSION_MAJOR));
    if (!format) return std::unexpected(format.error());

    AvLibrary av;
    Binder u{*util, {}};
    u(av.av_malloc, "av_malloc");
    u(av.av_free, "av_free");
    u(av.av_freep, "av_freep");
    u(av.av_sample_fmt_is_planar, "av_sample_fmt_is_planar");
    u(av.av_get_packed_sample_fmt, "av_get_packed_sample_fmt");
    u(av.av_frame_alloc, "av_frame_alloc");
    u(av.av_frame_free, "av_frame_free");
    u(av.av_frame_unref, "av_frame_unref");
    Binder c{*codec, {}};
    c(av.av_packet_alloc, "av_packet_alloc");
    c(av.av_packet_free, "av_packet_free");
    c(av.av_packet_unref, "av_packet_unref");
    c(av.avcodec_find_decoder, "avcodec_find_decoder");
    c(av.avcodec_alloc_context3, "avcodec_alloc_context3");
    c(av.avcodec_free_context, "avcodec_free_context");
    c(av.avcodec_parameters_to_context, "avcodec_parameters_to_context");
    c(av.avcodec_open2, "avcodec_open2");
    c(av.avcodec_send_packet, "avcodec_send_packet");
    c(av.avcodec_receive_frame, "avcodec_receive_frame");
    Binder f{*format, {}};
    f(av.avio_alloc_context, "avio_alloc_context");
    f(av.avio_context_free, "avio_context_free");
    f(av.avformat_alloc_context, "avformat_alloc_context");
    f(av.avformat_open_input, "avformat_open_input");
    f(av.avformat_find_stream_info, "avformat_find_stream_info");
    f(av.avformat_close_input, "avformat_close_input");
    f(av.av_seek_frame, "av_seek_frame");
    f(av.av_read_frame, "av_read_frame");
    for (const Binder* b : {&u, &c, &f}) {
        if (!b->missing.empty()) return std::unexpected("media library function missing: " + b->missing);
    }
    return av;
}

} // namespace

std::expected<const AvLibrary*, std::string> av_library() {
    static const std::expected<AvLibrary, std::string> loaded = load();
    if (!loaded) return std::unexpected(loaded.error());
    return &*loaded;
}

} // namespace vorna::platform::playback
