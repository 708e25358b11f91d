// clockinfo: prints the clocks of the system-on-chip, changing nothing.
// Usage: clockinfo [MHZ] | clockinfo --help
#include <signal.h>
#include <unistd.h>

#include "clockinfo.hpp"
#include "cpuctrl.h"
#include "print.hpp"

int main(int argc, char *argv[])
{
    // A reader that has gone gets a shorter report, not a killed process.
    (void)signal(SIGPIPE, SIG_IGN);
    switch (clockinfo::mode(argc, argv)) {
    case clockinfo::Mode::HELP: clockinfo::print_help(STDOUT_FILENO); return clockinfo::EXIT_DONE;
    case clockinfo::Mode::USAGE_ERROR: clockinfo::print_help(STDERR_FILENO); return clockinfo::EXIT_USAGE;
    case clockinfo::Mode::REPORT: break;
    }
    cpuctrl_init();
    if (MEM_REG == nullptr) {
        cpuclock::print_window_error("clockinfo");
        return cpuclock::EXIT_NO_WINDOW;
    }
    return clockinfo::run(argc, argv, STDOUT_FILENO);
}
