/*
 * A program wrapped by the runner (T-run --wrap PROGRAM): PROGRAM becomes
 * PROGRAM.arm, and PROGRAM a copy of this program of the build machine's
 * with the runner's path after its end, on a line of its own. Run by
 * whatever name (through PATH, by a path, from its folder), it runs
 * PROGRAM.arm through the runner with that name as its argv[0], as the
 * program itself would have had it: a shell script could not, since the
 * kernel hands a script its path in place of the name it was run by.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 5);
    if (length <= 0) {
        perror("wrapped: /proc/self/exe");
        return 125;
    }
    self[length] = '\0';
    /* The runner: the last line of this file. */
    char tail[PATH_MAX + 2] = {0};
    const int fd = open(self, O_RDONLY | O_CLOEXEC);
    const off_t size = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
    const off_t from = size > (off_t)sizeof tail - 1 ? size - (off_t)sizeof tail + 1 : 0;
    if (size <= 0 || pread(fd, tail, (size_t)(size - from), from) != size - from || tail[size - from - 1] != '\n') {
        fprintf(stderr, "wrapped: %s names no runner\n", self);
        return 125;
    }
    close(fd);
    tail[size - from - 1] = '\0';
    const char *line = memrchr(tail, '\n', (size_t)(size - from - 1));
    const char *runner = line ? line + 1 : tail;
    char **args = calloc((size_t)argc + 4, sizeof *args);
    if (!args) {
        return 125;
    }
    args[0] = (char *)runner;
    args[1] = "--argv0";
    args[2] = argv[0];
    args[3] = strcat(self, ".arm");
    for (int i = 1; i < argc; i++) {
        args[3 + i] = argv[i];
    }
    execv(runner, args);
    fprintf(stderr, "wrapped: %s: %s\n", runner, strerror(errno));
    return 125;
}
