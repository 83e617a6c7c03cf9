/*
 * Plays one fixed run of tones and waits in each tone style, and compares the bytes sent and which
 * waits the caller is told to sleep.
 */
#include "platform/terminal/speaker.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The error tones: 440 Hz for 100 ms, then 280 Hz for 150 ms, then off;
// then the notice's 1000 Hz for 250 ms. Returns the bytes and the waits
// that sleep.
std::string play(ToneStyle style, std::string& sleeps)
{
    Speaker s = speaker_make(style);
    std::string out;
    auto wait = [&](int ms) { sleeps += speaker_wait(s, ms, out) ? "s" : "-"; };
    speaker_tone(s, 440, out);
    wait(100);
    speaker_tone(s, 280, out);
    wait(150);
    speaker_off(s);
    wait(100);
    speaker_tone(s, 1000, out);
    wait(250);
    speaker_off(s);
    return out;
}

TEST(SpeakerTest, TerminalBellRingsOnceForEachToneStartedWhileOff)
{
    std::string sleeps;
    // The 280 Hz tone starts while 440 Hz is still on, so it adds no bell; 1000 Hz comes after an
    // off and does.
    EXPECT_EQ(play(ToneStyle::bell, sleeps), "\a\a");
    EXPECT_EQ(sleeps, "ssss");
}

TEST(SpeakerTest, LinuxConsoleSoundsEachToneForTheWaitThatFollows)
{
    std::string sleeps;
    // The length of a tone is known only at its wait, so 440 Hz goes out together with the 100 ms.
    EXPECT_EQ(play(ToneStyle::linux_console, sleeps),
              "\x1b[10;440]\x1b[11;100]\a\x1b[10;280]\x1b[11;150]\a\x1b[10;1000]\x1b[11;250]\a");
    EXPECT_EQ(sleeps, "ssss");
}

TEST(SpeakerTest, TranscriptSoundsNothingAndSkipsTheWaitsUnderATone)
{
    std::string sleeps;
    EXPECT_EQ(play(ToneStyle::silent, sleeps), "");
    // Only the third wait, after the first off, has no tone on, so it alone sleeps.
    EXPECT_EQ(sleeps, "--s-");
}

TEST(SpeakerTest, ToneOfNoFrequencyIsSilence)
{
    Speaker s = speaker_make(ToneStyle::bell);
    std::string out;
    speaker_tone(s, 0, out);
    EXPECT_EQ(s.hertz, 0);
    // Had the 0 Hz tone counted as on, this one would ring no bell.
    speaker_tone(s, 440, out);
    EXPECT_EQ(out, "\a");
    std::string none;
    EXPECT_FALSE(speaker_wait(s, 0, none));
}

}  // namespace
