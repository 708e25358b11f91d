/* One access to the clock block's PLL_POWER_REG through /dev/mem, of the
 * width and direction that the argument names: read8, write8, read16,
 * write16, read32 or write32. Prints "done" after it, and exits 0; the
 * board refuses every access but a 16-bit one, and the program then dies
 * with SIGBUS before it prints. */
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const int fd = open("/dev/mem", O_RDWR | O_SYNC);
    if (argc != 2 || fd < 0) {
        return 2;
    }
    volatile uint8_t *window = mmap(0, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xC0000000);
    if (window == MAP_FAILED) {
        return 2;
    }
    volatile uint8_t *reg = window + 0x0900;
    const char *what = argv[1];
    if (strcmp(what, "read8") == 0) {
        (void)*reg;
    } else if (strcmp(what, "write8") == 0) {
        *reg = 0;
    } else if (strcmp(what, "read16") == 0) {
        (void)*(volatile uint16_t *)reg;
    } else if (strcmp(what, "write16") == 0) {
        *(volatile uint16_t *)reg = 0;
    } else if (strcmp(what, "read32") == 0) {
        (void)*(volatile uint32_t *)reg;
    } else if (strcmp(what, "write32") == 0) {
        *(volatile uint32_t *)reg = 0;
    } else {
        return 2;
    }
    write(1, "done\n", 5);
    return 0;
}
