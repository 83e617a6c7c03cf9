// The PC speaker on a terminal. Its tone lasts until it is changed or
// stopped; a terminal can only ring its bell, so the tone is rendered as
// the terminal allows.
#pragma once

#include <string>

enum class ToneStyle : unsigned char {
    silent,         // a transcript: no tone, and waits under a tone may be skipped
    bell,           // one BEL when a tone starts while the speaker is off
    linux_console,  // the bell set to the tone's pitch and the wait's length
};

struct Speaker {
    ToneStyle style;
    int hertz;  // the tone sounding, 0 when off
};

Speaker speaker_make(ToneStyle style);

void speaker_tone(Speaker& s, int hertz, std::string& out);
void speaker_off(Speaker& s);
// Appends what sounds during a wait of the given length; false when the
// wait may be skipped.
bool speaker_wait(const Speaker& s, int milliseconds, std::string& out);
// The bytes that give the terminal's bell back its own pitch and length.
const char* speaker_restore_bytes(ToneStyle style);
