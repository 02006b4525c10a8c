#pragma once
// Data cards against the stand-in server: the demo schematic loaded with the stand-in element
// classes, the access rules of the demo administrator, the cards' server calls logged.
#include "../model/SchemServerKit.h"
#include "../server/ServerTestKit.h"
#include "../model/PolyTestKit.h"
#include "ExternalTool.h"
#include "print/PageOutput.h"
#include "print/report/VLReportShablon.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/PointElems.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/CommonElemCard.h"
#include "platform/ClientDataSet.h"
#include "ReportPdfText.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QMutex>
#include <QtTest/QTest>
#include <optional>

// The text pdftotext reads from a report exported to Pdf; none without the tool.
inline std::optional<QString> PdfText(TReportShablon &Rs, const QString &Pdf)
{
    return ReportPdfText(Rs, Pdf);
}

class CardFixture : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        // Chambers of their own class, with captions.
        fWindows = ElemWindowLinks;
        fDeleteCaption = SchemObjectLinks.DeleteCaption;
        ElemWindowLinks.AddCaption = [](TSchemObject *, TSOTextStyle *) { return new TTestCaption; };
        SchemObjectLinks.DeleteCaption = [](TSchemObject *Parent) { delete Parent->CapObj; };
        InstallPointElems();
        BaseEditAllowed = true;
        LoadAccRules();
        Man().LoadSchem(0);
        LogCalls({{"Passport", -1}, {"CheckName", -1}, {"Utochnenie", 4}, {"DopParams", 3}, {"Images", 4}});
    }
    void TearDown() override
    {
        for (QPointer<TCommonElemCard> &c : fCards)
            delete c.data();
        BaseEditAllowed = false;
        for (int t = 1; t < ObjTypesCount; ++t)
            ObjTypes()[TObjType(t)].SetElemClass(nullptr);
        ElemWindowLinks = fWindows;
        SchemObjectLinks.DeleteCaption = fDeleteCaption;
        SchemServerFixture::TearDown();
    }
    // The loaded element of a type with that caption; none when there is none.
    TSchemObject *Elem(TObjType Type, const QString &Caption)
    {
        TSchemObjectsArr *arr = Man().Objects(Type);
        for (int i = 0; arr && i < arr->Count(); ++i)
            if ((*arr)[i]->Caption() == Caption)
                return (*arr)[i];
        return nullptr;
    }
    // The common card of a loaded element, loaded (kept until the test ends unless closed).
    TCommonElemCard *OpenCard(TSchemObject *E)
    {
        auto *card = new TCommonElemCard(nullptr);
        fCards << card;
        card->Init(E);
        return card;
    }
    // The logged methods called since the last Log(), as "Name" or "Name mode"; "ApplyUpdates"
    // for every delta sent.
    QStringList Log()
    {
        QMutexLocker lock(&fLogLock);
        const QStringList out = fLog;
        fLog.clear();
        return out;
    }
    int ElemId(const char *Cod) { return Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(Cod)}).toInt(); }

    // Logs each call of the methods (with the mode argument's value, -1: none).
    void LogCalls(std::initializer_list<std::pair<const char *, int>> Methods)
    {
        const QVector<std::pair<const char *, int>> methods(Methods);
        srv.Run([this, methods](ServerEngine &e) {
            for (const auto &[name, modeArg] : methods) {
                const QString n = QString::fromLatin1(name);
                const int arg = modeArg;
                ServerMethod body = e.Methods().Find(n)->method;
                e.Methods().Replace(n, [this, n, arg, body](MethodContext &c) {
                    {
                        QMutexLocker l(&fLogLock);
                        fLog << (arg >= 0 ? QStringLiteral("%1 %2").arg(n).arg(c.Int(arg)) : n);
                    }
                    return body(c);
                });
            }
        });
    }

private:
    QList<QPointer<TCommonElemCard>> fCards;
    TElemWindowLinks fWindows;
    std::function<void(TSchemObject *)> fDeleteCaption;
    QMutex fLogLock;
    QStringList fLog;
};

// A control's state under an access level: disabled, enabled but read-only, editable.
enum class TAccState { Off, ReadOnly, On };
inline TAccState AccStateOf(const QWidget *W)
{
    if (!W->isEnabled())
        return TAccState::Off;
    if (auto *e = qobject_cast<const QLineEdit *>(W))
        return e->isReadOnly() ? TAccState::ReadOnly : TAccState::On;
    if (auto *m = qobject_cast<const QPlainTextEdit *>(W))
        return m->isReadOnly() ? TAccState::ReadOnly : TAccState::On;
    return TAccState::On;
}
