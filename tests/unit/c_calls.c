/* Library calls made from C, for the tracer to watch: the header's C
 * linkage and types give the same register traffic as from C++. */
#include "cpuctrl.h"

uint32_t c_report_sequence(void);
uint32_t c_report_sequence(void)
{
    set_add_FLCDCLK(10);
    uint32_t sum = get_LCDClk();
    set_FCLK(200);
    sum += get_freq_920_CLK();
    sum += get_freq_UCLK();
    sum += get_freq_ACLK();
    Disable_940();
    return sum;
}
