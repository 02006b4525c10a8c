/*
 * Adapts the general consumer card to a building that produces waste. The constructor takes the
 * inherited card, removes its flow row and adds the container site, the chute counts, the operator
 * and the waste list. The other methods extend the inherited ones: LoadOwn and ApplyAccessOwn call
 * the base first and then handle the controls added here, and Report adds its own texts to those
 * from PrintTexts.
 */
#include "cards/waste/PotrTKOForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/WasteList.h"
#include "cards/waste/KonteinerDat.h"
#include "platform/ClientDataSet.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// The values are matched to the members of TPotrCardKind by position, so their order matters.
// ApplyAccessOwn reads the main access key back through Kind() instead of repeating the string.
const TPotrCardKind kWasteProducer{QStringLiteral("TPotrTKOForm"),       QStringLiteral("Паспорт: Строение"), 11,
                                   QStringLiteral("Dat_PotrTKO_Caption"), QStringLiteral("Dat_PotrTKO_Main"),  QStringLiteral("Расход"),
                                   QStringLiteral("Данные по потребителю ")};

} // namespace

TPotrTKOForm::TPotrTKOForm(QWidget *Owner) : TPotrCardForm(Owner, kWasteProducer)
{
    IstBtn->hide();
    // A producer has no flow row.
    MainLayout->setRowVisible(DBEdit1, false);
    // Hiding the row does not unbind the edit, so its entry is also taken out of Fields and code
    // walking that list no longer meets a control the user cannot see. remove_if moves the kept
    // entries forward in their order and erase cuts off the rest; without a match nothing changes.
    Fields.erase(std::remove_if(Fields.begin(), Fields.end(), [this](const TCardField &F) { return F.Control == DBEdit1; }), Fields.end());
    KonteinerEdit = new QLineEdit(MainPage);
    KonteinerEdit->setObjectName(QStringLiteral("KonteinerEdit"));
    // Display only: the edit has no binding, and LoadOwn sets its text.
    KonteinerEdit->setReadOnly(true);
    ChutesEdit = new QLineEdit(MainPage);
    ChutesEdit->setObjectName(QStringLiteral("ChutesEdit"));
    ChutesWorkEdit = new QLineEdit(MainPage);
    ChutesWorkEdit->setObjectName(QStringLiteral("ChutesWorkEdit"));
    DigitsField(ChutesEdit);
    DigitsField(ChutesWorkEdit);
    MainLayout->addRow(QStringLiteral("Контейнер"), KonteinerEdit);
    MainLayout->addRow(QStringLiteral("Количество мусоропроводов"), ChutesEdit);
    MainLayout->addRow(QStringLiteral("Количество действующих мусоропроводов"), ChutesWorkEdit);
    MainLayout->addRow(QStringLiteral("Оператор"), CardListRow(MainPage, OperatorCBox, OperatorBtn, QStringLiteral("Редактирование списка")));
    OperatorCBox->setObjectName(QStringLiteral("OperatorCBox"));
    TrashGB = new TWasteListGroup(MainPage, TWasteListGroup::TKind::Trash);
    MainLayout->addRow(TrashGB);
    // The memo is inherited, not created here; adding it after the waste list puts it at the
    // bottom of the card.
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);
    // Despite the field names, KonteinersQuant and KonteinersWork hold the numbers of chutes,
    // total and working. These bindings go to the System data, while the other waste cards use
    // Info.
    Bind(ChutesEdit, TCardData::System, QStringLiteral("KonteinersQuant"), TCardFieldKind::Integer, QStringLiteral("Количество мусоропроводов"));
    Bind(ChutesWorkEdit, TCardData::System, QStringLiteral("KonteinersWork"), TCardFieldKind::Integer,
         QStringLiteral("Количество действующих мусоропроводов"));
    Bind(OperatorCBox, TCardData::System, QStringLiteral("Operator"), TCardFieldKind::List, QStringLiteral("Оператор"));
    connect(OperatorBtn, &QToolButton::clicked, this, [this] { OperatorBtnClick(); });
}

void TPotrTKOForm::FormShow()
{
    FillWasteOperators(OperatorCBox);
    TPotrCardForm::FormShow();
}

void TPotrTKOForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
    // The site the producer takes its waste to, as Passport positioned it.
    TClientDataSet &site = DM->cdsUchastki;
    // The data set belongs to the shared data module, so it is closed first in case it was left
    // open, and closed again as soon as the text is copied.
    site.Close();
    site.Open();
    // Eof right after opening means there is no site, and the edit is cleared so that no text from
    // an earlier load remains. Otherwise only the first record is used.
    KonteinerEdit->setText(site.Eof() ? QString() : site.FieldByName(QStringLiteral("Cod")).AsString());
    site.Close();
    TrashGB->SetElement(fId);
}

void TPotrTKOForm::OperatorBtnClick()
{
    EditRefBookList(QStringLiteral("TTKO_OperatorsForm"), this, OperatorCBox, QStringLiteral("Не задано"));
}

void TPotrTKOForm::ApplyAccessOwn()
{
    TPotrCardForm::ApplyAccessOwn();
    const int main = GetAccType(Kind().MainKey, IdKontur);
    // KonteinerEdit is left out because it is read-only at any level.
    SetAccess({ChutesEdit, ChutesWorkEdit, OperatorCBox, OperatorBtn}, main);
    TrashGB->SetLevel(main);
}

std::unique_ptr<TReportShablon> TPotrTKOForm::Report()
{
    QMap<QString, QString> t = PrintTexts();
    // The keys are the names handed to CardReport and must keep this exact spelling, "Contanier"
    // included. Assigning through [] replaces a text PrintTexts may already have put under the
    // same key.
    t[QStringLiteral("Contanier")] = KonteinerEdit->text();
    t[QStringLiteral("Count")] = ChutesEdit->text();
    t[QStringLiteral("CountInWork")] = ChutesWorkEdit->text();
    t[QStringLiteral("Operator")] = OperatorCBox->currentText();
    return CardReport(QStringLiteral("TPotrTKOForm"), windowTitle(), t,
                      {{QStringLiteral("Отходы"), TrashGB->Feed()}, {QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}
