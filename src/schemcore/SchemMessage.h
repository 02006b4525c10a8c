#pragma once
// The mouse message that a schematic window hands to its objects: the message code, the button
// and key flags, the window point packed as two signed 16-bit halves, and the result that an
// object sets when it consumed the message (the window then stops offering it).
#include <cstdint>

// Message codes.
enum : unsigned {
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
};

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
