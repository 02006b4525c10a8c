#pragma once
// Captures what would reach the user during a test: message boxes and message-panel lines; the
// hooks are restored when it goes out of scope.
#include "model/ModelMessages.h"
#include "platform/MessageBox.h"
#include <QStringList>
#include <utility>

struct MessageCapture
{
    MessageCapture()
        : savedBox(std::exchange(MessageHook, [this](const QString &t) { boxes << t; })),
          savedLine(std::exchange(MessageLineHook, [this](const QString &t) { lines << t; }))
    {
    }
    ~MessageCapture()
    {
        MessageHook = std::move(savedBox);
        MessageLineHook = std::move(savedLine);
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList boxes;
    QStringList lines;

private:
    std::function<void(const QString &)> savedBox;
    std::function<void(const QString &)> savedLine;
};
