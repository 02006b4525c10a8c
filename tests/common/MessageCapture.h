#pragma once
// What would reach the user while it lives: message-box texts (the box itself is not shown) and
// message-panel lines. The previous hooks come back when it goes.
#include "model/ModelMessages.h"
#include "platform/MessageBox.h"
#include <QStringList>
#include <utility>

struct TMessageCapture
{
    TMessageCapture()
        : fSavedBox(std::exchange(MessageHook, [this](const QString &t) { Texts << t; })),
          fSavedLine(std::exchange(MessageLineHook, [this](const QString &t) { Lines << t; }))
    {
    }
    ~TMessageCapture()
    {
        MessageHook = std::move(fSavedBox);
        MessageLineHook = std::move(fSavedLine);
    }
    TMessageCapture(const TMessageCapture &) = delete;
    TMessageCapture &operator=(const TMessageCapture &) = delete;

    QStringList Texts; // message boxes
    QStringList Lines; // message-panel lines

private:
    std::function<void(const QString &)> fSavedBox;
    std::function<void(const QString &)> fSavedLine;
};
