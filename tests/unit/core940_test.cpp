// Register traffic of the interrupt masks, the 940 control and the snapshot.
#include <gtest/gtest.h>

#include "cpuctrl.h"
#include "trace.hpp"

using namespace cpuctrl;
using trace::R;
using trace::Trace;
using trace::W;

namespace {

class Core940 : public ::testing::Test {
protected:
    trace::Window win;
};

// One row per core, so that the same test body can check both pairs of functions against their own
// registers.
struct IntPair {
    const char *core;
    uint16_t (*disable)();
    void (*enable)(uint16_t);
    RegOffset enable_reg;
    RegOffset pending_reg;
};
const IntPair INT_PAIRS[] = {
    {"920", Disable_Int_920, Enable_Int_920, INT_ENABLE_920_REG, INT_PENDING_920_REG},
    {"940", Disable_Int_940, Enable_Int_940, INT_ENABLE_940_REG, INT_PENDING_940_REG},
};

// Disable returns the mask it read, writes 0 and then clears all pending bits. The second call
// finds the mask already 0 and returns 0, so a caller must keep the value from the first call:
// enabling with the second would leave everything masked.
TEST_F(Core940, DisableMasksAndClearsEveryTimeAndEnableTakesTheMaskBack)
{
    for (const IntPair &p : INT_PAIRS) {
        SCOPED_TRACE(p.core);
        win.set(p.enable_reg, 0xFFFF);
        uint16_t first = 0;
        uint16_t second = 1;
        EXPECT_EQ(win.record([&] {
            first = p.disable();
            second = p.disable();
        }),
                  (Trace{R(p.enable_reg, 0xFFFF), W(p.enable_reg, 0x0000), W(p.pending_reg, 0xFFFF),
                         R(p.enable_reg, 0x0000), W(p.enable_reg, 0x0000), W(p.pending_reg, 0xFFFF)}));
        EXPECT_EQ(int{first}, 65535);
        EXPECT_EQ(second, 0);
        EXPECT_EQ(win.record([&] { p.enable(first); }), (Trace{W(p.enable_reg, 0xFFFF)}));
    }
}

TEST_F(Core940, StateIsTheWholeClockEnableRegister)
{
    win.set(CLK_ENABLE_REG, 0x0011);
    uint16_t state = 0;
    EXPECT_EQ(win.record([&] { state = get_state940(); }), (Trace{R(CLK_ENABLE_REG, 0x0011)}));
    EXPECT_EQ(state, 0x0011);
}

// The write happens even when bit 0 already has the wanted value, as the rows with equal before
// and written words show.
TEST_F(Core940, ClockOnAndOffChangeBitZeroAloneWithOneReadAndOneWrite)
{
    struct Case {
        void (*op)();
        uint16_t before;
        uint16_t written;
    };
    const Case cases[] = {
        {clock_940_on, 0x0010, 0x0011},
        {clock_940_on, 0x0011, 0x0011},
        {clock_940_off, 0xFFFF, 0xFFFE},
        {clock_940_off, 0x0010, 0x0010},
    };
    for (const Case &c : cases) {
        win.set(CLK_ENABLE_REG, c.before);
        EXPECT_EQ(win.record(c.op), (Trace{R(CLK_ENABLE_REG, c.before), W(CLK_ENABLE_REG, c.written)}));
    }
}

// Disable_940 sets bit 7 of the control register, 0x1234 | 0x80 = 0x12B4, before it clears the
// clock bit. Turning the clock on again leaves that bit set and the interrupts masked, so a caller
// that wants the 940 running has to undo those two steps itself.
TEST_F(Core940, Disable940MasksStopsAndGatesAndClockOnRestartsOnlyTheClock)
{
    win.set(INT_ENABLE_940_REG, 0xABCD);
    win.set(CTRL_940_REG, 0x1234);
    win.set(CLK_ENABLE_REG, 0xFFFF);
    EXPECT_EQ(win.record(Disable_940),
              (Trace{R(INT_ENABLE_940_REG, 0xABCD), W(INT_ENABLE_940_REG, 0x0000), W(INT_PENDING_940_REG, 0xFFFF),
                     R(CTRL_940_REG, 0x1234), W(CTRL_940_REG, 0x12B4), R(CLK_ENABLE_REG, 0xFFFF),
                     W(CLK_ENABLE_REG, 0xFFFE)}));
    EXPECT_EQ(win.record(clock_940_on), (Trace{R(CLK_ENABLE_REG, 0xFFFE), W(CLK_ENABLE_REG, 0xFFFF)}));
    EXPECT_EQ(win.get(CTRL_940_REG), 0x12B4);
    EXPECT_EQ(win.get(INT_ENABLE_940_REG), 0x0000);
}

// Registers as a capture finds them.
void load_state(trace::Window &win, uint16_t base)
{
    win.set(CLK_ENABLE_REG, static_cast<uint16_t>(base + 1));
    win.set(CLK_DIV_REG, static_cast<uint16_t>(base + 2));
    win.set(FPLL_VAL_REG, static_cast<uint16_t>(base + 3));
    win.set(INT_ENABLE_920_REG, static_cast<uint16_t>(base + 4));
    win.set(INT_ENABLE_940_REG, static_cast<uint16_t>(base + 5));
    win.set(CTRL_940_REG, static_cast<uint16_t>(base + 6));
}

// The six write-backs of a restore of load_state(base), in their order.
Trace restore_writes(uint16_t base)
{
    return {
        W(CLK_DIV_REG, static_cast<uint16_t>(base + 2)),        W(FPLL_SET_REG, static_cast<uint16_t>(base + 3)),
        W(INT_ENABLE_920_REG, static_cast<uint16_t>(base + 4)), W(INT_ENABLE_940_REG, static_cast<uint16_t>(base + 5)),
        W(CTRL_940_REG, static_cast<uint16_t>(base + 6)),       W(CLK_ENABLE_REG, static_cast<uint16_t>(base + 1))};
}

// Taking the first trace by value gives a copy that can be extended and returned, leaving the
// caller's trace as it was.
Trace operator+(Trace a, const Trace &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The display clock is set as well but must not appear: it is not part of the snapshot.
TEST_F(Core940, CaptureReadsSixRegistersAndWritesNothing)
{
    load_state(win, 0x1000);
    win.set(DISP_CLK_REG, 0x6400);
    EXPECT_EQ(win.record(save_system_regs),
              (Trace{R(CLK_DIV_REG, 0x1002), R(FPLL_VAL_REG, 0x1003), R(CLK_ENABLE_REG, 0x1001),
                     R(INT_ENABLE_920_REG, 0x1004), R(INT_ENABLE_940_REG, 0x1005), R(CTRL_940_REG, 0x1006)}));
}

// The restore writes the six registers and the UPLL setting, then polls the status until bit 1 is
// clear, and only then polls the UPLL value until it equals 0x4F02. True means that both waits
// ended in time.
TEST_F(Core940, RestoreWritesBackThenWaitsForStatusThenForTheUpllValue)
{
    load_state(win, 0x2000);
    // Differs from the FPLL value 0x2003, so the trace shows which of the two registers the
    // capture took.
    win.set(FPLL_SET_REG, 0x7A04);
    win.record(save_system_regs);

    // The chip: bit 1 of the status register stays set for three reads
    // (bit 0, which the wait ignores, stays set throughout); the UPLL value
    // then shows a near miss twice before the new word.
    int status_reads = 0;
    int value_reads = 0;
    win.set(UPLL_VAL_REG, 0x4F03);
    // The hook runs before the register is sampled, so the word it sets is the one that very read
    // returns. Its own changes do not enter the trace.
    win.before_read = [&](RegOffset off) {
        if (off == PLL_STATUS_REG) {
            ++status_reads;
            win.set(PLL_STATUS_REG, status_reads <= 3 ? 0x0003 : 0x0001);
        } else if (off == UPLL_VAL_REG) {
            ++value_reads;
            win.set(UPLL_VAL_REG, value_reads <= 2 ? 0x4F03 : 0x4F02);
        }
    };
    bool settled = false;
    const Trace waits{R(PLL_STATUS_REG, 0x0003), R(PLL_STATUS_REG, 0x0003), R(PLL_STATUS_REG, 0x0003),
                      R(PLL_STATUS_REG, 0x0001), R(UPLL_VAL_REG, 0x4F03),   R(UPLL_VAL_REG, 0x4F03),
                      R(UPLL_VAL_REG, 0x4F02)};
    EXPECT_EQ(win.record([&] { settled = load_system_regs(); }),
              (restore_writes(0x2000) + Trace{W(UPLL_SET_REG, 0x4F02)} + waits));
    EXPECT_TRUE(settled);

    // A second restore writes the same again; the chip has settled, so each
    // wait reads once.
    win.before_read = nullptr;
    // Changes the live registers but not the snapshot, so the writes must still be those of
    // 0x2000: a restore neither uses up the snapshot nor refreshes it.
    load_state(win, 0x3000);
    EXPECT_EQ(
        win.record([&] { settled = load_system_regs(); }),
        (restore_writes(0x2000) + Trace{W(UPLL_SET_REG, 0x4F02), R(PLL_STATUS_REG, 0x0001), R(UPLL_VAL_REG, 0x4F02)}));
    EXPECT_TRUE(settled);
}

// Three bases tell the sources apart: 0x4000 would mean the first capture survived, and 0x6000
// that the restore used the live registers.
TEST_F(Core940, ASecondCaptureReplacesTheWholeSnapshot)
{
    load_state(win, 0x4000);
    win.record(save_system_regs);
    load_state(win, 0x5000);
    win.record(save_system_regs);
    win.set(UPLL_VAL_REG, 0x4F02);
    load_state(win, 0x6000);
    EXPECT_EQ(
        win.record(load_system_regs),
        (restore_writes(0x5000) + Trace{W(UPLL_SET_REG, 0x4F02), R(PLL_STATUS_REG, 0x0000), R(UPLL_VAL_REG, 0x4F02)}));
}

TEST(Core940Untraced, ARestoreWhoseUpllNeverSettlesGivesUp)
{
    trace::Window win; // not recorded: the waits run at full speed
    // Without a snapshot the restore returns false before any access, and the checks below would
    // pass without reaching the waits.
    save_system_regs();
    win.set(PLL_STATUS_REG, 0x0002);
    win.set(UPLL_VAL_REG, 0x4F02);
    EXPECT_FALSE(load_system_regs());

    // Now the status wait passes and the value wait is the one that runs out. 0x0F02 differs from
    // 0x4F02 in a single bit, so the whole word has to match.
    win.set(PLL_STATUS_REG, 0x0000);
    win.set(UPLL_VAL_REG, 0x0F02);
    EXPECT_FALSE(load_system_regs());
    // The UPLL setting was written, which shows that the failure came from the waits and not from
    // an early return.
    EXPECT_EQ(win.get(UPLL_SET_REG), 0x4F02);
}

} // namespace
