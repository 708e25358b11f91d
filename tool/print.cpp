/*
 * Formats messages on the stack and passes them straight to write(), so nothing waits in a stdio
 * buffer.
 */
#include "print.hpp"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <unistd.h>

namespace cpuclock {

void print_line(int fd, const char *format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    // The analyzer of clang-tidy 14 loses track of va_start here.
    // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
    const int len = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (len <= 0) {
        return;
    }
    // vsnprintf() returns the full length even when it cut the text: a 200-character line goes out
    // as its first 159 characters.
    const size_t size = static_cast<size_t>(len) < sizeof line ? static_cast<size_t>(len) : sizeof line - 1;
    [[maybe_unused]] const ssize_t written = write(fd, line, size);
}

void print_text(int fd, const char *text) { [[maybe_unused]] const ssize_t written = write(fd, text, strlen(text)); }

void print_window_error(const char *program)
{
    // errno must still hold the reason from cpuctrl_init(), so call this before anything else that
    // may set it.
    print_line(STDERR_FILENO, "%s: cannot map the clock registers from /dev/mem: %s\n", program, strerror(errno));
}

} // namespace cpuclock
