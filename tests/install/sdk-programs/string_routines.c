/* memset, memcpy, memmove and strlen against a byte-by-byte reference: every
 * size from 0 to 64, every alignment of destination and source within a
 * word pair, memmove's overlaps both ways, and guard bytes around each
 * destination that must stay as they were. */
#include <stdio.h>
#include <string.h>

enum { GUARD = 16, ROOM = 64 + 2 * 8 + 2 * GUARD };
/* The guards and every byte not written hold a pattern of their own. */
static unsigned char buffer[2 * ROOM], reference[2 * ROOM], source[ROOM];

static int same(void) { return memcmp(buffer, reference, sizeof buffer) == 0; }
static void fresh(void)
{
    for (unsigned i = 0; i < sizeof buffer; i++) {
        buffer[i] = (unsigned char)(0xEE ^ i);
        reference[i] = buffer[i];
    }
}

int main(void)
{
    int cases[4] = {0}, bad[4] = {0};
    for (unsigned i = 0; i < sizeof source; i++) {
        source[i] = (unsigned char)(i * 7 + 3);
    }
    for (int dst = 0; dst < 8; dst++) {
        for (int src = 0; src < 8; src++) {
            for (int n = 0; n <= 64; n++) {
                unsigned char *d = buffer + GUARD + dst;
                fresh();
                for (int i = 0; i < n; i++) {
                    reference[GUARD + dst + i] = source[src + i];
                }
                memcpy(d, source + src, (size_t)n);
                cases[0]++;
                bad[0] += !same();

                fresh();
                for (int i = 0; i < n; i++) {
                    reference[GUARD + dst + i] = (unsigned char)(0x5A + src);
                }
                memset(d, 0x15A + src, (size_t)n);
                cases[1]++;
                bad[1] += !same();

                /* Overlapping: the source src - 4 bytes from the destination,
                 * below it (a backward copy) and above it. */
                for (int way = -1; way <= 1; way += 2) {
                    const int from = GUARD + 8 + dst + way * (src - 4);
                    fresh();
                    unsigned char copy[64];
                    for (int i = 0; i < n; i++) {
                        copy[i] = reference[from + i];
                    }
                    for (int i = 0; i < n; i++) {
                        reference[GUARD + 8 + dst + i] = copy[i];
                    }
                    memmove(buffer + GUARD + 8 + dst, buffer + from, (size_t)n);
                    cases[2]++;
                    bad[2] += !same();
                }

                fresh();
                memcpy(buffer + GUARD + src, source, (size_t)n);
                for (int i = 0; i < n; i++) {
                    buffer[GUARD + src + i] |= 1; /* no zero inside */
                }
                buffer[GUARD + src + n] = 0;
                cases[3]++;
                bad[3] += strlen((const char *)buffer + GUARD + src) != (size_t)n;
            }
        }
    }
    const char *names[] = {"memcpy", "memset", "memmove", "strlen"};
    for (int r = 0; r < 4; r++) {
        printf("%s: %d cases, %d wrong\n", names[r], cases[r], bad[r]);
    }
    return 0;
}
