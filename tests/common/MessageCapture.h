#pragma once
// Message-box texts shown while it lives (the box itself is not shown).
#include "platform/MessageBox.h"
#include <QStringList>

struct TMessageCapture
{
    TMessageCapture()
    {
        MessageHook = [this](const QString &t) { Texts << t; };
    }
    ~TMessageCapture() { MessageHook = nullptr; }
    TMessageCapture(const TMessageCapture &) = delete;
    TMessageCapture &operator=(const TMessageCapture &) = delete;
    QStringList Texts;
};
