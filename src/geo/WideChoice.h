#pragma once
// A way of several values at once chosen at run time where the processor has it, which tests can
// turn off so that both ways are checked on one machine.

class TWideChoice
{
public:
    explicit TWideChoice(bool Can) : fCan(Can), fOn(Can) {}
    bool On() const { return fOn; }
    // On where the processor can; gives the way before.
    bool Set(bool On)
    {
        const bool was = fOn;
        fOn = On && fCan;
        return was;
    }

private:
    bool fCan, fOn;
};
