#pragma once
// The key and wheel messages that the designers hand to their documents, beside the mouse
// messages of the schematic windows. A key message carries the virtual key in WParam and the
// shift state in LParam (MK_SHIFT, MK_CONTROL, KS_ALT); a wheel message carries the button and
// key flags in the low half of WParam, the signed wheel delta in its high half and the point in
// LParam.
#include "schemcore/SchemMessage.h"

enum : unsigned { WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_MOUSEWHEEL = 0x020A, CN_KEYDOWN = 0xBD00 + 0x0100 };
enum : unsigned { VK_DELETE = 46, VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };
// Alt in the shift state of a key message.
enum : unsigned { KS_ALT = 32 };

inline TMessage KeyMessage(unsigned Msg, unsigned Key, unsigned Shift = 0)
{
    TMessage m;
    m.Msg = Msg;
    m.WParam = Key;
    m.LParam = std::int32_t(Shift);
    return m;
}

inline TMessage WheelMessage(unsigned Keys, int Delta, int x, int y)
{
    TMessage m = TMessage::Make(WM_MOUSEWHEEL, 0, x, y);
    m.WParam = (std::uint32_t(std::uint16_t(std::int16_t(Delta))) << 16) | (Keys & 0xFFFF);
    return m;
}

// The button and key flags of a mouse or wheel message.
inline unsigned MouseKeys(const TMessage &m)
{
    return m.WParam & 0xFFFF;
}

inline int WheelDelta(const TMessage &m)
{
    return std::int16_t(std::uint16_t(m.WParam >> 16));
}

// The shift state of a key message.
inline unsigned KeyShift(const TMessage &m)
{
    return unsigned(m.LParam);
}
