// The clock tool's logic, apart from process start-up, so that it can be
// driven in-process against any register window.
#pragma once

#include <stdint.h>

namespace cpuclock {

// Exit statuses.
inline constexpr int EXIT_DONE = 0;    // the report was printed
inline constexpr int EXIT_REFUSED = 1; // wrong argument count or a value out of range

// The CPU frequencies that the tool accepts, in MHz, bounds included.
inline constexpr int32_t CPU_MHZ_MIN = 33;
inline constexpr int32_t CPU_MHZ_MAX = 320;

// Reads a decimal argument: leading white space, one optional sign, then
// digits up to the first non-digit, wrapping modulo 2^32. Never fails: text
// without digits reads as 0.
int32_t read_number(const char *text);

// Checks the arguments, programs the display clock and optionally the CPU
// clock, and writes the report lines to out_fd. The register window must be
// mapped. Returns EXIT_DONE or EXIT_REFUSED; a refused run writes nothing,
// to out_fd or to any register.
int run(int argc, const char *const argv[], int out_fd);

} // namespace cpuclock
