// Reading and writing a state document of about 1 MiB: a tag index with a
// few thousand tagged items, the largest kind of state file the stores keep.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json/json_reader.h"
#include "core/json/json_record.h"

namespace bench_json {

namespace json = vorna::core::json;

struct Tagged {
    std::string path;
    std::vector<std::string> tags;
    double added = 0;
};

struct TagIndex {
    std::map<std::string, Tagged> files;
    std::vector<std::string> used;
};

inline auto json_form(json::Of<Tagged>) {
    return json::record<Tagged>("struct Tagged",
                                json::field("path", &Tagged::path),
                                json::field("tags", &Tagged::tags),
                                json::field("added", &Tagged::added, 0.0));
}

inline auto json_form(json::Of<TagIndex>) {
    return json::record<TagIndex>("struct TagIndex",
                                  json::field("files", &TagIndex::files, json::record_default),
                                  json::field("used", &TagIndex::used, json::record_default));
}

TagIndex make_index(std::size_t target_bytes) {
    TagIndex index;
    const char* words[] = {"work", "사진", "invoice", "draft \"v2\"", "travel", "archive", "음악", "review"};
    for (std::size_t i = 0; json::to_json_pretty(index)->size() < target_bytes; i += 1) {
        for (std::size_t k = 0; k < 500; ++k, ++i) {
            auto path = fmt::format("/home/user/문서/projects/p{}/folder {}/file-{}.txt", i % 97, i % 13, i);
            index.files[path] = Tagged{path, {words[i % 8], words[(i / 8) % 8]}, 1.7e9 + static_cast<double>(i) * 0.25};
        }
    }
    index.used.assign(std::begin(words), std::end(words));
    return index;
}

const std::string& document() {
    static const std::string text = *json::to_json_pretty(make_index(1 << 20));
    return text;
}

void BM_JsonParseValue(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse_json_value(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["document_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParseValue)->Unit(benchmark::kMillisecond);

void BM_JsonReadRecord(benchmark::State& state) {
    const auto& text = document();
    for (auto _ : state) benchmark::DoNotOptimize(json::from_json_slice<TagIndex>(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonReadRecord)->Unit(benchmark::kMillisecond);

void BM_JsonWritePretty(benchmark::State& state) {
    auto index = *json::from_json_slice<TagIndex>(document());
    for (auto _ : state) benchmark::DoNotOptimize(json::to_json_pretty(index));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document().size()));
}
BENCHMARK(BM_JsonWritePretty)->Unit(benchmark::kMillisecond);

} // namespace bench_json
