/* The least a terminal program can do for the interactive figures: one
 * write of the title and the menu prompt, then raw keys echoed at once, an
 * Enter answered with the next prompt, the erase key with the erasing
 * sequence; x, the close's key, ends it. */
#include <termios.h>
#include <unistd.h>

static const char first_screen[] =
    "Cubrix Version 1.2\r\n\r\nChoose: 1.Dice Randomizer/2.Calculator/3.Credits/4.Close: ";
static const char next_prompt[] = "\r\n\r\nFirst number: ";
static const char erase[] = "\b\x1b[K";

int main(void)
{
    struct termios mode;
    if (tcgetattr(0, &mode) == 0) {
        mode.c_lflag &= ~(tcflag_t)(ECHO | ICANON | ISIG | IEXTEN);
        mode.c_iflag &= ~(tcflag_t)(ICRNL | IXON);
        mode.c_cc[VMIN] = 1;
        mode.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &mode);
    }
    if (write(1, first_screen, sizeof first_screen - 1) < 0) {
        return 1;
    }
    unsigned char key;
    while (read(0, &key, 1) == 1) {
        ssize_t done;
        if (key == '\r') {
            done = write(1, next_prompt, sizeof next_prompt - 1);
        } else if (key == 0x7f) {
            done = write(1, erase, sizeof erase - 1);
        } else {
            done = write(1, &key, 1);
        }
        if (done < 0) {
            return 1;
        }
        if (key == 'x') {
            return 0;
        }
    }
    return 0;
}
