// The C library's headers as strict C++17 sees them: max_align_t, NULL,
// the <stdint.h> limits, strtoll, a program's own noinline and leaf
// attributes, and _Exit, which ends the program at once (the line below is
// written first, since _Exit flushes nothing).
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((__noinline__)) static unsigned long long twice(unsigned long long x) { return 2 * x; }
extern "C" __attribute__((__leaf__)) int abs(int);

int main()
{
    char line[96];
    const int n = snprintf(line, sizeof line, "max_align_t %s, NULL %s, UINT32_MAX %lu, strtoll %lld, abs %d\n",
                           alignof(max_align_t) >= alignof(long long) && alignof(max_align_t) >= alignof(long double)
                               ? "as strict as any"
                               : "too loose",
                           NULL == nullptr ? "null" : "not null", static_cast<unsigned long>(UINT32_MAX),
                           static_cast<long long>(twice(strtoll("-21", nullptr, 10))), abs(-3));
    (void)write(1, line, static_cast<size_t>(n));
    _Exit(4);
}
