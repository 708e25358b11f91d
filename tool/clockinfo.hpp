// clockinfo: prints every clock that the library can read back, and
// changes nothing. Given a CPU frequency, it also previews what cpuclock
// would program for it.
#pragma once

namespace clockinfo {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_USAGE = 1;

enum class Mode { HELP, REPORT, USAGE_ERROR };

// What the command line asks for: --help (or -h), a report with at most
// one CPU frequency, or something else.
Mode mode(int argc, const char *const argv[]);

void print_help(int fd);

// The report, read through the library's read-back functions alone, and
// the preview for argv[1] if given. The register window must be mapped.
int run(int argc, const char *const argv[], int out_fd);

} // namespace clockinfo
