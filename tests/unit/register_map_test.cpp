// The register map against the chip's physical addresses, as the hardware
// manual lists them: a wrong offset would otherwise pass every trace test.
#include "regs.hpp"

namespace {
using namespace cpuctrl;
constexpr uint32_t phys(RegOffset off) { return WINDOW_PHYS_BASE + off; }

static_assert(phys(PLL_POWER_REG) == 0xC0000900U);
static_assert(phys(PLL_STATUS_REG) == 0xC0000902U);
static_assert(phys(CLK_ENABLE_REG) == 0xC0000904U);
static_assert(phys(FPLL_SET_REG) == 0xC0000910U);
static_assert(phys(FPLL_VAL_REG) == 0xC0000912U);
static_assert(phys(UPLL_SET_REG) == 0xC0000914U);
static_assert(phys(UPLL_VAL_REG) == 0xC0000916U);
static_assert(phys(APLL_VAL_REG) == 0xC0000918U);
static_assert(phys(CLK_DIV_REG) == 0xC000091CU);
static_assert(phys(DISP_CLK_REG) == 0xC0000924U);
static_assert(phys(INT_ENABLE_920_REG) == 0xC0003B40U);
static_assert(phys(INT_ENABLE_940_REG) == 0xC0003B42U);
static_assert(phys(INT_PENDING_920_REG) == 0xC0003B44U);
static_assert(phys(INT_PENDING_940_REG) == 0xC0003B46U);
static_assert(phys(CTRL_940_REG) == 0xC0003B48U);
} // namespace
