// Formatted output of the tools: each line is formatted into a small buffer
// and handed to the descriptor in one write, so that it is out before the
// program's next step, whatever buffering the C library would do.
#pragma once

namespace cpuclock {

// The result of the write is not looked at: a failed or short write changes
// nothing about the run.
__attribute__((format(printf, 2, 3))) void print_line(int fd, const char *format, ...);

} // namespace cpuclock
