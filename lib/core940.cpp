// Per-core interrupt masking, control of the 940, and the snapshot of the
// clock and interrupt registers.
#include "cpuctrl.h"
#include "regio.hpp"
#include "regs.hpp"

using namespace cpuctrl;

namespace {

inline constexpr uint16_t INT_MASK_ALL = 0x0000;      // enable mask: no interrupt enabled
inline constexpr uint16_t INT_PENDING_CLEAR = 0xFFFF; // pending: clear every interrupt

// Bound on each of the restore's two UPLL waits, in register reads. The
// UPLL relocks within a millisecond, but nothing guarantees it does at all,
// and a restore that spins forever hangs the device. One pass of the wait is
// an uncached read over the peripheral bus plus a test and a branch: no less
// than about 20 ns on a 920 at its highest clock, so this bound gives the
// PLL at least a second, far beyond any lock time, while a PLL that never
// settles still lets the caller go on (and find out from the result).
inline constexpr uint32_t UPLL_WAIT_MAX_READS = 50000000;

enum Slot : unsigned {
    SLOT_CLK_ENABLE,
    SLOT_CLK_DIV,
    SLOT_FPLL,
    SLOT_INT_ENABLE_920,
    SLOT_INT_ENABLE_940,
    SLOT_CTRL_940,
    SLOT_COUNT,
};

// The snapshot: whole registers, all zero until the first capture.
uint16_t system_reg[SLOT_COUNT];
// A restore of the all-zero snapshot would mask every interrupt of both
// cores, stop the 940 and drop the CPU clock to 29.5 MHz: refuse it.
bool system_reg_captured = false;

uint16_t disable_int(RegOffset enable_reg, RegOffset pending_reg)
{
    const uint16_t previous = reg_read(enable_reg);
    reg_write(enable_reg, INT_MASK_ALL);
    reg_write(pending_reg, INT_PENDING_CLEAR);
    return previous;
}

} // namespace

extern "C" {

uint16_t Disable_Int_920(void) { return disable_int(INT_ENABLE_920_REG, INT_PENDING_920_REG); }
uint16_t Disable_Int_940(void) { return disable_int(INT_ENABLE_940_REG, INT_PENDING_940_REG); }

void Enable_Int_920(uint16_t mask) { reg_write(INT_ENABLE_920_REG, mask); }
void Enable_Int_940(uint16_t mask) { reg_write(INT_ENABLE_940_REG, mask); }

uint16_t get_state940(void) { return reg_read(CLK_ENABLE_REG); }

void clock_940_off(void) { reg_modify(CLK_ENABLE_REG, CLK_ENABLE_940, 0); }
void clock_940_on(void) { reg_modify(CLK_ENABLE_REG, CLK_ENABLE_940, CLK_ENABLE_940); }

void Disable_940(void)
{
    Disable_Int_940();
    reg_modify(CTRL_940_REG, CTRL_940_STOP, CTRL_940_STOP);
    clock_940_off();
}

void save_system_regs(void)
{
    system_reg[SLOT_CLK_DIV] = reg_read(CLK_DIV_REG);
    system_reg[SLOT_FPLL] = reg_read(FPLL_VAL_REG);
    system_reg[SLOT_CLK_ENABLE] = reg_read(CLK_ENABLE_REG);
    system_reg[SLOT_INT_ENABLE_920] = reg_read(INT_ENABLE_920_REG);
    system_reg[SLOT_INT_ENABLE_940] = reg_read(INT_ENABLE_940_REG);
    system_reg[SLOT_CTRL_940] = reg_read(CTRL_940_REG);
    system_reg_captured = true;
}

bool load_system_regs(void)
{
    if (!system_reg_captured) {
        return false;
    }
    reg_write(CLK_DIV_REG, system_reg[SLOT_CLK_DIV]);
    reg_write(FPLL_SET_REG, system_reg[SLOT_FPLL]);
    reg_write(INT_ENABLE_920_REG, system_reg[SLOT_INT_ENABLE_920]);
    reg_write(INT_ENABLE_940_REG, system_reg[SLOT_INT_ENABLE_940]);
    reg_write(CTRL_940_REG, system_reg[SLOT_CTRL_940]);
    reg_write(CLK_ENABLE_REG, system_reg[SLOT_CLK_ENABLE]);

    reg_write(UPLL_SET_REG, UPLL_RESTORE_WORD);
    return reg_poll(PLL_STATUS_REG, PLL_STATUS_UPLL_PENDING, 0, UPLL_WAIT_MAX_READS) &&
           reg_poll(UPLL_VAL_REG, 0xFFFF, UPLL_RESTORE_WORD, UPLL_WAIT_MAX_READS);
}

} // extern "C"
