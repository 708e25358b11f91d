// C++ on the handheld: the C library's headers, no C++ library.
#include <stdio.h>

#include <cpuctrl.h>

int main()
{
    cpuctrl_init();
    if (MEM_REG == nullptr) {
        perror("cpuctrl_init");
        return 2;
    }
    set_FCLK(254);
    const uint32_t hz = get_freq_920_CLK();
    printf("FPLL word 0x%04X, 920 at %u Hz\n", get_FCLK(), hz);
    return 0;
}
