// cpuclock: sets the LCD clock timing and optionally the CPU clock, then
// reports the clocks. Usage: cpuclock SOURCE OFFSET [MHZ]
#include <errno.h>
#include <string.h>

#include <unistd.h>

#include "cpuclock.hpp"
#include "cpuctrl.h"
#include "print.hpp"

int main(int argc, char *argv[])
{
    cpuctrl_init();
    if (MEM_REG == nullptr) {
        cpuclock::print_line(STDERR_FILENO, "cpuclock: cannot map the clock registers from /dev/mem: %s\n",
                             strerror(errno));
        return cpuclock::EXIT_NO_WINDOW;
    }
    return cpuclock::run(argc, argv, STDOUT_FILENO);
}
