// cpuclock: sets the LCD clock timing and optionally the CPU clock, then
// reports the clocks. Usage: cpuclock SOURCE OFFSET [MHZ]
#include <signal.h>
#include <unistd.h>

#include "cpuclock.hpp"
#include "cpuctrl.h"
#include "print.hpp"

int main(int argc, char *argv[])
{
    cpuctrl_init();
    // A reader that has gone must not stop the run between two register
    // writes: a failed write of a report line changes nothing.
    (void)signal(SIGPIPE, SIG_IGN);
    if (MEM_REG == nullptr) {
        cpuclock::print_window_error("cpuclock");
        return cpuclock::EXIT_NO_WINDOW;
    }
    return cpuclock::run(argc, argv, STDOUT_FILENO);
}
