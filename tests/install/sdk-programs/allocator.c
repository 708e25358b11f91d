/* The allocator: blocks of every small size and some large ones, each
 * filled and checked after the frees between them; realloc keeps content
 * as it grows and shrinks; calloc's blocks are zero after others were
 * freed dirty; a 1 MiB block; and aligned_alloc. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { COUNT = 600 };
static unsigned char *blocks[COUNT];
static size_t sizes[COUNT];

static int holds(const unsigned char *p, size_t n, unsigned char v)
{
    for (size_t i = 0; i < n; i++) {
        if (p[i] != v) {
            return 0;
        }
    }
    return 1;
}

int main(void)
{
    int wrong = 0;
    for (int i = 0; i < COUNT; i++) {
        /* Indexes 0 to 519 are their own sizes; from 520 on come multiples of 4093, up to 80 *
           4093 = 327440 bytes at index 599. */
        sizes[i] = i < 520 ? (size_t)i : (size_t)(i - 519) * 4093;
        blocks[i] = malloc(sizes[i]);
        /* A null result counts as wrong even for size 0. */
        if (!blocks[i] || (uintptr_t)blocks[i] % 8) {
            wrong++;
            continue;
        }
        memset(blocks[i], i & 0xff, sizes[i]);
    }
    /* The NULL makes the check below skip the block and the last loop's free() do nothing. */
    for (int i = 0; i < COUNT; i += 3) {
        free(blocks[i]);
        blocks[i] = NULL;
    }
    for (int i = 0; i < COUNT; i++) {
        /* Each block holds its index's low byte, 0x2D for block 301, so an overlap with a
           neighbour shows. */
        wrong += blocks[i] && !holds(blocks[i], sizes[i], i & 0xff);
    }
    printf("%d blocks of 0 to 519 bytes and up to 330 KB, a third freed: %d wrong\n", COUNT, wrong);

    wrong = 0;
    for (int round = 0; round < 50; round++) {
        unsigned char *dirty = malloc(64 + round);
        memset(dirty, 0xA5, 64 + round);
        free(dirty);
        /* The same size as the block just freed, to invite the allocator to hand the dirty memory
           back. */
        unsigned char *zero = calloc(64 + round, 1);
        wrong += !zero || !holds(zero, 64 + round, 0);
        free(zero);
    }
    printf("calloc after dirty frees: %d wrong\n", wrong);

    unsigned char *grown = malloc(10);
    memcpy(grown, "0123456789", 10);
    int kept = 1;
    for (size_t n = 16; n <= 65536; n *= 2) {
        grown = realloc(grown, n);
        kept &= grown && memcmp(grown, "0123456789", 10) == 0;
        /* Only the ten digits are checked; filling the rest touches the whole new size, so a block
           shorter than promised could do damage that shows. */
        memset(grown + 10, 'x', n - 10);
    }
    grown = realloc(grown, 5);
    kept &= memcmp(grown, "01234", 5) == 0;
    free(grown);
    printf("realloc keeps the content growing to 64 KiB and shrinking: %d\n", kept);

    unsigned char *big = malloc(1 << 20);
    if (big) {
        memset(big, 0x3C, 1 << 20);
    }
    printf("1 MiB block: %s\n", big && holds(big, 1 << 20, 0x3C) ? "written and read" : "failed");
    free(big);
    /* 1000 is not a multiple of 256, so this also asks that such a size be accepted. */
    void *aligned = aligned_alloc(256, 1000);
    printf("aligned_alloc(256): %s\n", aligned && (uintptr_t)aligned % 256 == 0 ? "aligned" : "not aligned");
    free(aligned);
    for (int i = 0; i < COUNT; i++) {
        free(blocks[i]);
    }
    return 0;
}
