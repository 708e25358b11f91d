/* mkstemp and mkdtemp in the folder given: each makes a new name, the file
 * is open for reading and writing, the folder exists. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    char file[256], other[256], folder[256];
    char text[6] = "";
    struct stat st;
    int fd;

    if (argc != 2) {
        return 2;
    }
    (void)snprintf(file, sizeof file, "%s/gameXXXXXX", argv[1]);
    memcpy(other, file, sizeof other);
    (void)snprintf(folder, sizeof folder, "%s/saveXXXXXX", argv[1]);
    fd = mkstemp(file);
    if (fd < 0 || write(fd, "hello", 5) != 5 || lseek(fd, 0, SEEK_SET) != 0 || read(fd, text, 5) != 5) {
        return 1;
    }
    printf("mkstemp: %s, read back \"%s\"\n", strcmp(file + strlen(file) - 6, "XXXXXX") ? "named" : "unnamed", text);
    printf("a second mkstemp: %s\n", mkstemp(other) >= 0 && strcmp(file, other) != 0 ? "another name" : "failed");
    printf("mkdtemp: %s\n", mkdtemp(folder) && stat(folder, &st) == 0 && S_ISDIR(st.st_mode) ? "a folder" : "failed");
    return close(fd);
}
