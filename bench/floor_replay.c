/* The least a piped run can do: read all of its input, then write a given
 * transcript one write per line. A regular file is read in blocks; a pipe
 * one byte a read, as a program must that leaves whatever follows its last
 * key in the pipe for the next reader. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        return 2;
    }
    size_t size = 0;
    size_t room = 1 << 20;
    char* text = malloc(room);
    for (;;) {
        if (size == room) {
            room *= 2;
            text = realloc(text, room);
        }
        if (text == NULL) {
            return 2;
        }
        ssize_t got = read(fd, text + size, room - size);
        if (got <= 0) {
            break;
        }
        size += (size_t)got;
    }
    close(fd);

    static char sink[65536];
    struct stat input;
    const size_t per_read = fstat(0, &input) == 0 && S_ISREG(input.st_mode) ? sizeof sink : 1;
    while (read(0, sink, per_read) > 0) {
    }

    size_t at = 0;
    while (at < size) {
        char* end = memchr(text + at, '\n', size - at);
        size_t length = end != NULL ? (size_t)(end - (text + at)) + 1 : size - at;
        if (write(1, text + at, length) < 0) {
            return 1;
        }
        at += length;
    }
    free(text);
    return 0;
}
