// An independent model of the chip's arithmetic and of the tool's argument
// reading, in 64-bit arithmetic reduced modulo 2^32, for the fuzz targets to
// check the library and the tool against. Written from the hardware's
// description, not from the library's code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace model {

constexpr uint64_t TWO_32 = uint64_t{1} << 32;
constexpr uint64_t REF_HZ = 7372800;

inline int32_t as_int32(uint64_t v)
{
    v %= TWO_32;
    return static_cast<int32_t>(v >= TWO_32 / 2 ? static_cast<int64_t>(v) - static_cast<int64_t>(TWO_32)
                                                : static_cast<int64_t>(v));
}

// Leading white space (space, 9..13), one sign, then decimal digits up to
// the first non-digit.
inline int32_t read_number(const std::string &s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= 9 && s[i] <= 13))) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    uint64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = (v * 10 + static_cast<uint64_t>(s[i] - '0')) % TWO_32;
    }
    return as_int32(negative ? TWO_32 - v : v);
}

inline uint64_t m_plus_8(uint16_t w) { return (w >> 8) + 8; }
inline uint64_t p_plus_2(uint16_t w) { return ((w >> 2) & 0x3F) + 2; }
inline uint64_t s_field(uint16_t w) { return w & 3; }
inline uint32_t pll_hz(uint16_t w) { return static_cast<uint32_t>(m_plus_8(w) * REF_HZ / (p_plus_2(w) << s_field(w))); }
inline uint32_t divided_hz(uint16_t w, uint16_t clk_div, unsigned shift)
{
    return pll_hz(w) / (((clk_div >> shift) & 7U) + 1U);
}
inline uint16_t fclk_word(uint32_t mhz)
{
    const uint64_t mdiv = (uint64_t{mhz} * 1000000 % TWO_32) * 3 % TWO_32 / REF_HZ;
    return static_cast<uint16_t>((((mdiv + TWO_32 - 8) % TWO_32) << 8 & 0xFF00) | 0x04);
}
inline uint16_t lcd_word(uint16_t base, int32_t offset)
{
    return static_cast<uint16_t>(static_cast<uint64_t>(int64_t{offset} * 256 + base) % 65536);
}

[[noreturn]] inline void mismatch(const char *what)
{
    std::fprintf(stderr, "model mismatch: %s\n", what);
    std::abort();
}

inline void expect(bool ok, const char *what)
{
    if (!ok) {
        mismatch(what);
    }
}

} // namespace model
