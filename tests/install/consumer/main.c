/*
 * Exits 0 only if setting 200 MHz reads back 0x4904.
 */
#include <cpuctrl.h>

int main(void)
{
    static uint16_t window[0x8000];
    MEM_REG = window;
    set_FCLK(200);
    return get_FCLK() == 0x4904 ? 0 : 1;
}
