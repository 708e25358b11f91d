/* cpuctrl_init() called twice, as a program that does not know whether a
 * library it uses has already called it. Prints what the second call did
 * to MEM_REG. */
#include <stdio.h>

#include "cpuctrl.h"

int main(void)
{
    cpuctrl_init();
    volatile uint16_t *const first = MEM_REG;
    cpuctrl_init();
    if (first == NULL) {
        puts(MEM_REG == NULL ? "null after both calls" : "mapped by the second call");
        return 1;
    }
    puts(MEM_REG == first ? "kept" : "moved");
    return 0;
}
