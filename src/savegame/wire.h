#pragma once
// Little-endian field writer and bounds-checked field reader for the savegame format.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "geo/sphere.h"

namespace vesk::savegame {

static_assert(std::endian::native == std::endian::little, "the savegame codec copies little-endian values");

class ByteWriter {
public:
    explicit ByteWriter(size_t reserve) { out_.resize(reserve); }

    void bytes(const void* p, size_t n) {
        if (n == 0) return;
        if (out_.size() - len_ < n) out_.resize(std::max(out_.size() * 2, len_ + n));
        std::memcpy(out_.data() + len_, p, n);
        len_ += n;
    }
    template <class T>
    void put(T v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof v);
    }
    void u8(uint8_t v) { put(v); }
    void u32(uint32_t v) { put(v); }
    void i32(int32_t v) { put(v); }
    void u64(uint64_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    void vec3(const DVec3& v) {
        const double xyz[3] = {v.x, v.y, v.z};
        bytes(xyz, sizeof xyz);
    }
    void count(size_t n) { u32(static_cast<uint32_t>(n)); }

    std::vector<uint8_t> take() {
        out_.resize(len_);
        len_ = 0;
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;  // written bytes are the first len_
    size_t len_ = 0;
};

// Every read checks the bytes left first; after a shortfall the reader stays failed and
// every later read returns zero values, so callers check ok() once per record.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t left() const { return failed_ ? 0 : data_.size() - pos_; }
    bool ok() const { return !failed_; }
    void fail() { failed_ = true; }

    bool take(void* dst, size_t n) {
        if (failed_ || data_.size() - pos_ < n) {
            failed_ = true;
            std::memset(dst, 0, n);
            return false;
        }
        std::memcpy(dst, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <class T>
    T get() {
        T v;
        take(&v, sizeof v);
        return v;
    }
    uint8_t u8() { return get<uint8_t>(); }
    bool flag() { return get<uint8_t>() != 0; }
    uint32_t u32() { return get<uint32_t>(); }
    int32_t i32() { return get<int32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    float f32() { return get<float>(); }
    double f64() { return get<double>(); }
    DVec3 vec3() {
        double v[3];
        take(v, sizeof v);
        return {v[0], v[1], v[2]};
    }
    // n raw bytes as text, or none after a shortfall.
    std::optional<std::string_view> text(size_t n) {
        if (failed_ || data_.size() - pos_ < n) {
            failed_ = true;
            return std::nullopt;
        }
        std::string_view s(reinterpret_cast<const char*>(data_.data() + pos_), n);
        pos_ += n;
        return s;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace vesk::savegame
