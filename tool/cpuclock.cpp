/*
 * Sets the display clock and, if asked, the CPU clock, then prints what the library reads back.
 * run() parses its arguments with read_number() and finishes the range checks before the first
 * output or register write. From there each setting is announced before it is made, and the
 * closing report reads the clocks anew.
 */
#include "cpuclock.hpp"

#include "cpuctrl.h"
#include "print.hpp"

namespace cpuclock {
namespace {

// Accepted values, bounds included.
inline constexpr int32_t FPLL_OFFSET_MIN = -20;
inline constexpr int32_t FPLL_OFFSET_MAX = 36;
inline constexpr int32_t UPLL_OFFSET_MIN = -5;
inline constexpr int32_t UPLL_OFFSET_MAX = 10;
// Any other number selects the UPLL; text without digits reads as 0 and thus selects the FPLL.
inline constexpr int32_t SOURCE_FPLL = 0;

constexpr bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int32_t read_number(const char *text)
{
    while (is_space(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Unsigned, because overflow of a signed integer is undefined. For -12 the loop gives 12, the
    // negation 4294967284, and the cast -12.
    uint32_t value = 0;
    for (; is_digit(*text); ++text) {
        value = value * 10U + static_cast<uint32_t>(*text - '0');
    }
    if (negative) {
        value = 0U - value;
    }
    return static_cast<int32_t>(value);
}

int run(int argc, const char *const argv[], int out_fd)
{
    if (argc != 3 && argc != 4) {
        return EXIT_REFUSED;
    }
    const bool set_cpu = argc == 4;
    int32_t cpu_mhz = 0;
    if (set_cpu) {
        cpu_mhz = read_number(argv[3]);
        if (cpu_mhz > CPU_MHZ_MAX || cpu_mhz < CPU_MHZ_MIN) {
            return EXIT_REFUSED;
        }
    }
    const bool from_fpll = read_number(argv[1]) == SOURCE_FPLL;
    const int32_t offset = read_number(argv[2]);
    // An offset may pass for one source and not the other: 20 is accepted for the FPLL and refused
    // for the UPLL.
    const int32_t offset_max = from_fpll ? FPLL_OFFSET_MAX : UPLL_OFFSET_MAX;
    const int32_t offset_min = from_fpll ? FPLL_OFFSET_MIN : UPLL_OFFSET_MIN;
    if (offset > offset_max || offset < offset_min) {
        return EXIT_REFUSED;
    }

    print_line(out_fd, "set Timing-Prescaler = %i\r\n", offset);
    if (from_fpll) {
        print_text(out_fd, "...set to FPLL-Clockgen...\r\n");
        set_add_FLCDCLK(offset);
    } else {
        print_text(out_fd, "...set to UPLL-Clockgen...\r\n");
        set_add_ULCDCLK(offset);
    }
    print_line(out_fd, "set LCD-Timing = 0x%04X\r\n", unsigned{get_LCDClk()});

    if (set_cpu) {
        const auto mhz = static_cast<uint32_t>(cpu_mhz);
        print_line(out_fd, "set CPU-Frequency = %uMHz\r\n", unsigned{mhz});
        set_FCLK(mhz);
    }

    // Kept in a statement of its own: the call fills MDIV, PDIV and SCALE, and the order in which
    // function arguments are evaluated is not fixed.
    const uint32_t core_hz = get_freq_920_CLK();
    print_line(out_fd, "Sys.-Freq. = %uHz M%u P%u S%u\r\n", unsigned{core_hz}, static_cast<unsigned>(MDIV - 8),
               static_cast<unsigned>(PDIV - 2), static_cast<unsigned>(SCALE));
    print_line(out_fd, "UCLK-Freq. = %uHz\r\n", unsigned{get_freq_UCLK()});
    print_line(out_fd, "ACLK-Freq. = %uHz\r\n", unsigned{get_freq_ACLK()});
    return EXIT_DONE;
}

} // namespace cpuclock
