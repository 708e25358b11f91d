// Register map of the clock, power, interrupt and 940 control block.
// Offsets are byte offsets from the window base (physical 0xC0000000);
// every register is 16 bits wide.
#pragma once

#include <stdint.h>

namespace cpuctrl {

constexpr uint32_t WINDOW_PHYS_BASE = 0xC0000000U;
constexpr uint32_t WINDOW_SIZE = 0x10000U;

using RegOffset = uint16_t;

constexpr RegOffset PLL_POWER_REG = 0x0900;       // PLL power-down bits
constexpr RegOffset PLL_STATUS_REG = 0x0902;      // PLL change pending bits
constexpr RegOffset CLK_ENABLE_REG = 0x0904;      // per-unit clock enables
constexpr RegOffset FPLL_SET_REG = 0x0910;        // FPLL setting, PLL word
constexpr RegOffset FPLL_VAL_REG = 0x0912;        // FPLL current value, PLL word
constexpr RegOffset UPLL_SET_REG = 0x0914;        // UPLL setting, PLL word
constexpr RegOffset UPLL_VAL_REG = 0x0916;        // UPLL current value, PLL word
constexpr RegOffset APLL_VAL_REG = 0x0918;        // APLL current value, PLL word
constexpr RegOffset CLK_DIV_REG = 0x091C;         // 920, 940 and DCLK dividers
constexpr RegOffset DISP_CLK_REG = 0x0924;        // display clock timing
constexpr RegOffset INT_ENABLE_920_REG = 0x3B40;  // 920 interrupt enable mask
constexpr RegOffset INT_ENABLE_940_REG = 0x3B42;  // 940 interrupt enable mask
constexpr RegOffset INT_PENDING_920_REG = 0x3B44; // 920 pending, write 1 to clear
constexpr RegOffset INT_PENDING_940_REG = 0x3B46; // 940 pending, write 1 to clear
constexpr RegOffset CTRL_940_REG = 0x3B48;        // 940 control

// Every register the library touches, for tools that list or check them.
constexpr RegOffset ALL_REGS[] = {
    PLL_POWER_REG,      PLL_STATUS_REG,     CLK_ENABLE_REG,      FPLL_SET_REG,        FPLL_VAL_REG,
    UPLL_SET_REG,       UPLL_VAL_REG,       APLL_VAL_REG,        CLK_DIV_REG,         DISP_CLK_REG,
    INT_ENABLE_920_REG, INT_ENABLE_940_REG, INT_PENDING_920_REG, INT_PENDING_940_REG, CTRL_940_REG,
};

// A 16-bit byte offset reaches exactly the window; registers sit at even ones.
static_assert(WINDOW_SIZE == 0x10000U);
static constexpr bool all_regs_even()
{
    for (RegOffset off : ALL_REGS) {
        // cppcheck-suppress useStlAlgorithm ; the device build has no <algorithm>
        if (off % 2 != 0) {
            return false;
        }
    }
    return true;
}
static_assert(all_regs_even(), "registers are 16-bit, at even offsets");

// PLL_POWER_REG
constexpr uint16_t PLL_POWER_UPLL_OFF = 0x0080; // [7] 1 = UPLL powered down
constexpr uint16_t PLL_POWER_APLL_OFF = 0x0100; // [8] 1 = APLL powered down

// PLL_STATUS_REG
constexpr uint16_t PLL_STATUS_UPLL_PENDING = 0x0002; // [1] UPLL change in progress

// CLK_ENABLE_REG
constexpr uint16_t CLK_ENABLE_940 = 0x0001; // [0] 940 core clock runs

// CTRL_940_REG
constexpr uint16_t CTRL_940_STOP = 0x0080; // [7] set while stopping the 940

// PLL word, in the setting and value registers: M [15:8], P [7:2], S [1:0]
constexpr uint16_t PLL_M_MASK = 0xFF00;
constexpr unsigned PLL_M_SHIFT = 8;
constexpr uint16_t PLL_P_MASK = 0x00FC;
constexpr unsigned PLL_P_SHIFT = 2;
constexpr uint16_t PLL_S_MASK = 0x0003;
constexpr unsigned PLL_S_SHIFT = 0;

// CLK_DIV_REG: each field d divides its clock by d + 1
struct DivField {
    uint16_t mask;
    unsigned shift;
};
constexpr DivField DIV_920 = {0x0007, 0};  // [2:0]
constexpr DivField DIV_940 = {0x0038, 3};  // [5:3]
constexpr DivField DIV_DCLK = {0x01C0, 6}; // [8:6]

// DISP_CLK_REG: timing value [15:8], source in its top bits [15:14]
constexpr uint16_t DISP_CLK_FPLL_BASE = 0x5A00;
constexpr uint16_t DISP_CLK_UPLL_BASE = 0x8900;
constexpr unsigned DISP_CLK_TIMING_SHIFT = 8;
constexpr uint16_t DISP_CLK_SOURCE_MASK = 0xC000;
constexpr unsigned DISP_CLK_SOURCE_SHIFT = 14;
constexpr uint16_t DISP_CLK_SOURCE_FPLL = 0x4000;
constexpr uint16_t DISP_CLK_SOURCE_UPLL = 0x8000;

// The UPLL setting that a snapshot restore programs: 80,179,200 Hz
constexpr uint16_t UPLL_RESTORE_WORD = 0x4F02;

} // namespace cpuctrl
