/* What the C library's hot routines cost, counted in guest instructions by
 * qemu's instruction-count plugin (bench/c_library.sh): one routine, named
 * by the argument, run over 150 KiB buffers ROUNDS times; "none" does the
 * set-up alone, and is subtracted; "mmap-20" maps 20 regions, for the
 * bench's check of its count of system calls. */
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

enum { SIZE = 150 * 1024, ROUNDS = 20, BLOCKS = 1000 };
static unsigned char a[SIZE + 64], b[SIZE + 64];
static void *volatile sink;
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static atomic_int counter;

int main(int argc, char **argv)
{
    const char *what = argc == 2 ? argv[1] : "";
    memset(a, 'x', sizeof a - 1);
    a[SIZE] = 0;
    for (int r = 0; r < ROUNDS; r++) {
        if (strcmp(what, "memset") == 0) {
            memset(b, r, SIZE);
        } else if (strcmp(what, "memcpy") == 0) {
            memcpy(b, a, SIZE);
        } else if (strcmp(what, "memcpy-unaligned") == 0) {
            memcpy(b + 1, a + 2, SIZE);
        } else if (strcmp(what, "memmove") == 0) {
            memmove(a + 8, a, SIZE);
        } else if (strcmp(what, "strlen") == 0) {
            sink = (void *)(size_t)strlen((const char *)a);
        } else if (strcmp(what, "malloc") == 0) {
            void *held[16];
            for (int i = 0; i < BLOCKS / ROUNDS; i++) {
                for (int j = 0; j < 16; j++) {
                    held[j] = malloc(16 + 24 * j);
                }
                for (int j = 0; j < 16; j++) {
                    free(held[(j * 7) % 16]);
                }
            }
        } else if (strcmp(what, "malloc-8192") == 0) {
            for (int i = 0; i < BLOCKS; i++) {
                sink = malloc(8192);
                free(sink);
            }
        } else if (strcmp(what, "malloc-8k-range") == 0) {
            /* Blocks of 8 KiB to 8.25 KiB, each freed before the next. */
            for (int i = 0; i < BLOCKS; i++) {
                sink = malloc(8192 + (size_t)(i * 37 + r * 101) % 257);
                free(sink);
            }
        } else if (strcmp(what, "mmap-20") == 0) {
            /* The bench's own check: 20 regions mapped, in the first round. */
            for (int i = 0; i < 20 && r == 0; i++) {
                sink = mmap(0, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            }
        } else if (strcmp(what, "printf") == 0) {
            char text[64];
            for (int i = 0; i < BLOCKS / ROUNDS; i++) {
                snprintf(text, sizeof text, "%d %u %x %ld", i * 7919, (unsigned)i * 104729u, (unsigned)i, -1L * i);
            }
            sink = text;
        } else if (strcmp(what, "mutex") == 0) {
            /* An uncontended lock and unlock, in a program of one thread. */
            for (int i = 0; i < BLOCKS / ROUNDS; i++) {
                pthread_mutex_lock(&mutex);
                pthread_mutex_unlock(&mutex);
            }
        } else if (strcmp(what, "fetch-add") == 0) {
            for (int i = 0; i < BLOCKS / ROUNDS; i++) {
                atomic_fetch_add(&counter, i);
            }
        } else if (strcmp(what, "thread-pointer") == 0) {
            /* errno is the thread's: each read finds the thread pointer. */
            for (int i = 0; i < BLOCKS / ROUNDS; i++) {
                sink = &errno;
            }
        } else if (strcmp(what, "none") != 0) {
            return 2;
        }
        sink = b;
    }
    return 0;
}
