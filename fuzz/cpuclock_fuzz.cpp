// The tool's whole decision on a command line of 0 to 5 arguments, in
// process, against a RAM register window with any contents: a refused
// command line prints nothing and changes no register; an accepted one
// prints exactly the report lines and writes only the display clock
// register and, with a CPU frequency, the FPLL setting.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "cpuclock.hpp"
#include "model.hpp"
#include "window.hpp"

using namespace cpuctrl;

namespace {

// Reads from offset 0 whatever the file position, then empties and rewinds the file so that the
// next input's output starts at 0 again. At most 4096 bytes come back; a failed read gives an
// empty string.
std::string take_output(int fd)
{
    std::string text(4096, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    [[maybe_unused]] const int done = ftruncate(fd, 0);
    lseek(fd, 0, SEEK_SET);
    return text;
}

std::string format(const char *fmt, auto... values)
{
    char line[128];
    std::snprintf(line, sizeof line, fmt, values...);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Made once and shared by all inputs in the process, hence the emptying in take_output().
    static const int out = memfd_create("cpuclock-fuzz", MFD_CLOEXEC);
    FuzzedDataProvider input(data, size);
    fuzzwin::Regs &window = fuzzwin::fill(input);
    const fuzzwin::Regs &before = fuzzwin::copy(window, 0);

    std::vector<std::string> args{"cpuclock"};
    const int count = input.ConsumeIntegralInRange(0, 5);
    for (int i = 0; i < count; ++i) {
        const std::string arg = input.ConsumeRandomLengthString(24);
        // An argv string ends at its first NUL, so the model must be given the same shortened text
        // as the tool.
        args.push_back(arg.substr(0, arg.find('\0')));
    }
    // These pointers lead into the strings of args, which must not change until run() has
    // returned.
    std::vector<const char *> argv;
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    argv.push_back(nullptr);

    const int status = cpuclock::run(static_cast<int>(args.size()), argv.data(), out);
    const std::string printed = take_output(out);

    // The model's decision.
    const bool three = args.size() == 4;
    // The size includes the program name: 3 means two arguments, 4 adds the CPU frequency.
    bool accept = args.size() == 3 || three;
    int32_t mhz = 0;
    int32_t offset = 0;
    bool fpll = false;
    if (accept) {
        mhz = three ? model::read_number(args[3]) : 0;
        // Text without leading digits also reads as 0, so "abc" or an empty argument selects the
        // FPLL.
        fpll = model::read_number(args[1]) == 0;
        offset = model::read_number(args[2]);
        // The offset's range depends on the clock source: "0 36" is accepted, "1 36" refused.
        accept = (!three || (mhz >= 33 && mhz <= 320)) &&
                 (fpll ? offset >= -20 && offset <= 36 : offset >= -5 && offset <= 10);
    }
    if (!accept) {
        model::expect(status == 1, "a refused command line ends with status 1");
        model::expect(printed.empty(), "a refused command line prints nothing");
        model::expect(fuzzwin::same(window, before), "a refused command line changes no register");
        return 0;
    }
    model::expect(status == 0, "an accepted command line ends with status 0");

    fuzzwin::Regs &expected = fuzzwin::copy(before, 1);
    // The offset moves the high byte: FPLL with -20 gives 0x4600, UPLL with 10 gives 0x9300.
    const uint16_t disp = model::lcd_word(fpll ? 0x5A00 : 0x8900, offset);
    expected[DISP_CLK_REG / 2] = disp;
    if (three) {
        // For 200 MHz: 600,000,000 / 7,372,800 is 81 rounded down, less 8 is 0x49, so the word is
        // 0x4904.
        expected[FPLL_SET_REG / 2] = model::fclk_word(static_cast<uint32_t>(mhz));
    }
    model::expect(fuzzwin::same(window, expected), "only the display clock and the FPLL setting are written");

    // RAM does not follow the setting: line 5 shows the value register.
    const uint16_t fpll_val = fuzzwin::reg(before, FPLL_VAL_REG);
    const uint16_t power = fuzzwin::reg(before, PLL_POWER_REG);
    std::string report = format("set Timing-Prescaler = %d\r\n", offset);
    report += fpll ? "...set to FPLL-Clockgen...\r\n" : "...set to UPLL-Clockgen...\r\n";
    report += format("set LCD-Timing = 0x%04X\r\n", unsigned{disp});
    if (three) {
        report += format("set CPU-Frequency = %uMHz\r\n", static_cast<unsigned>(mhz));
    }
    // A value register of 0x4904 is 81 * 7,372,800 / 3 = 199,065,600 Hz, printed as M73 P1 S0; the
    // low three bits of CLK_DIV_REG, plus one, then divide the frequency but not M, P or S.
    report +=
        format("Sys.-Freq. = %uHz M%u P%u S%u\r\n", model::divided_hz(fpll_val, fuzzwin::reg(before, CLK_DIV_REG), 0),
               static_cast<unsigned>(model::m_plus_8(fpll_val) - 8),
               static_cast<unsigned>(model::p_plus_2(fpll_val) - 2), static_cast<unsigned>(model::s_field(fpll_val)));
    // A set power bit makes the expected frequency 0, whatever the PLL's value register holds.
    report +=
        format("UCLK-Freq. = %uHz\r\n", (power & 0x0080) != 0 ? 0U : model::pll_hz(fuzzwin::reg(before, UPLL_VAL_REG)));
    report +=
        format("ACLK-Freq. = %uHz\r\n", (power & 0x0100) != 0 ? 0U : model::pll_hz(fuzzwin::reg(before, APLL_VAL_REG)));
    model::expect(printed == report, "the report lines");
    return 0;
}
