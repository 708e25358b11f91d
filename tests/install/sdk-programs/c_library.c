/* The C library as C and POSIX have it, a line a case, each as glibc
 * prints it: decimal conversion both ways, time and time zones, printf's
 * flags and counts, stdio after ungetc, the allocator's edge cases, mmap
 * through a pointer, 64-bit file offsets, many exit handlers, wide
 * characters, posix_spawn's errors, and the GNU and BSD extras that
 * configure scripts look for.
 * Takes a folder for its files. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <float.h>
#include <locale.h>
#include <math.h>
#include <setjmp.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

/* Flags that C says to ignore, and a truncated snprintf, on purpose. */
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-truncation"

static int handlers_ran;
static void count_handler(void) { handlers_ran++; }
static void report_handlers(void) { printf("atexit: %d of 80 handlers ran first\n", handlers_ran); }

static void decimal(void)
{
    char *end;
    printf("strtod %.17g %.17g %g %g %g\n", strtod("0.3", NULL), strtod("8.5e-10", NULL), strtod("-inf", NULL),
           strtod("0x1.8p1", NULL), strtod("1e-320", NULL));
    printf("strtod nan %d, \"1e\" takes %d\n", isnan(strtod("nan", NULL)), (int)(strtod("1e", &end), end - "1e"));
    errno = 0;
    const double big = strtod("1e400", NULL);
    const int big_errno = errno;
    errno = 0;
    const double tiny = strtod("1e-400", NULL);
    printf("strtod overflow %g ERANGE %d, underflow %g ERANGE %d\n", big, big_errno == ERANGE, tiny, errno == ERANGE);
    printf("printf [%0-6d] [%0-12f] [%*f] [%#.0f] [%#g] [%g] [%f]\n", 42, 1.5, -12, 2.5, 3.0, 2.0, -0.0, -0.0);
    printf("subnormal %g %.17g, max %g\n", 4.9406564584124654e-324, DBL_MIN / 4, DBL_MAX);
    char small[4];
    int n = 0;
    const int wanted = snprintf(small, sizeof small, "x=%f y=%d%n", 1.0, 2, &n);
    printf("snprintf wants %d, wrote \"%s\", %%n %d\n", wanted, small, n);
}

static void times(void)
{
    char text[160];
    struct tm tm;
    const time_t noonish = 1686400000; /* a Saturday in June 2023, 12:26:40 UTC */
    const time_t stamps[] = {0, 43200, noonish};
    for (unsigned i = 0; i < sizeof stamps / sizeof stamps[0]; i++) {
        gmtime_r(&stamps[i], &tm);
        strftime(text, sizeof text, "%c|%j|%I %p|%G %g %V %u %w|%z|%D %T %e", &tm);
        printf("strftime %s\n", text);
    }
    const time_t before = -1;
    gmtime_r(&before, &tm);
    printf("gmtime(-1) %d-%02d-%02d %02d:%02d:%02d isdst %d\n", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
           tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_isdst);
    setenv("TZ", "UTC0", 1);
    tzset();
    struct tm sixties = {.tm_year = 60, .tm_mday = 1};
    struct tm spill = {.tm_year = 123, .tm_mon = 14, .tm_mday = 31, .tm_hour = 25};
    const time_t t60 = mktime(&sixties);
    const time_t tspill = mktime(&spill);
    printf("mktime 1960 %lld, month 14 day 31 hour 25: %lld = %d-%02d-%02d %02d\n", (long long)t60, (long long)tspill,
           spill.tm_year + 1900, spill.tm_mon + 1, spill.tm_mday, spill.tm_hour);
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const time_t winter = 0;
    localtime_r(&winter, &tm);
    strftime(text, sizeof text, "%H %Z %z", &tm);
    printf("TZ rule: at 0 %s,", text);
    localtime_r(&noonish, &tm);
    strftime(text, sizeof text, "%H %Z %z", &tm);
    printf(" in June %s\n", text);
}

