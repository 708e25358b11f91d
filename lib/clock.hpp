// Clock arithmetic of the PLLs, the dividers and the display clock, apart
// from any register access. All of it is 32-bit unsigned arithmetic with
// truncating division; the truncations are part of the results. Static, as
// the library exports its C interface alone.
#pragma once

#include <stdint.h>

#include "regs.hpp"

namespace cpuctrl {

constexpr uint32_t REF_CLK_HZ = 7372800U; // 225 * 2^15

struct PllFields {
    uint32_t mdiv;  // M + 8
    uint32_t pdiv;  // P + 2
    uint32_t scale; // S
};

static constexpr PllFields pll_decode(uint16_t word)
{
    const uint32_t w = word;
    return {((w & PLL_M_MASK) >> PLL_M_SHIFT) + 8U, ((w & PLL_P_MASK) >> PLL_P_SHIFT) + 2U,
            (w & PLL_S_MASK) >> PLL_S_SHIFT};
}

// Output of a PLL running at this word. The numerator is at most
// 263 * REF_CLK_HZ, which fits 32 bits; the divisor is 2..520.
static constexpr uint32_t pll_freq(uint16_t word)
{
    const PllFields f = pll_decode(word);
    return (f.mdiv * REF_CLK_HZ) / (f.pdiv << f.scale);
}

// The FPLL word for a CPU clock in MHz, with P + 2 fixed at 3 and S at 0:
// the request rounded down to a multiple of REF_CLK_HZ / 3 = 2.4576 MHz.
// Fits the M field for 20..648 MHz; outside that the fields are masked.
constexpr uint32_t FCLK_PDIV = 3;
static constexpr uint16_t fclk_word(uint32_t mhz)
{
    const uint32_t mdiv = mhz * 1000000U * FCLK_PDIV / REF_CLK_HZ;
    // S stays 0.
    const uint32_t word =
        (((mdiv - 8U) << PLL_M_SHIFT) & PLL_M_MASK) | (((FCLK_PDIV - 2U) << PLL_P_SHIFT) & PLL_P_MASK);
    return static_cast<uint16_t>(word);
}

static constexpr uint32_t div_field(uint16_t clk_div, DivField field)
{
    return (uint32_t{clk_div} & field.mask) >> field.shift;
}

// A divider value in its field's place; only its low three bits count.
static constexpr uint16_t div_bits(DivField field, uint16_t d)
{
    return static_cast<uint16_t>(((d & 7U) << field.shift) & field.mask);
}

static constexpr uint16_t div_replace(uint16_t clk_div, DivField field, uint16_t d)
{
    return static_cast<uint16_t>((clk_div & ~uint32_t{field.mask}) | div_bits(field, d));
}

// A PLL output after one of the 3-bit dividers.
static constexpr uint32_t divided_freq(uint16_t pll_word, uint16_t clk_div, DivField field)
{
    return pll_freq(pll_word) / (div_field(clk_div, field) + 1U);
}

// Display clock register for a timing offset from a base; the offset wraps
// into bits 15..8 and may reach the source bits above the tool's ranges.
static constexpr uint16_t lcd_word(uint16_t base, int32_t offset)
{
    const uint32_t sum = (static_cast<uint32_t>(offset) << DISP_CLK_TIMING_SHIFT) + base;
    return static_cast<uint16_t>(sum);
}

// ---- Checked against the chip's tables --------------------------------------

static_assert(fclk_word(33) == 0x0504);
static_assert(fclk_word(100) == 0x2004);
static_assert(fclk_word(200) == 0x4904);
static_assert(fclk_word(201) == 0x4904);
static_assert(fclk_word(202) == 0x4A04);
static_assert(fclk_word(320) == 0x7A04);
static_assert(pll_freq(0x0504) == 31948800U);
static_assert(pll_freq(0x2004) == 98304000U);
static_assert(pll_freq(0x4904) == 199065600U);
static_assert(pll_freq(0x4A04) == 201523200U);
static_assert(pll_freq(0x7A04) == 319488000U);

static constexpr bool fclk_words_in_tool_range_ok()
{
    for (uint32_t mhz = 33; mhz <= 320; ++mhz) {
        const uint16_t word = fclk_word(mhz);
        if ((word & 0x00FFU) != 0x04U || pll_freq(word) >= mhz * 1000000U ||
            pll_freq(word) + REF_CLK_HZ / FCLK_PDIV <= mhz * 1000000U) {
            return false;
        }
    }
    return true;
}
static_assert(fclk_words_in_tool_range_ok(),
              "33..320 MHz rounds down to the 2.4576 MHz step below, with P = 1 and S = 0");

static_assert(divided_freq(0x4904, 0, DIV_920) == 199065600U);
static_assert(divided_freq(0x4904, 1, DIV_920) == 99532800U);
static_assert(pll_freq(0x2015) == 21065142U);
static_assert(divided_freq(0x2015, 3, DIV_920) == 5266285U);
static_assert(pll_freq(0xFF00) == 969523200U);
static_assert(divided_freq(0x00FF, 7, DIV_920) == 14178U);
static_assert(pll_freq(0x00FF) == 113427U);
static_assert(pll_freq(UPLL_RESTORE_WORD) == 80179200U);
static_assert(pll_freq(0x3C06) == 41779200U);

static_assert(lcd_word(DISP_CLK_FPLL_BASE, -20) == 0x4600);
static_assert(lcd_word(DISP_CLK_FPLL_BASE, 0) == 0x5A00);
static_assert(lcd_word(DISP_CLK_FPLL_BASE, 10) == 0x6400);
static_assert(lcd_word(DISP_CLK_FPLL_BASE, 36) == 0x7E00);
static_assert(lcd_word(DISP_CLK_FPLL_BASE, 38) == 0x8000);
static_assert(lcd_word(DISP_CLK_UPLL_BASE, -5) == 0x8400);
static_assert(lcd_word(DISP_CLK_UPLL_BASE, 0) == 0x8900);
static_assert(lcd_word(DISP_CLK_UPLL_BASE, 10) == 0x9300);
static_assert(lcd_word(DISP_CLK_FPLL_BASE, -2147483647 - 1) == 0x5A00); // no overflow at the extremes

static_assert(div_replace(0x01FF, DIV_920, 0) == 0x01F8);
static_assert(div_replace(0x01FF, DIV_940, 2) == 0x01D7);
static_assert(div_replace(0x01FF, DIV_DCLK, 0) == 0x003F);
static_assert(div_replace(0xFFFF, DIV_DCLK, 0) == 0xFE3F);
static_assert(div_replace(0x0000, DIV_940, 9) == 0x0008);
static_assert(div_field(0x01D7, DIV_920) == 7 && div_field(0x01D7, DIV_940) == 2 && div_field(0x01D7, DIV_DCLK) == 7);

} // namespace cpuctrl
