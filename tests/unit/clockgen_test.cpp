// Register traffic of the clock-generator operations.
#include <gtest/gtest.h>

#include "cpuctrl.h"
#include "trace.hpp"

using namespace cpuctrl;
using trace::R;
using trace::Trace;
using trace::W;

// Declared by hand because the function is defined in a C source; without C linkage the name would
// not resolve.
extern "C" uint32_t c_report_sequence(void);

namespace {

class ClockGen : public ::testing::Test {
protected:
    trace::Window win;
};

// The setting word keeps its low byte at 0x04 and puts M in the high byte. The rows fit M = MHz *
// 3000000 / 7372800 - 8, rounded down: 200 and 201 both give 81 - 8 = 0x49, while 202 gives 82 - 8
// = 0x4A. The value register and the three fields get odd values first, so that any write to them
// would show.
TEST_F(ClockGen, SetFclkWritesOnlyTheSettingRegister)
{
    struct Case {
        uint32_t mhz;
        uint16_t word;
    };
    for (const Case c : {Case{33, 0x0504}, {100, 0x2004}, {200, 0x4904}, {201, 0x4904}, {202, 0x4A04}, {320, 0x7A04}}) {
        win.set(FPLL_VAL_REG, 0x1234);
        MDIV = 11;
        PDIV = 22;
        SCALE = 3;
        // The parentheses around Trace{...} keep the macro from splitting its argument at commas
        // inside the braces.
        EXPECT_EQ(win.record([&] { set_FCLK(c.mhz); }), (Trace{W(FPLL_SET_REG, c.word)})) << c.mhz << " MHz";
        EXPECT_EQ(win.get(FPLL_VAL_REG), 0x1234);
        EXPECT_EQ(MDIV, 11);
        EXPECT_EQ(PDIV, 22);
        EXPECT_EQ(SCALE, 3);
    }
}

// The two registers hold different words, so reading the wrong one would be seen both in the trace
// and in the result.
TEST_F(ClockGen, GetFclkReadsTheSettingWordNotTheValue)
{
    win.set(FPLL_SET_REG, 0xFFFF);
    win.set(FPLL_VAL_REG, 0x4904);
    uint16_t word = 0;
    EXPECT_EQ(win.record([&] { word = get_FCLK(); }), (Trace{R(FPLL_SET_REG, 0xFFFF)}));
    EXPECT_EQ(word, 65535);
}

// The FPLL setter starts from 0x5A and the UPLL setter from 0x89; the offset is added and the sum
// fills the high byte. The sum is cut to 8 bits: INT32_MAX ends in 0xFF, and 0x5A + 0xFF = 0x159
// leaves 0x59. An offset of 38 gives 0x80, which already changes the top two bits.
TEST_F(ClockGen, DisplayClockIsWrittenWholeFromItsBaseWithoutARead)
{
    struct Case {
        void (*set)(int32_t);
        int32_t offset;
        uint16_t written;
    };
    const Case cases[] = {
        {set_add_FLCDCLK, -20, 0x4600},       {set_add_FLCDCLK, 0, 0x5A00},    {set_add_FLCDCLK, 10, 0x6400},
        {set_add_FLCDCLK, 36, 0x7E00},        {set_add_FLCDCLK, 38, 0x8000},   {set_add_ULCDCLK, -5, 0x8400},
        {set_add_ULCDCLK, 0, 0x8900},         {set_add_ULCDCLK, 10, 0x9300},   {set_add_FLCDCLK, INT32_MAX, 0x5900},
        {set_add_FLCDCLK, INT32_MIN, 0x5A00}, {set_add_ULCDCLK, -137, 0x0000},
    };
    for (const Case &c : cases) {
        // The low byte is filled beforehand so that a read-modify-write would leave 0xFF behind in
        // the written word.
        win.set(DISP_CLK_REG, 0x00FF);
        EXPECT_EQ(win.record([&] { c.set(c.offset); }), (Trace{W(DISP_CLK_REG, c.written)})) << c.offset;
    }
    win.set(DISP_CLK_REG, 0x8900);
    uint16_t value = 0;
    EXPECT_EQ(win.record([&] { value = get_LCDClk(); }), (Trace{R(DISP_CLK_REG, 0x8900)}));
    EXPECT_EQ(value, 0x8900);
}

// Bit 7 of the power register switches the UPLL off and bit 8 the APLL. A clock that is off
// returns 0 after the power read alone, and neither bit affects the other clock.
TEST_F(ClockGen, UclkAndAclkReadTheirValueOnlyWhileTheirPllIsOn)
{
    win.set(UPLL_VAL_REG, 0x4F02);
    win.set(APLL_VAL_REG, 0x3C06);
    struct Case {
        uint16_t power;
        uint32_t uclk;
        Trace uclk_trace;
        uint32_t aclk;
        Trace aclk_trace;
    };
    const Case cases[] = {
        {0x0000,
         80179200,
         {R(PLL_POWER_REG, 0x0000), R(UPLL_VAL_REG, 0x4F02)},
         41779200,
         {R(PLL_POWER_REG, 0x0000), R(APLL_VAL_REG, 0x3C06)}},
        {0x0080, 0, {R(PLL_POWER_REG, 0x0080)}, 41779200, {R(PLL_POWER_REG, 0x0080), R(APLL_VAL_REG, 0x3C06)}},
        {0x0100, 80179200, {R(PLL_POWER_REG, 0x0100), R(UPLL_VAL_REG, 0x4F02)}, 0, {R(PLL_POWER_REG, 0x0100)}},
        {0xFFFF, 0, {R(PLL_POWER_REG, 0xFFFF)}, 0, {R(PLL_POWER_REG, 0xFFFF)}},
    };
    for (const Case &c : cases) {
        win.set(PLL_POWER_REG, c.power);
        // Starting at 1 makes a returned 0 distinguishable from a variable that was never
        // assigned.
        uint32_t hz = 1;
        EXPECT_EQ(win.record([&] { hz = get_freq_UCLK(); }), c.uclk_trace);
        EXPECT_EQ(hz, c.uclk) << "power 0x" << std::hex << c.power;
        EXPECT_EQ(win.record([&] { hz = get_freq_ACLK(); }), c.aclk_trace);
        EXPECT_EQ(hz, c.aclk) << "power 0x" << std::hex << c.power;
    }
}

// The rows agree with 7372800 * MDIV / (PDIV << SCALE), divided by the low divider field plus 1.
// For 0x2015, MDIV is 0x20 + 8 = 40, PDIV is 5 + 2 = 7 and SCALE is 1, which gives 21065142;
// divider field 3 then gives 21065142 / 4 = 5266285. Both divisions round down.
TEST_F(ClockGen, CoreClockReadsValueThenDividerAndRecordsTheFields)
{
    struct Case {
        uint16_t word;
        uint16_t clk_div;
        uint32_t hz;
        int32_t mdiv, pdiv, scale;
    };
    const Case cases[] = {
        {0x4904, 0x0000, 199065600, 81, 3, 0}, {0x4904, 0xFFF9, 99532800, 81, 3, 0},
        {0x2015, 0x0003, 5266285, 40, 7, 1},   {0xFF00, 0x0000, 969523200, 263, 2, 0},
        {0x00FF, 0x0007, 14178, 8, 65, 3},
    };
    for (const Case &c : cases) {
        // The setting register holds another word, so a clock computed from it would come out
        // wrong.
        win.set(FPLL_SET_REG, 0x7A04);
        win.set(FPLL_VAL_REG, c.word);
        win.set(CLK_DIV_REG, c.clk_div);
        uint32_t hz = 0;
        EXPECT_EQ(win.record([&] { hz = get_freq_920_CLK(); }),
                  (Trace{R(FPLL_VAL_REG, c.word), R(CLK_DIV_REG, c.clk_div)}));
        EXPECT_EQ(hz, c.hz);
        EXPECT_EQ(MDIV, c.mdiv);
        EXPECT_EQ(PDIV, c.pdiv);
        EXPECT_EQ(SCALE, c.scale);
    }
}

// The three fields hold values no decode of 0x4904 gives, so a getter that recorded its decode
// would be caught here.
TEST_F(ClockGen, OtherFpllClocksUseTheirOwnDividerAndLeaveTheFieldsAlone)
{
    win.set(FPLL_VAL_REG, 0x4904);
    win.set(CLK_DIV_REG, 0x0098); // 920 /1, 940 /4, DCLK /3
    MDIV = 1;
    PDIV = 2;
    SCALE = 3;
    const Trace expected{R(FPLL_VAL_REG, 0x4904), R(CLK_DIV_REG, 0x0098)};
    uint32_t hz = 0;
    EXPECT_EQ(win.record([&] { hz = get_freq_940_CLK(); }), expected);
    EXPECT_EQ(hz, 199065600U / 4);
    EXPECT_EQ(win.record([&] { hz = get_freq_DCLK(); }), expected);
    EXPECT_EQ(hz, 199065600U / 3);
    EXPECT_EQ(MDIV, 1);
    EXPECT_EQ(PDIV, 2);
    EXPECT_EQ(SCALE, 3);
}

// The fields are three bits wide: 920 in bits 0 to 2, 940 in bits 3 to 5 and DCLK in bits 6 to 8.
// A value too wide is masked and does not spill over: 9 for the 940 becomes 1, written as 0x0008.
// Bits 9 to 15 keep what they held.
TEST_F(ClockGen, DividerSettersReplaceTheirFieldAlone)
{
    struct Case {
        void (*set)(uint16_t);
        uint16_t before;
        uint16_t div;
        uint16_t written;
    };
    const Case cases[] = {
        {set_920_Div, 0x01FF, 0, 0x01F8},  {set_940_Div, 0x01FF, 2, 0x01D7}, {set_DCLK_Div, 0x01FF, 0, 0x003F},
        {set_DCLK_Div, 0xFFFF, 0, 0xFE3F}, {set_940_Div, 0x0000, 9, 0x0008}, {set_920_Div, 0xFE00, 0xFFFF, 0xFE07},
        {set_DCLK_Div, 0x0000, 7, 0x01C0},
    };
    for (const Case &c : cases) {
        win.set(CLK_DIV_REG, c.before);
        EXPECT_EQ(win.record([&] { c.set(c.div); }), (Trace{R(CLK_DIV_REG, c.before), W(CLK_DIV_REG, c.written)}));
    }
}

TEST_F(ClockGen, DividerGettersReadTheRegisterOnce)
{
    win.set(CLK_DIV_REG, 0xFFD7);
    struct Case {
        uint16_t (*get)();
        uint16_t field;
    };
    for (const Case c : {Case{get_920_Div, 7}, {get_940_Div, 2}, {get_DCLK_Div, 7}}) {
        uint16_t value = 0;
        EXPECT_EQ(win.record([&] { value = c.get(); }), (Trace{R(CLK_DIV_REG, 0xFFD7)}));
        EXPECT_EQ(value, c.field);
    }
}

// The expected trace follows the calls in c_report_sequence one by one. ACLK is off under power
// 0x0100, so it adds a read but nothing to the sum, and the last six accesses belong to
// Disable_940.
TEST_F(ClockGen, CallsFromCMakeTheSameTraffic)
{
    win.set(FPLL_VAL_REG, 0x4904);
    win.set(PLL_POWER_REG, 0x0100);
    win.set(UPLL_VAL_REG, 0x4F02);
    win.set(INT_ENABLE_940_REG, 0x0F0F);
    win.set(CLK_ENABLE_REG, 0x0001);
    uint32_t sum = 0;
    EXPECT_EQ(win.record([&] { sum = c_report_sequence(); }),
              (Trace{W(DISP_CLK_REG, 0x6400), R(DISP_CLK_REG, 0x6400), W(FPLL_SET_REG, 0x4904), R(FPLL_VAL_REG, 0x4904),
                     R(CLK_DIV_REG, 0x0000), R(PLL_POWER_REG, 0x0100), R(UPLL_VAL_REG, 0x4F02),
                     R(PLL_POWER_REG, 0x0100), R(INT_ENABLE_940_REG, 0x0F0F), W(INT_ENABLE_940_REG, 0x0000),
                     W(INT_PENDING_940_REG, 0xFFFF), R(CTRL_940_REG, 0x0000), W(CTRL_940_REG, 0x0080),
                     R(CLK_ENABLE_REG, 0x0001), W(CLK_ENABLE_REG, 0x0000)}));
    EXPECT_EQ(sum, 0x6400U + 199065600U + 80179200U);
}

} // namespace
