/* zlib's gzip files as a program uses them: gzprintf, whose output is
 * bounded by the buffer (a longer line is refused, not overrun), gzputs,
 * gzwrite, then read back with gzgets and gzread; and the one-shot
 * compress at each level. */
#include <stdio.h>
#include <string.h>
#include <zlib.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        return 2;
    }
    gzFile out = gzopen(argv[1], "wb9");
    if (out == NULL || gzbuffer(out, 1024) != 0) {
        return 1;
    }
    static char big[3000];
    memset(big, 'x', sizeof big - 1);
    printf("gzprintf short: %d\n", gzprintf(out, "%d %5.2f %s|\n", 42, 3.14159, "handheld"));
    printf("gzprintf longer than its buffer: %d\n", gzprintf(out, "%s\n", big));
    printf("gzputs: %d\n", gzputs(out, "a line\n"));
    printf("gzwrite: %d\n", gzwrite(out, big, 2000));
    printf("gzclose: %d\n", gzclose(out));

    gzFile in = gzopen(argv[1], "rb");
    char line[64];
    while (gzgets(in, line, sizeof line) != NULL && strchr(line, '|') == NULL) {
    }
    printf("gzgets: %s", line);
    gzgets(in, line, sizeof line);
    printf("gzgets: %s", line);
    static char rest[4000];
    printf("gzread: %d\n", gzread(in, rest, sizeof rest));
    printf("gzeof: %d\n", gzeof(in));
    gzclose(in);

    static unsigned char text[20000], packed[30000], unpacked[20000];
    for (size_t i = 0; i < sizeof text; i++) {
        text[i] = (unsigned char)"the handheld's clocks "[i % 22] ^ (unsigned char)(i / 1000);
    }
    for (int level = 0; level <= 9; level++) {
        uLongf n = sizeof packed, m = sizeof unpacked;
        int z = compress2(packed, &n, text, sizeof text, level);
        int u = uncompress(unpacked, &m, packed, n);
        printf("level %d: %d %lu bytes, crc %08lx, back %d %d\n", level, z, (unsigned long)n,
               (unsigned long)crc32(0, packed, (uInt)n), u, m == sizeof text && memcmp(text, unpacked, m) == 0);
    }
    return 0;
}
