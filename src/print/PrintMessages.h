#pragma once
// The key and wheel messages that the designers hand to their documents, beside the mouse
// messages of the schematic windows. A key message carries the virtual key in WParam and the
// shift state in LParam (MK_SHIFT, MK_CONTROL, KS_ALT); a wheel message carries the button and
// key flags in the low half of WParam, the signed wheel delta in its high half and the point in
// LParam.
#include "schemcore/SchemMessage.h"

enum : unsigned { WM_MOUSEWHEEL = 0x020A, CN_KEYDOWN = 0xBD00 + 0x0100 };
// Alt in the shift state of a key message.
enum : unsigned { KS_ALT = 32 };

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

// The virtual key of a Qt key the designers pass on (arrows, Escape, Delete, letters); 0 for others.
inline unsigned VirtualKey(int Key)
{
    switch (Key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Delete: return VK_DELETE;
    default: return Key >= Qt::Key_A && Key <= Qt::Key_Z ? unsigned(Key) : 0;
    }
}

// The shift state of a key message from Qt's modifiers.
inline unsigned KeyShiftState(Qt::KeyboardModifiers Mods)
{
    unsigned s = 0;
    if (Mods & Qt::ShiftModifier)
        s |= MK_SHIFT;
    if (Mods & Qt::ControlModifier)
        s |= MK_CONTROL;
    if (Mods & Qt::AltModifier)
        s |= KS_ALT;
    return s;
}
