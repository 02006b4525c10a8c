/*
 * Shows and prints a general element card on top of TElemCardForm. Report gathers the texts as
 * they stand in the edits, saved or not, and passes them with the parameters feed to CardReport.
 */
#include "cards/common/CommonElemCard.h"
#include "cards/common/CardPrint.h"
#include "print/report/VLReportShablon.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

TCommonElemCard::TCommonElemCard(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("CommonElemCard"));
    resize(560, 460);
}

void TCommonElemCard::FormShow()
{
    // Set before the base FormShow, or that run would still see the previous value.
    Options.InfoInUchInfo = ObjType == obTKam || ObjType == obUsel;
    TElemCardForm::FormShow();
}

std::unique_ptr<TReportShablon> TCommonElemCard::Report()
{
    const QString period = DateBEdit->displayText() + QStringLiteral(" - ") + DateEEdit->displayText();
    QString check = NeedCheckCB->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет");
    // A note is added only while the mark is set; simplified() folds its line breaks into spaces
    // to keep one line.
    if (NeedCheckCB->isChecked() && !CheckInfoText().trimmed().isEmpty())
        check += QStringLiteral(": ") + CheckInfoText().simplified();
    const QMap<QString, QString> texts{{QStringLiteral("Title"), windowTitle()},
                                       {QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("PeriodMemo"), period},
                                       {QStringLiteral("CheckMemo"), check}};
    return CardReport(QStringLiteral("TCommonElemCard"), windowTitle(), texts, {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TCommonElemCard::PrintBtnClick()
{
    // The temporary report lives until Preview returns.
    Report()->Preview();
}
