// Choosing the video frames worth indexing: a sampled frame is kept only
// when it differs visibly from every frame kept so far, and at most a given
// number of the kept frames are picked, spread evenly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorna::content {

// The pixels are the bytes compared one by one (the extraction gives the
// frame's gray levels); the signature is a 48-byte colour summary.
struct FrameSample {
    std::string pixels;
    std::string signature;
};

struct KeptFrame {
    double seconds = 0.0;
    std::string pixels;
    std::string signature;
};

// Appends the candidate unless, against some kept frame, both the share of
// pixel bytes that differ by 25 or more and the mean signature difference
// (over 255) are below 0.002.
void keep_distinct_frame(std::vector<KeptFrame>& kept, FrameSample candidate, double seconds);

// The times of at most `limit` kept frames, the first and the last always
// among them.
std::vector<double> spread_frame_times(const std::vector<KeptFrame>& kept, std::size_t limit);

} // namespace vorna::content