static void files(const char *folder)
{
    char path[512];
    snprintf(path, sizeof path, "%s/c_library.txt", folder);
    FILE *f = fopen(path, "w+");
    if (!f) {
        perror("fopen");
        exit(1);
    }
    fputs("125 and the rest\nsecond line\n", f);
    rewind(f);
    int number = 0;
    char rest[64] = "";
    if (fscanf(f, "%d", &number) != 1 || !fgets(rest, sizeof rest, f)) {
        exit(1);
    }
    ungetc('X', f);
    const int again = getc(f);
    char *line = NULL;
    size_t size = 0;
    const ssize_t got = getline(&line, &size, f);
    printf("stdio %d, then \"%.*s\", ungetc then getc %c, getline %zd \"%.*s\"\n", number, (int)strcspn(rest, "\n"),
           rest, again, got, (int)strcspn(line, "\n"), line);
    free(line);
    fclose(f);

    /* pread and pwrite with a 64-bit offset past 4 GB, on a sparse file. */
    const int fd = open(path, O_RDWR | O_TRUNC);
    const off_t far = (off_t)5 << 30;
    char back[4] = "";
    const ssize_t wrote = pwrite(fd, "abc", 3, far);
    const ssize_t read_back = pread(fd, back, 3, far);
    printf("pwrite at 5 GiB %zd, pread %zd \"%.3s\", size %lld\n", wrote, read_back, back,
           (long long)lseek(fd, 0, SEEK_END));
    close(fd);
    unlink(path);
}

static void memory(void)
{
    void *m0 = malloc(0), *c0 = calloc(0, 1), *r0 = realloc(NULL, 0);
    printf("malloc(0) %s, calloc(0, 1) %s, realloc(NULL, 0) %s\n", m0 ? "a pointer" : "NULL", c0 ? "a pointer" : "NULL",
           r0 ? "a pointer" : "NULL");
    free(m0);
    free(c0);
    free(r0);
    void *(*const map)(void *, size_t, int, int, int, off_t) = mmap;
    char *page = map(NULL, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    printf("mmap through a pointer %s\n", page == MAP_FAILED ? strerror(errno) : (strcpy(page, "mapped"), page));
    char joined[16];
    *(char *)mempcpy(mempcpy(joined, "mem", 3), "pcpy", 4) = '\0';
    printf("mempcpy %s\n", joined);
}

static void wide(void)
{
    wchar_t w[32];
    const size_t n = mbstowcs(w, "wide text", 32);
    wchar_t *end;
    const long v = wcstol(L"  -1234x", &end, 10);
    wchar_t formatted[32];
    swprintf(formatted, 32, L"%ls=%d", L"n", 7);
    printf("wide %zu %zu %ld rest %ls, %ls, wcschr %d\n", n, wcslen(w), v, end, formatted, (int)(wcschr(w, L't') - w));
}

/* What real programs take from glibc beyond C: L on an integer conversion
 * as ll, strerror(0), and no locale that is not there. */
static void glibc_ways(void)
{
    printf("printf %%Lu [%Lu] %%Ld [%Ld] %%Lx [%Lx]\n", 5ULL, -7LL, 255ULL);
    printf("strerror(0) \"%s\"\n", strerror(0));
    printf("setlocale of a locale that is not there %s, then \"%s\"\n",
           setlocale(LC_CTYPE, "badlocale") ? "succeeds" : "fails", setlocale(LC_CTYPE, NULL));
}

/* The child that posix_spawn makes, which shares the caller's memory,
 * reports a failed exec by its errno. */
static void spawned(void)
{
    extern char **environ;
    char *argv[] = {"missing", NULL};
    pid_t child;
    printf("posix_spawn of a missing program: %s\n",
           strerror(posix_spawn(&child, "/nonexistent/missing", NULL, NULL, argv, environ)));
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        return 2;
    }
    atexit(report_handlers);
    for (int i = 0; i < 80; i++) {
        atexit(count_handler);
    }
    decimal();
    times();
    files(argv[1]);
    memory();
    wide();
    glibc_ways();
    spawned();
    jmp_buf jump;
    const int jumped = _setjmp(jump);
    if (jumped == 0) {
        _longjmp(jump, 9);
    }
    clearenv();
    printf("_longjmp %d, clearenv leaves TZ %s\n", jumped, getenv("TZ") ? "set" : "unset");
    return 0;
}
