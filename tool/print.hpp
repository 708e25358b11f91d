// Formatted output of the tools: each line is formatted into a small buffer
// and handed to the descriptor in one write, so that it is out before the
// program's next step, whatever buffering the C library would do.
#pragma once

namespace cpuclock {

// The result of the write is not looked at: a failed or short write changes
// nothing about the run.
__attribute__((format(printf, 2, 3))) void print_line(int fd, const char *format, ...);

// A fixed text of any length, in one write.
void print_text(int fd, const char *text);

// The one message of a failed cpuctrl_init(), with errno's reason, on
// stderr: "PROGRAM: cannot map the clock registers from /dev/mem: REASON".
void print_window_error(const char *program);

// Exit status of a program whose register window could not be mapped.
inline constexpr int EXIT_NO_WINDOW = 2;

} // namespace cpuclock
