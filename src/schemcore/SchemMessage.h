#pragma once
// The mouse message that a schematic window hands to its objects: the message code, the button
// and key flags, the window point packed as two signed 16-bit halves, and the result that an
// object sets when it consumed the message (the window then stops offering it).
#include <QtCore/qnamespace.h>
#include <cstdint>

// Message codes.
enum : unsigned {
    WM_KEYDOWN = 256,
    WM_KEYUP = 257,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_MBUTTONDOWN = 519,
    WM_MBUTTONUP = 520,
    CN_CHAR = 48386, // a typed character, its code in WParam
};
// Virtual keys of key messages.
enum : unsigned { VK_BACK = 8, VK_DELETE = 46, VK_ESCAPE = 27, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40 };

// Button and key flags of WParam; sums combine them (5: left button with Shift).
enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16 };

struct TMessage
{
    unsigned Msg = 0;
    unsigned WParam = 0;
    std::int32_t LParam = 0;
    std::int32_t Result = 0;

    // A message of that code at window point (x, y); x and y keep their low 16 bits.
    static TMessage Make(unsigned Msg, unsigned Keys, int x, int y)
    {
        TMessage m;
        m.Msg = Msg;
        m.WParam = Keys;
        m.LParam = std::int32_t((std::uint32_t(std::uint16_t(y)) << 16) | std::uint16_t(x));
        return m;
    }
    // The window point: the low and high halves of LParam as signed values.
    int X() const { return std::int16_t(std::uint32_t(LParam) & 0xFFFF); }
    int Y() const { return std::int16_t(std::uint32_t(LParam) >> 16); }
    // The message is consumed: Result 1, Msg 0.
    void Consume()
    {
        Result = 1;
        Msg = 0;
    }
};

// A key message: the virtual key (or the character) in WParam, the shift state in LParam.
inline TMessage KeyMessage(unsigned Msg, unsigned Key, unsigned Shift = 0)
{
    TMessage m;
    m.Msg = Msg;
    m.WParam = Key;
    m.LParam = std::int32_t(Shift);
    return m;
}

// The message flags of held mouse buttons and Shift/Ctrl.
inline unsigned MouseKeyFlags(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods)
{
    unsigned k = 0;
    if (Buttons & Qt::LeftButton)
        k |= MK_LBUTTON;
    if (Buttons & Qt::RightButton)
        k |= MK_RBUTTON;
    if (Buttons & Qt::MiddleButton)
        k |= MK_MBUTTON;
    if (Mods & Qt::ShiftModifier)
        k |= MK_SHIFT;
    if (Mods & Qt::ControlModifier)
        k |= MK_CONTROL;
    return k;
}
