/* The allocator against a program's faults, and its kept chunks: blocks
 * freed, small or large, are taken again before the heap grows, and, with
 * an argument, a block freed twice ("double-free") or written one byte
 * past its end ("overrun") ends the program with a message and SIGABRT,
 * as glibc's allocator ends it; a second argument is the block's size
 * (24 by default; one of 6008 is a large block, kept otherwise). */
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
        /* Two large blocks freed (the second kept), then one that only
         * their sum holds. */
        void *first = malloc(60000), *second = malloc(60000);
        free(first);
        free(second);
        const uintptr_t then = (uintptr_t)sbrk(0);
        large = malloc(100000);
        printf("2 blocks of 60000 bytes freed, then 100000 bytes: the heap grows by %ld bytes\n",
               (long)((uintptr_t)sbrk(0) - then));
        free(large);
        return 0;
    }
    /* Through volatile, so that the compiler keeps the faults. */
    const size_t size = argc > 2 ? strtoul(argv[2], NULL, 10) : 24;
    unsigned char *volatile p = malloc(size);
    unsigned char *volatile q = malloc(size);
    volatile size_t past_the_end = size + 1;
    printf("two blocks of %zu bytes\n", size);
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
