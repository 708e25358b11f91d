/*
 * Reads five clock rates once each into a list and prints them fastest first, one per line. The
 * registers must be mapped before the first read, so a failed mapping ends it with status 2.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cpuctrl.h"

struct Clock {
    std::string name;
    std::uint32_t hz;
};

int main()
{
    cpuctrl_init();
    if (MEM_REG == nullptr) {
        std::perror("cpuctrl_init");
        return 2;
    }
    std::vector<Clock> clocks{{"920", get_freq_920_CLK()},
                              {"940", get_freq_940_CLK()},
                              {"UCLK", get_freq_UCLK()},
                              {"ACLK", get_freq_ACLK()},
                              {"DCLK", get_freq_DCLK()}};
    // Stable, so clocks with equal rates keep the order listed above.
    std::stable_sort(clocks.begin(), clocks.end(), [](const Clock &a, const Clock &b) { return a.hz > b.hz; });
    for (const Clock &clock : clocks) {
        std::printf("%-4s %9u Hz\n", clock.name.c_str(), clock.hz);
    }
    return 0;
}
