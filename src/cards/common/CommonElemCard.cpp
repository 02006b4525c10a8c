#include "cards/common/CommonElemCard.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "print/report/VLReportShablon.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

TCommonElemCard::TCommonElemCard(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("CommonElemCard"));
    resize(560, 460);
}

std::unique_ptr<TReportShablon> TCommonElemCard::Report()
{
    const QString period = DateBEdit->displayText() + QStringLiteral(" - ") + DateEEdit->displayText();
    QString check = NeedCheckCB->isChecked() ? QStringLiteral("Да") : QStringLiteral("Нет");
    if (NeedCheckCB->isChecked() && !CheckInfoDBMemo->toPlainText().trimmed().isEmpty())
        check += QStringLiteral(": ") + CheckInfoDBMemo->toPlainText().simplified();
    const QMap<QString, QString> texts{{QStringLiteral("Title"), windowTitle()},
                                       {QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("PeriodMemo"), period},
                                       {QStringLiteral("CheckMemo"), check}};
    TElemDopParamsFrame *params = ElemDopParamsFrame1;
    auto feed = std::make_shared<TReportRowFeed>();
    feed->First = [params] { params->First(); };
    feed->Next = [params] { params->Next(); };
    feed->Eof = [params] { return params->CheckEof(); };
    feed->Value = [params](const QString &Field) { return params->GetValue(Field).toString(); };
    return CardReport(QStringLiteral("TCommonElemCard"), windowTitle(), texts, {{QStringLiteral("Параметры"), feed}});
}

void TCommonElemCard::PrintBtnClick()
{
    Report()->Preview();
}
