#pragma once
// What would reach the user during a test, captured for the length of a scope: message boxes,
// message-panel lines and questions, the questions answered from a list (then DefaultAnswer).
#include "schemcore/ModelMessages.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/RequestForm.h"
#include <QList>
#include <QStringList>

struct TUserTalk
{
    QStringList Boxes;
    QStringList Lines;
    QStringList Questions;
    QList<bool> Answers;
    bool DefaultAnswer = true;

    TUserTalk()
    {
        MessageHook = [this](const QString &t) { Boxes << t; };
        MessageLineHook = [this](const QString &t) { Lines << t; };
        RequestHook = [this](const QString &q, bool, bool) {
            Questions << q;
            return Answers.isEmpty() ? DefaultAnswer : Answers.takeFirst();
        };
    }
    ~TUserTalk()
    {
        MessageHook = nullptr;
        MessageLineHook = nullptr;
        RequestHook = nullptr;
    }
    TUserTalk(const TUserTalk &) = delete;
    TUserTalk &operator=(const TUserTalk &) = delete;
    void Clear()
    {
        Boxes.clear();
        Lines.clear();
        Questions.clear();
    }
};
