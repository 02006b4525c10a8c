#pragma once
// The calculations of the network kinds as a user starts them on the demo: the network chosen,
// its source activated from the source's menu, the message panel's lines, the stored results
// recomputed in python3.
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "calc/ProgressForm.h"
#include "model/ObjectsManadger.h"
#include "schematic/Msg.h"
#include <QJsonDocument>
#include <QJsonObject>

// The message panel's lines without their time.
inline QStringList PanelTexts()
{
    QStringList out;
    if (MsgForm)
        for (const QString &l : MsgForm->Lines())
            out << l.section(QLatin1Char(' '), 1);
    return out;
}

// The calculations of the other network kinds as a user runs them on the demo: the network
// chosen, the source activated from its menu, "Расчет" → "Поверочный" with the kind's dialog.
struct NetCalcScenario : TScenario
{
    TSchemObject *source = nullptr;

    void Activate(const QString &Network, TObjType Type, const QString &Caption)
    {
        ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(ChooseNetwork(Network)) << Network.toStdString();
        source = ByCaption(Type, Caption);
        ASSERT_NE(source, nullptr) << Caption.toStdString();
        Bring(source);
        TMenuDriver menu(QStringLiteral("Активировать"));
        Click(CentreOfElem(source), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
        ASSERT_TRUE(Until([&] { return ObjectsManadger->ActiveIstok.Id == source->Id(); }));
        SelectTab(QStringLiteral("Расчет"));
    }
    // Waits for the request's last line; the calls of the calculation methods the server logged.
    QStringList WaitForEnd(const QString &Caption)
    {
        EXPECT_TRUE(Until([&] { return !ProgressForm && PanelTexts().contains(QStringLiteral("Окончание расчета: ") + Caption); }))
            << PanelTexts().join(QLatin1Char('|')).toStdString();
        QStringList calls;
        Server().Run([&](ServerEngine &e) { calls = e.CalcCalls(); });
        return calls;
    }
    // The stored results against the python recomputation with the options the client sent.
    QJsonObject Recompute(const char *Kind, int Network, const QString &Options)
    {
        const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt();
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral(VELMOR_FIXTURES "/calc/net_check.py"), Server().DatabasePath(), QStringLiteral("1"),
                                             QString::fromLatin1(Kind), QString::number(source->Id()), QString::number(Network),
                                             QString::number(user), Options});
        EXPECT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        return py ? QJsonDocument::fromJson(py->Out.toUtf8()).object() : QJsonObject();
    }
    QStringList Lines(const QString &Network, const QString &Result = {}) const
    {
        const QString cap = source->GetCaption();
        QStringList l{QStringLiteral("Расчет: ") + cap, QStringLiteral("Тип сетей: ") + Network,
                      QStringLiteral("Проверка исходных данных: ") + cap};
        if (!Result.isEmpty())
            l << Result;
        return l << QStringLiteral("Окончание расчета сетей: ") + Network << QStringLiteral("Окончание расчета: ") + cap;
    }
};
