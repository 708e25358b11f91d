/* The allocator against a program's faults, and its kept chunks: blocks
 * freed are taken again before the heap grows, and, with an argument, a
 * block freed twice ("double-free") or written one byte past its end
 * ("overrun") ends the program with a message and SIGABRT, as glibc's
 * allocator ends it. */
#define _DEFAULT_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { KEPT = 200 };

int main(int argc, char **argv)
{
    if (argc == 1) {
        /* The largest small blocks, all freed, then one block bigger than
         * any of them but smaller than their sum. */
        void *blocks[KEPT];
        for (int i = 0; i < KEPT; i++) {
            blocks[i] = malloc(500);
        }
        for (int i = 0; i < KEPT; i++) {
            free(blocks[i]);
        }
        const uintptr_t before = (uintptr_t)sbrk(0);
        void *large = malloc(90000);
        printf("%d blocks of 500 bytes freed, then 90000 bytes: the heap grows by %ld bytes\n", KEPT,
               (long)((uintptr_t)sbrk(0) - before));
        free(large);
        return 0;
    }
    /* Through volatile, so that the compiler keeps the faults. */
    unsigned char *volatile p = malloc(24);
    unsigned char *volatile q = malloc(24);
    volatile size_t past_the_end = 25;
    printf("two blocks of 24 bytes\n");
    fflush(stdout);
    if (strcmp(argv[1], "double-free") == 0) {
        free(p);
        free(p);
    } else {
        volatile unsigned char *bytes = p;
        for (size_t i = 0; i < past_the_end; i++) {
            bytes[i] = 0x55;
        }
        free(p);
    }
    free(q);
    printf("went on\n");
    return 0;
}
