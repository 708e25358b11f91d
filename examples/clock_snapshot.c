/*
 * clock_snapshot: how a game changes the clocks for a while and puts them
 * back. It captures the clock and interrupt registers, masks the 940's
 * interrupts, raises the CPU clock and halves the 940's, prints the clocks,
 * restores the snapshot and prints them again.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "cpuctrl.h"

static void print_clocks(const char *when)
{
    const uint32_t core920 = get_freq_920_CLK();
    printf("%s:\n", when);
    printf("  FPLL setting word 0x%04X\n", (unsigned)get_FCLK());
    printf("  920 core %u Hz (FPLL M%d P%d S%d, divider %u)\n", (unsigned)core920, (int)(MDIV - 8), (int)(PDIV - 2),
           (int)SCALE, (unsigned)get_920_Div());
    printf("  940 core %u Hz (divider %u), clock %s\n", (unsigned)get_freq_940_CLK(), (unsigned)get_940_Div(),
           (get_state940() & 1U) ? "on" : "off");
    printf("  DCLK %u Hz, UCLK %u Hz, ACLK %u Hz\n", (unsigned)get_freq_DCLK(), (unsigned)get_freq_UCLK(),
           (unsigned)get_freq_ACLK());
}

int main(void)
{
    cpuctrl_init();
    if (MEM_REG == NULL) {
        (void)fprintf(stderr, "clock_snapshot: cannot map the clock registers from /dev/mem: %s\n", strerror(errno));
        return 2;
    }

    save_system_regs();
    const uint16_t mask940 = Disable_Int_940();
    set_FCLK(250);
    set_940_Div(1);
    printf("940 interrupt mask was 0x%04X\n", (unsigned)mask940);
    /* The FPLL takes its new setting in its own time: the value shown is the
     * one it reports at once. */
    print_clocks("changed");

    if (!load_system_regs()) {
        (void)fprintf(stderr, "clock_snapshot: the UPLL did not settle after the restore\n");
        return 1;
    }
    print_clocks("restored");
    return 0;
}
