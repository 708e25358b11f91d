/* The library used from C through its public header, on a plain RAM
 * register window: the header compiles as C, links, and the library starts
 * with nothing mapped and the FPLL fields at 0. */
#include <stdio.h>
#include <stdlib.h>

#include "cpuctrl.h"

/* The window spans 0x10000 bytes as 16-bit cells. Being static it starts zeroed, so a register not
   yet set reads 0. */
static uint16_t window[0x10000 / 2];
static int failures;

/* Offsets are in bytes while the array holds 16-bit words, hence the division by 2. */
#define REG(off) window[(off) / 2]
/* A failed check is counted and the run goes on, so one run reports every failure; main turns the
   count into the exit status. */
#define CHECK(cond)                                                                                                    \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                   \
            ++failures;                                                                                                \
        }                                                                                                              \
    } while (0)

int main(void)
{
    CHECK(MEM_REG == NULL);
    CHECK(MDIV == 0 && PDIV == 0 && SCALE == 0);

    MEM_REG = window;
    REG(0x0912) = 0x4904; /* FPLL value */
    REG(0x091C) = 0x0001; /* 920 divider 1 */
    REG(0x0916) = 0x4F02; /* UPLL value */
    REG(0x0918) = 0x3C06; /* APLL value */

    /* && evaluates left to right, so MDIV is read after the call and shows that the 940 clock
       leaves the fields at 0. The 920 clock then records 0x49 + 8 = 81 and 1 + 2 = 3. */
    CHECK(get_freq_940_CLK() == 199065600u && MDIV == 0);
    CHECK(get_freq_920_CLK() == 99532800u);
    CHECK(MDIV == 81 && PDIV == 3 && SCALE == 0);
    CHECK(get_freq_UCLK() == 80179200u && get_freq_ACLK() == 41779200u);
    /* Bits 7 and 8 together switch off both the UPLL and the APLL. */
    REG(0x0900) = 0x0180;
    CHECK(get_freq_UCLK() == 0u && get_freq_ACLK() == 0u);

    set_FCLK(202);
    CHECK(get_FCLK() == 0x4A04 && REG(0x0910) == 0x4A04);
    set_add_ULCDCLK(-5);
    CHECK(get_LCDClk() == 0x8400);
    set_add_FLCDCLK(36);
    CHECK(REG(0x0924) == 0x7E00);

    REG(0x091C) = 0x01FF;
    set_940_Div(2);
    CHECK(REG(0x091C) == 0x01D7);
    CHECK(get_920_Div() == 7 && get_940_Div() == 2 && get_DCLK_Div() == 7);
    set_920_Div(0);
    set_DCLK_Div(0);
    CHECK(REG(0x091C) == 0x0010);
    /* Plain RAM does not copy the FPLL setting to its value register, so the clock still follows
       0x4904 and not the 0x4A04 set above. */
    CHECK(get_freq_DCLK() == 199065600u);

    printf("c_api: %s\n", failures == 0 ? "ok" : "FAILED");
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
