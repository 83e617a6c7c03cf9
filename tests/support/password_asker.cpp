// The password asker: a stand-in for a program upstream of cubrix in a
// pipeline that asks a password on the terminal as ssh and sudo do.
//
//   password_asker REPORT_FD SCRIPT
//
// It opens its controlling terminal, turns its echo off (the input typed
// before is flushed), writes "Password: " there and reads the password a
// byte at a time up to CR or LF. Then it gives the terminal back the
// settings it found, flushing again, and writes a line end there. What it
// read goes to the descriptor REPORT_FD (inherited, a file), and SCRIPT to
// its standard output, the next program's keys. It gives up after 10 s
// without a key, with exit code 3; 2 when it cannot ask at all.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int key_timeout_ms = 10000;

bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t done = write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

// One byte of the terminal's input, or -1 when none came in time.
int read_key(int fd)
{
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, key_timeout_ms) <= 0) {
        return -1;
    }
    unsigned char byte = 0;
    return read(fd, &byte, 1) == 1 ? byte : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        return 2;
    }
    const int report = std::atoi(argv[1]);
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
    termios saved{};
    if (terminal < 0 || tcgetattr(terminal, &saved) != 0) {
        return 2;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    if (tcsetattr(terminal, TCSAFLUSH, &quiet) != 0 || !write_all(terminal, "Password: ")) {
        return 2;
    }
    std::string password;
    int key = read_key(terminal);
    for (; key >= 0 && key != '\n' && key != '\r'; key = read_key(terminal)) {
        password += static_cast<char>(key);
    }
    tcsetattr(terminal, TCSAFLUSH, &saved);
    write_all(terminal, "\n");
    write_all(report, password);
    if (key < 0) {
        return 3;
    }
    return write_all(STDOUT_FILENO, argv[2]) ? 0 : 1;
}
