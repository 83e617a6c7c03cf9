// Pauses told from the Esc time, the wait for the rest of a key's sequence:
// one well inside it, as between the bytes of one key, and one well past
// it, as between the keys a person presses.
#pragma once

#include <chrono>

#include "platform/key_decoding/key_decoder.h"

inline constexpr std::chrono::milliseconds esc_time{key_decoder_escape_timeout_ms};
inline constexpr std::chrono::milliseconds well_inside_the_esc_time = esc_time / 4;
inline constexpr std::chrono::milliseconds well_past_the_esc_time = esc_time * 3;
