/*
 * Turns the clock registers into a readable report without setting any of them. mode() sorts the
 * command line, and run() reads the values through the library and hands them to small printers,
 * one line each. The FPLL value line depends on state that get_freq_920_CLK() leaves behind, so
 * that call comes before the word is rebuilt. With an argument, a preview line follows, using
 * cpuclock's parser and limits and the 920 divider just read.
 */
#include "clockinfo.hpp"

#include <string.h>

#include "clock.hpp"
#include "cpuclock.hpp"
#include "cpuctrl.h"
#include "print.hpp"

using cpuclock::print_line;
using cpuclock::print_text;

namespace clockinfo {
namespace {

using namespace cpuctrl;

// pll_decode() returns M and P with 8 and 2 already added; the subtraction gets back the raw
// fields, so a decoded mdiv of 100 prints as M 92.
void print_pll_word(int fd, const char *what, uint16_t word)
{
    const PllFields f = pll_decode(word);
    print_line(fd, "%s word 0x%04X (M %u, P %u, S %u) = %u Hz\n", what, unsigned{word}, f.mdiv - 8U, f.pdiv - 2U,
               f.scale, pll_freq(word));
}

// The field holds the divisor less one: field 0 divides by 1, field 3 by 4.
void print_divided(int fd, const char *what, uint32_t hz, uint16_t field)
{
    print_line(fd, "%s %u Hz (FPLL / %u, divider field %u)\n", what, hz, field + 1U, unsigned{field});
}

void print_powered(int fd, const char *what, uint32_t hz, const char *pll)
{
    // A running PLL is never slower than 113,427 Hz: 0 means powered down.
    if (hz == 0) {
        print_line(fd, "%s off (%s powered down)\n", what, pll);
    } else {
        print_line(fd, "%s %u Hz\n", what, hz);
    }
}

void print_display_clock(int fd, uint16_t value)
{
    const unsigned timing = value >> DISP_CLK_TIMING_SHIFT;
    const unsigned source = value & DISP_CLK_SOURCE_MASK;
    if (source == DISP_CLK_SOURCE_FPLL || source == DISP_CLK_SOURCE_UPLL) {
        const bool fpll = source == DISP_CLK_SOURCE_FPLL;
        // The base is shifted like the register value, so the two compare directly. The difference
        // is taken on signed integers, as a timing below the base must print as a negative offset
        // instead of wrapping.
        const unsigned base = (fpll ? DISP_CLK_FPLL_BASE : DISP_CLK_UPLL_BASE) >> DISP_CLK_TIMING_SHIFT;
        print_line(fd, "Display clock:  register 0x%04X, source %s, timing value 0x%02X (timing offset %d)\n",
                   unsigned{value}, fpll ? "FPLL" : "UPLL", timing, static_cast<int>(timing) - static_cast<int>(base));
    } else {
        print_line(fd, "Display clock:  register 0x%04X, source unknown (bits 15..14 = %u), timing value 0x%02X\n",
                   unsigned{value}, source >> DISP_CLK_SOURCE_SHIFT, timing);
    }
}

// What cpuclock would do with the third argument `text`.
void print_preview(int fd, const char *text, uint16_t div920)
{
    // Text without digits reads as 0 and so ends in the refusal below.
    const int32_t mhz = cpuclock::read_number(text);
    if (mhz > cpuclock::CPU_MHZ_MAX || mhz < cpuclock::CPU_MHZ_MIN) {
        print_line(fd, "cpuclock would refuse %d MHz: the CPU frequency must be %d to %d MHz\n", mhz,
                   cpuclock::CPU_MHZ_MIN, cpuclock::CPU_MHZ_MAX);
        return;
    }
    const uint16_t word = fclk_word(static_cast<uint32_t>(mhz));
    const uint32_t hz = pll_freq(word);
    print_line(fd, "cpuclock for %d MHz would set FPLL word 0x%04X = %u Hz (920 core clock %u Hz)\n", mhz,
               unsigned{word}, hz, hz / (div920 + 1U));
}

} // namespace

Mode mode(int argc, const char *const argv[])
{
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        return Mode::HELP;
    }
    // A single dash passes: -5 counts as a frequency and is refused later by the preview, while
    // --5 is a usage error.
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] == '-')) {
        return Mode::USAGE_ERROR;
    }
    return Mode::REPORT;
}

void print_help(int fd)
{
    // Far longer than the 160-byte buffer of print_line(), so it goes out through print_text().
    print_text(fd, "usage: clockinfo [MHZ]\n"
                   "Prints the clocks of the system-on-chip, changing nothing:\n"
                   "  the FPLL setting and value words with their M, P and S fields and frequency,\n"
                   "  the 920 and 940 core clocks and DCLK with their divider fields,\n"
                   "  UCLK and ACLK (or that their PLL is off),\n"
                   "  the display clock register with its source (FPLL or UPLL) and timing value,\n"
                   "  and whether the 940's clock runs.\n"
                   "With MHZ, it also shows the FPLL word and frequency that 'cpuclock SOURCE OFFSET MHZ'\n"
                   "would program (the CPU clock moves in steps of 2.4576 MHz), or that cpuclock would\n"
                   "refuse it (it accepts 33 to 320).\n"
                   "Exit status: 0 done, 1 wrong usage, 2 the clock registers could not be mapped.\n"
                   "clockinfo is part of cpuctrl " CPUCTRL_VERSION ".\n");
}

int run(int argc, const char *const argv[], int out_fd)
{
    const uint16_t setting = get_FCLK();
    // Besides its result, this call leaves MDIV, PDIV and SCALE for the next statement, which
    // packs them into a word again: MDIV 100 and PDIV 5 give the fields 92 and 3.
    const uint32_t core920 = get_freq_920_CLK();
    // get_freq_920_CLK() has just decoded the FPLL value word into these.
    const auto value =
        static_cast<uint16_t>(((static_cast<uint32_t>(MDIV) - 8U) << PLL_M_SHIFT) |
                              ((static_cast<uint32_t>(PDIV) - 2U) << PLL_P_SHIFT) | static_cast<uint32_t>(SCALE));
    const uint16_t div920 = get_920_Div();
    print_pll_word(out_fd, "FPLL setting:  ", setting);
    print_pll_word(out_fd, "FPLL value:    ", value);
    print_divided(out_fd, "920 core clock:", core920, div920);
    print_divided(out_fd, "940 core clock:", get_freq_940_CLK(), get_940_Div());
    print_divided(out_fd, "DCLK:          ", get_freq_DCLK(), get_DCLK_Div());
    print_powered(out_fd, "UCLK:          ", get_freq_UCLK(), "UPLL");
    print_powered(out_fd, "ACLK:          ", get_freq_ACLK(), "APLL");
    print_display_clock(out_fd, get_LCDClk());
    // Read once, so that the on/off state and the printed word come from the same reading.
    const uint16_t enables = get_state940();
    print_line(out_fd, "940 clock:      %s (clock enable register 0x%04X)\n",
               (enables & CLK_ENABLE_940) != 0 ? "on" : "off", unsigned{enables});
    // A refused frequency still ends in EXIT_DONE, because the report itself was printed.
    if (argc == 2) {
        print_preview(out_fd, argv[1], div920);
    }
    return EXIT_DONE;
}

} // namespace clockinfo
