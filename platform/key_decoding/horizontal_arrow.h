// Left and Right with Ctrl or Alt held are keys of their own on the PC, with
// their own scan codes, which the line editor does not take for arrows; Ctrl
// goes before Alt, and Shift leaves an arrow as it is. For every console
// that tells the modifiers apart: the key decoder and the Windows console.
#pragma once

#include "platform/pc_keys.h"

constexpr int horizontal_arrow_scan_code(bool left, bool ctrl, bool alt)
{
    if (ctrl) {
        return left ? scan_ctrl_left : scan_ctrl_right;
    }
    if (alt) {
        return left ? scan_alt_left : scan_alt_right;
    }
    return left ? scan_left : scan_right;
}
