// A writer of GGUF model files, for the tests of the model worker: metadata
// of the common value types and f32 tensors, laid out as the model libraries
// read them (little-endian, version 3, tensor data aligned to 32 bytes).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vorna::testing {

class GgufWriter {
public:
    void add_string(const std::string& key, const std::string& value) {
        begin_value(key, kString);
        put_string(metadata_, value);
    }
    void add_u32(const std::string& key, std::uint32_t value) {
        begin_value(key, kUint32);
        put(metadata_, value);
    }
    void add_i32(const std::string& key, std::int32_t value) {
        begin_value(key, kInt32);
        put(metadata_, value);
    }
    void add_f32(const std::string& key, float value) {
        begin_value(key, kFloat32);
        put(metadata_, value);
    }
    void add_bool(const std::string& key, bool value) {
        begin_value(key, kBool);
        put(metadata_, static_cast<std::uint8_t>(value ? 1 : 0));
    }
    void add_strings(const std::string& key, const std::vector<std::string>& values) {
        begin_value(key, kArray);
        put(metadata_, kString);
        put(metadata_, static_cast<std::uint64_t>(values.size()));
        for (const auto& value : values) put_string(metadata_, value);
    }
    void add_i32s(const std::string& key, const std::vector<std::int32_t>& values) {
        begin_value(key, kArray);
        put(metadata_, kInt32);
        put(metadata_, static_cast<std::uint64_t>(values.size()));
        for (const auto value : values) put(metadata_, value);
    }
    void add_f32s(const std::string& key, const std::vector<float>& values) {
        begin_value(key, kArray);
        put(metadata_, kFloat32);
        put(metadata_, static_cast<std::uint64_t>(values.size()));
        for (const auto value : values) put(metadata_, value);
    }

    // A tensor of f32 values; dims run from the fastest-changing one, as
    // the libraries count them ({columns, rows}).
    void add_tensor(const std::string& name, std::vector<std::uint64_t> dims, const std::vector<float>& values) {
        put_string(tensor_info_, name);
        put(tensor_info_, static_cast<std::uint32_t>(dims.size()));
        for (const auto dim : dims) put(tensor_info_, dim);
        put(tensor_info_, std::uint32_t{0}); // f32
        put(tensor_info_, static_cast<std::uint64_t>(data_.size()));
        const std::size_t at = data_.size();
        data_.resize(at + values.size() * sizeof(float));
        if (!values.empty()) std::memcpy(data_.data() + at, values.data(), values.size() * sizeof(float));
        data_.resize((data_.size() + kAlignment - 1) / kAlignment * kAlignment, 0);
        ++tensors_;
    }

    std::string bytes() const {
        std::string out = "GGUF";
        put(out, std::uint32_t{3});
        put(out, tensors_);
        put(out, values_);
        out += metadata_;
        out += tensor_info_;
        out.resize((out.size() + kAlignment - 1) / kAlignment * kAlignment, '\0');
        out.append(data_.begin(), data_.end());
        return out;
    }

private:
    static constexpr std::uint32_t kUint32 = 4, kInt32 = 5, kFloat32 = 6, kBool = 7, kString = 8, kArray = 9;
    static constexpr std::size_t kAlignment = 32;

    template <typename T>
    static void put(std::string& out, T value) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        out.append(raw, sizeof(T));
    }
    static void put_string(std::string& out, const std::string& text) {
        put(out, static_cast<std::uint64_t>(text.size()));
        out += text;
    }
    void begin_value(const std::string& key, std::uint32_t type) {
        put_string(metadata_, key);
        put(metadata_, type);
        ++values_;
    }

    std::string metadata_;
    std::string tensor_info_;
    std::vector<char> data_;
    std::uint64_t tensors_ = 0;
    std::uint64_t values_ = 0;
};

} // namespace vorna::testing
