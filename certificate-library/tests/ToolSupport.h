#pragma once
// Helpers for checking the library against independent command-line tools.

#include <cstdint>
#include <fstream>
#include <filesystem>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>

#include "platform/os/Process.h"

namespace orv::certlib::testing {

inline std::vector<std::uint8_t> randomBytes(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

inline void writeFile(const std::filesystem::path& p, std::span<const std::uint8_t> bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

inline std::vector<std::uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// Runs a tool and gives its standard output; fails the caller's test when the
// tool exits with another status.
inline std::string runTool(const std::vector<std::string>& argv, int expectedExit = 0) {
    std::string out;
    const int code = orv::os::runCapture(argv, &out, std::chrono::seconds(60));
    if (code != expectedExit)
        throw std::runtime_error(argv[0] + " exited with " + std::to_string(code));
    return out;
}

// A read-only span of `size` zero bytes that costs no memory: for checking
// that sizes beyond a signed 32-bit length are refused before anything is read
// or allocated.
class HugeZeroSpan {
public:
    explicit HugeZeroSpan(std::size_t size) : size_(size) {
        p_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    }
    ~HugeZeroSpan() { ::munmap(p_, size_); }
    HugeZeroSpan(const HugeZeroSpan&) = delete;
    HugeZeroSpan& operator=(const HugeZeroSpan&) = delete;
    std::span<const std::uint8_t> span() const { return {static_cast<const std::uint8_t*>(p_), size_}; }
    std::string_view text() const { return {static_cast<const char*>(p_), size_}; }

private:
    void* p_;
    std::size_t size_;
};

}  // namespace orv::certlib::testing
