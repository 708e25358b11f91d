// The chip's registers at power-on: FPLL 199,065,600 Hz (the 200 MHz
// setting), UPLL 80,179,200 Hz, APLL 41,779,200 Hz, both on; 940 stopped.
// Every other register of the window reads zero. The simulated chip seeds
// its image from this table, and the emulated board's clock block resets
// to it (board/qemu.sh takes its {REGISTER, VALUE} lines as C).
#pragma once

#include "regs.hpp"

namespace sim {

struct PowerOnValue {
    cpuctrl::RegOffset reg;
    uint16_t value;
};

namespace power_on_names {
using namespace cpuctrl;
inline constexpr PowerOnValue POWER_ON[] = {
    {PLL_POWER_REG, 0x0000},
    {PLL_STATUS_REG, 0x0000},
    {CLK_ENABLE_REG, 0x0FFE},
    {FPLL_SET_REG, 0x4904},
    {FPLL_VAL_REG, 0x4904},
    {UPLL_SET_REG, UPLL_RESTORE_WORD},
    {UPLL_VAL_REG, UPLL_RESTORE_WORD},
    {APLL_VAL_REG, 0x3C06},
    {CLK_DIV_REG, 0x0040},
    {DISP_CLK_REG, 0x5A00},
    {INT_ENABLE_920_REG, 0x0000},
    {INT_ENABLE_940_REG, 0x0000},
    {CTRL_940_REG, CTRL_940_STOP},
};
} // namespace power_on_names
using power_on_names::POWER_ON;

} // namespace sim
