// FPLL, UPLL and APLL read-back and programming, the core and DCLK
// dividers, and the display clock.
#include "clock.hpp"
#include "cpuctrl.h"
#include "regio.hpp"
#include "regs.hpp"

using namespace cpuctrl;

// Getters read a PLL word, and where needed the divider register, and leave the arithmetic to
// clock.hpp; setters compute a word there and store it. The FPLL is programmed through its setting
// register, but frequencies come from its value register. These three globals are written by
// get_freq_920_CLK() alone.
int32_t MDIV = 0;
int32_t PDIV = 0;
int32_t SCALE = 0;

namespace {

// UCLK and ACLK: a powered-down PLL reads as 0 Hz, and its value register
// is then not read at all.
uint32_t powered_pll_freq(uint16_t off_bit, RegOffset val_reg)
{
    if ((reg_read(PLL_POWER_REG) & off_bit) != 0U) {
        return 0;
    }
    return pll_freq(reg_read(val_reg));
}

// For DIV_940, word 0x4904 with divider register 0x0008 gives 199065600 / (1 + 1) = 99532800 Hz.
uint32_t fpll_divided_freq(DivField field)
{
    const uint16_t word = reg_read(FPLL_VAL_REG);
    return divided_freq(word, reg_read(CLK_DIV_REG), field);
}

// Read-modify-write, since the three dividers share one register: the other two fields must go
// back unchanged.
void set_div(DivField field, uint16_t div) { reg_modify(CLK_DIV_REG, field.mask, div_bits(field, div)); }

uint16_t get_div(DivField field) { return static_cast<uint16_t>(div_field(reg_read(CLK_DIV_REG), field)); }

} // namespace

extern "C" {

// For 200 MHz, 600000000 / 7372800 truncates to 81, M is 81 - 8 = 0x49, and the word written is
// 0x4904.
void set_FCLK(uint32_t mhz) { reg_write(FPLL_SET_REG, fclk_word(mhz)); }

uint16_t get_FCLK(void) { return reg_read(FPLL_SET_REG); }

// An offset of -20 takes 0x1400 from the base 0x5A00 and writes 0x4600.
void set_add_FLCDCLK(int32_t offset) { reg_write(DISP_CLK_REG, lcd_word(DISP_CLK_FPLL_BASE, offset)); }

void set_add_ULCDCLK(int32_t offset) { reg_write(DISP_CLK_REG, lcd_word(DISP_CLK_UPLL_BASE, offset)); }

uint16_t get_LCDClk(void) { return reg_read(DISP_CLK_REG); }

uint32_t get_freq_UCLK(void) { return powered_pll_freq(PLL_POWER_UPLL_OFF, UPLL_VAL_REG); }

uint32_t get_freq_ACLK(void) { return powered_pll_freq(PLL_POWER_APLL_OFF, APLL_VAL_REG); }

uint32_t get_freq_920_CLK(void)
{
    // Read once, so that the recorded fields and the returned frequency describe the same PLL
    // word.
    const uint16_t word = reg_read(FPLL_VAL_REG);
    const PllFields fields = pll_decode(word);
    MDIV = static_cast<int32_t>(fields.mdiv);
    PDIV = static_cast<int32_t>(fields.pdiv);
    SCALE = static_cast<int32_t>(fields.scale);
    return divided_freq(word, reg_read(CLK_DIV_REG), DIV_920);
}

uint32_t get_freq_940_CLK(void) { return fpll_divided_freq(DIV_940); }

uint32_t get_freq_DCLK(void) { return fpll_divided_freq(DIV_DCLK); }

void set_920_Div(uint16_t div) { set_div(DIV_920, div); }
void set_940_Div(uint16_t div) { set_div(DIV_940, div); }
void set_DCLK_Div(uint16_t div) { set_div(DIV_DCLK, div); }

uint16_t get_920_Div(void) { return get_div(DIV_920); }
uint16_t get_940_Div(void) { return get_div(DIV_940); }
uint16_t get_DCLK_Div(void) { return get_div(DIV_DCLK); }

} // extern "C"
