/* Probes of the board's clock block through /dev/mem, one per argument:
 *   read8 write8 read16 write16 read32 write32
 *       one access to PLL_POWER_REG of that width and direction, then
 *       "done"; the board refuses every access but a 16-bit one, and the
 *       program then dies with SIGBUS before it prints
 *   registers
 *       prints "OFFSET=VALUE" for each register of the map, then writes
 *       other values into the settings, the display clock and the masks (a
 *       second boot must find the power-on values again)
 *   settle
 *       sets the FPLL and the UPLL to other words and reads each value
 *       register SETTLE_READS + 1 times, then the status register, printing
 *       every value read: the board's PLLs settle on a count of reads
 * Exits 0, or 2 on a wrong argument or a window it cannot map. */
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

/* The register map, from the library's lib/regs.hpp (made by regs_h.sh). */
#include "cpuctrl_regs.h"

enum { SETTLE_READS = 4 };
static const uint16_t map[] = {PLL_POWER_REG,       PLL_STATUS_REG,      CLK_ENABLE_REG,     FPLL_SET_REG,
                               FPLL_VAL_REG,        UPLL_SET_REG,        UPLL_VAL_REG,       APLL_VAL_REG,
                               CLK_DIV_REG,         DISP_CLK_REG,        INT_ENABLE_920_REG, INT_ENABLE_940_REG,
                               INT_PENDING_920_REG, INT_PENDING_940_REG, CTRL_940_REG};

static volatile uint16_t *reg(volatile uint8_t *window, uint16_t offset)
{
    return (volatile uint16_t *)(window + offset);
}

/* "0xWORD" and the separator, without the C library's printf. */
static void put_hex(uint16_t value, char after)
{
    char text[7] = {'0', 'x', 0, 0, 0, 0, after};
    for (int i = 0; i < 4; i++) {
        text[2 + i] = "0123456789abcdef"[(value >> (12 - 4 * i)) & 0xF];
    }
    write(1, text, sizeof text);
}

static void reads(volatile uint8_t *window, uint16_t offset, int count)
{
    for (int i = 0; i < count; i++) {
        put_hex(*reg(window, offset), i + 1 < count ? ' ' : '\n');
    }
}

int main(int argc, char **argv)
{
    const int fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (argc != 2 || fd < 0) {
        return 2;
    }
    volatile uint8_t *window = mmap(0, WINDOW_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, WINDOW_PHYS_BASE);
    if (window == MAP_FAILED) {
        return 2;
    }
    volatile uint8_t *power = window + PLL_POWER_REG;
    const char *what = argv[1];
    if (strcmp(what, "read8") == 0) {
        (void)*power;
    } else if (strcmp(what, "write8") == 0) {
        *power = 0;
    } else if (strcmp(what, "read16") == 0) {
        (void)*(volatile uint16_t *)power;
    } else if (strcmp(what, "write16") == 0) {
        *(volatile uint16_t *)power = 0;
    } else if (strcmp(what, "read32") == 0) {
        (void)*(volatile uint32_t *)power;
    } else if (strcmp(what, "write32") == 0) {
        *(volatile uint32_t *)power = 0;
    } else if (strcmp(what, "registers") == 0) {
        for (unsigned i = 0; i < sizeof map / sizeof map[0]; i++) {
            put_hex(map[i], '=');
            put_hex(*reg(window, map[i]), '\n');
        }
        *reg(window, FPLL_SET_REG) = 0x5D04;
        *reg(window, UPLL_SET_REG) = 0x3C06;
        *reg(window, DISP_CLK_REG) = 0x6400;
        *reg(window, INT_ENABLE_920_REG) = 0x00FF;
        return 0;
    } else if (strcmp(what, "settle") == 0) {
        *reg(window, FPLL_SET_REG) = 0x5D04;
        reads(window, FPLL_VAL_REG, SETTLE_READS + 1);
        *reg(window, UPLL_SET_REG) = 0x3C06;
        reads(window, UPLL_VAL_REG, SETTLE_READS + 1);
        reads(window, PLL_STATUS_REG, 1);
        return 0;
    } else {
        return 2;
    }
    write(1, "done\n", 5);
    return 0;
}
