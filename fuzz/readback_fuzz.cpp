// The library's read-back and setters over any register contents: results
// as the model computes them, getters that change nothing, setters that
// change their own register (and field) alone, and no sanitizer report for
// any argument.
#include <cstddef>
#include <cstdint>

#include "cpuctrl.h"
#include "model.hpp"
#include "window.hpp"

using namespace cpuctrl;

// Each input fills the RAM window and keeps a copy of it in slot 0, from which the expected getter
// results are computed. The getters run first and the window must still equal that copy; then one
// setter runs, and the whole window is compared with a second copy in which one register was
// changed by hand. The 920 frequency getter has to follow the 940 and DCLK ones, because it
// overwrites the three FPLL globals checked between them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    fuzzwin::Regs &window = fuzzwin::fill(input);
    const fuzzwin::Regs &before = fuzzwin::copy(window, 0);
    const uint16_t fpll_val = fuzzwin::reg(before, FPLL_VAL_REG);
    const uint16_t clk_div = fuzzwin::reg(before, CLK_DIV_REG);
    const uint16_t power = fuzzwin::reg(before, PLL_POWER_REG);

    // No PLL word decodes to -1: the fields span 8..263, 2..65 and 0..3, so a store by either of
    // the next two getters would show.
    MDIV = PDIV = SCALE = -1;
    model::expect(get_freq_940_CLK() == model::divided_hz(fpll_val, clk_div, 3), "940 clock");
    model::expect(get_freq_DCLK() == model::divided_hz(fpll_val, clk_div, 6), "DCLK");
    model::expect(MDIV == -1 && PDIV == -1 && SCALE == -1, "only the 920 read-back records the FPLL fields");
    model::expect(get_freq_920_CLK() == model::divided_hz(fpll_val, clk_div, 0), "920 clock");
    model::expect(MDIV == static_cast<int32_t>(model::m_plus_8(fpll_val)) &&
                      PDIV == static_cast<int32_t>(model::p_plus_2(fpll_val)) &&
                      SCALE == static_cast<int32_t>(model::s_field(fpll_val)),
                  "MDIV, PDIV, SCALE");
    model::expect(get_freq_UCLK() == ((power & 0x0080) != 0 ? 0 : model::pll_hz(fuzzwin::reg(before, UPLL_VAL_REG))),
                  "UCLK");
    model::expect(get_freq_ACLK() == ((power & 0x0100) != 0 ? 0 : model::pll_hz(fuzzwin::reg(before, APLL_VAL_REG))),
                  "ACLK");
    model::expect(get_920_Div() == (clk_div & 7) && get_940_Div() == ((clk_div >> 3) & 7) &&
                      get_DCLK_Div() == ((clk_div >> 6) & 7),
                  "divider fields");
    model::expect(get_FCLK() == fuzzwin::reg(before, FPLL_SET_REG), "FPLL setting");
    model::expect(get_LCDClk() == fuzzwin::reg(before, DISP_CLK_REG), "display clock");
    model::expect(fuzzwin::same(window, before), "read-back writes nothing");

    // One setter, with any argument.
    fuzzwin::Regs &expected = fuzzwin::copy(before, 1);
    // Values 0 to 2 all lead to the divider setters, 3 to the FPLL, and 4 and 5 to the display
    // clock.
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
    case 1:
    case 2: {
        // The table follows the field order in the register, so that index times 3 is the field's
        // shift: 0, 3 or 6.
        static void (*const setters[])(uint16_t) = {set_920_Div, set_940_Div, set_DCLK_Div};
        const unsigned field = input.ConsumeIntegralInRange(0U, 2U);
        const auto d = input.ConsumeIntegral<uint16_t>();
        const unsigned shift = field * 3;
        setters[field](d);
        // With clk_div 0x01FF, field 1 and d = 9, bits 5..3 are cleared to give 0x01C7, and 9 & 7
        // = 1 goes in at bit 3: 0x01CF.
        expected[CLK_DIV_REG / 2] = static_cast<uint16_t>((clk_div & ~(7U << shift)) | ((d & 7U) << shift));
        break;
    }
    case 3: {
        const auto mhz = input.ConsumeIntegral<uint32_t>();
        set_FCLK(mhz);
        expected[FPLL_SET_REG / 2] = model::fclk_word(mhz);
        break;
    }
    default: {
        const bool fpll = input.ConsumeBool();
        const auto offset = input.ConsumeIntegral<int32_t>();
        (fpll ? set_add_FLCDCLK : set_add_ULCDCLK)(offset);
        expected[DISP_CLK_REG / 2] = model::lcd_word(fpll ? 0x5A00 : 0x8900, offset);
        break;
    }
    }
    model::expect(fuzzwin::same(window, expected), "a setter changes its own register, and its field alone");
    return 0;
}
