/* A line-buffered stream is written out at each newline, before what the
 * program writes to its descriptor next, whatever the descriptor is. */
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("first, by printf\n");
    if (write(1, "second, by write\n", 17) != 17) {
        return 1;
    }
    printf("third, by printf, %s\n", "with a piece");
    if (write(1, "fourth, by write\n", 17) != 17) {
        return 1;
    }
    return 0;
}
