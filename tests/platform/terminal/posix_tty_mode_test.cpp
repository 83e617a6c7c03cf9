/*
 * Checks on a pseudo-terminal that entering key mode turns off line editing, echo and signal keys,
 * and that restoring brings the earlier settings back.
 */
#include "platform/terminal/posix_tty_mode.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(TerminalModeTest, RawKeysThenTheSettingsAsTheyWere)
{
    int controller = -1;
    int device = -1;
    ASSERT_EQ(openpty(&controller, &device, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(device, &before), 0);
    // A known erase byte and output flags keep the checks below independent of the defaults a new
    // pseudo-terminal has.
    before.c_cc[VERASE] = 127;
    before.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(tcsetattr(device, TCSANOW, &before), 0);
    // Read back because tcsetattr succeeds even if only some changes were made; the comparison at
    // the end needs what the device really holds.
    ASSERT_EQ(tcgetattr(device, &before), 0);

    ASSERT_TRUE(tty_mode_enter(device));
    EXPECT_EQ(tty_mode_erase_byte(), 127);
    termios raw{};
    ASSERT_EQ(tcgetattr(device, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | ISTRIP), 0u);
    // Output processing stays on, so a written LF still goes out as CR LF.
    EXPECT_EQ(raw.c_oflag & (OPOST | ONLCR), OPOST | ONLCR);
    // A read blocks until one byte is there, with no time limit.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    tty_mode_restore();
    termios after{};
    ASSERT_EQ(tcgetattr(device, &after), 0);
    EXPECT_TRUE(same_settings(before, after));

    close(device);
    close(controller);
}

TEST(TerminalModeTest, NotATerminal)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_FALSE(tty_mode_enter(ends[0]));
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
