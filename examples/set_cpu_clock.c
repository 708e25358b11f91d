#include <stdio.h>

#include "cpuctrl.h"

int main(void)
{
    cpuctrl_init();
    if (MEM_REG == NULL) { /* errno tells why */
        perror("cpuctrl_init");
        return 2;
    }
    set_FCLK(200);  /* CPU clock to 199,065,600 Hz */
    set_940_Div(1); /* 940 at half the FPLL */

    /* get_freq_920_CLK() also sets MDIV, PDIV and SCALE: call it first. */
    const uint32_t hz = get_freq_920_CLK();
    printf("920 at %u Hz (M%d P%d S%d)\n", hz, MDIV - 8, PDIV - 2, SCALE);
    return 0;
}
