/*
 * Runs the card of a container site: fence type, owner, waste operator, a free text and the list
 * of placed containers. The constructor lays out the controls and binds the single values to the
 * Info data, FormShow fills the two reference lists before the inherited part runs, and LoadOwn
 * points the container list at the element. The list buttons open the reference book behind their
 * box. Report takes its texts from the controls, so what is printed matches the screen.
 */
#include "cards/waste/KonteinerDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/WasteList.h"
#include "platform/ClientDataSet.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

// Shared by the container, import/export and producer cards, so their operator boxes have the same
// content. The final -1 leaves the box without a choice, which differs from choosing "Не задано",
// whose id is 0.
void FillWasteOperators(QComboBox *Box)
{
    FillRefBookList(QStringLiteral("TTKO_OperatorsForm"), Box, QStringLiteral("Не задано"), -1);
}

TTKO_KonteinerDatForm::TTKO_KonteinerDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TTKO_KonteinerDatForm"));
    ObjType = obTKOKonteiner;
    setWindowTitle(QStringLiteral("Паспорт: Контейнерная площадка"));
    resize(520, 620);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    Options.Messages = TCardMessageSet::A;
    Options.ApplySchemaText = QStringLiteral("Ошибка записи данных (Схема)");
    Options.ApplyInfoText = QStringLiteral("Ошибка записи данных (Инфо)");
    Options.HasAddress = true;
    // ApplyAccessOwn asks for the main level under this same key, so the two strings have to stay
    // equal.
    Options.AccessKey = QStringLiteral("Dat_TKO_Konteiner_Main");
    IstBtn->hide();

    ZaborTypeCB = new QComboBox(MainPage);
    ZaborTypeCB->setObjectName(QStringLiteral("ZaborTypeCB"));
    // The index doubles as the item's code: 0 is no fence, 1 mesh, 2 solid. Reordering the names
    // would change the meaning of stored values.
    const QStringList fences{QStringLiteral("Отсутствует"), QStringLiteral("Сетчатое"), QStringLiteral("Сплошное")};
    for (int i = 0; i < fences.size(); ++i)
        ZaborTypeCB->addItem(fences[i], i);
    MainLayout->addRow(QStringLiteral("Тип ограждения"), ZaborTypeCB);
    // CardListRow sets the box and button pointers passed to it, so both rows must be made before
    // the object names, bindings and connections that use them.
    MainLayout->addRow(QStringLiteral("Принадлежность"), CardListRow(MainPage, PrinCBox, PrinBtn, QStringLiteral("Редактирование списка")));
    MainLayout->addRow(QStringLiteral("Оператор"), CardListRow(MainPage, OperatorCBox, OperatorBtn, QStringLiteral("Редактирование списка")));
    PrinCBox->setObjectName(QStringLiteral("PrinCBox"));
    OperatorCBox->setObjectName(QStringLiteral("OperatorCBox"));
    KonteinersGB = new TWasteListGroup(MainPage, TWasteListGroup::TKind::Konteiners);
    MainLayout->addRow(KonteinersGB);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);

    Bind(ZaborTypeCB, TCardData::Info, QStringLiteral("Zabor"), TCardFieldKind::List, QStringLiteral("Тип ограждения"));
    Bind(PrinCBox, TCardData::Info, QStringLiteral("Prin"), TCardFieldKind::List, QStringLiteral("Принадлежность"));
    Bind(OperatorCBox, TCardData::Info, QStringLiteral("Operator"), TCardFieldKind::List, QStringLiteral("Оператор"));
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(PrinBtn, &QToolButton::clicked, this, [this] { PrinBtnClick(); });
    connect(OperatorBtn, &QToolButton::clicked, this, [this] { OperatorBtnClick(); });
}

// Both lists are filled with nothing chosen, and that has to happen before the inherited FormShow;
// filling them later would discard any choice it had made.
void TTKO_KonteinerDatForm::FormShow()
{
    FillRefBookList(QStringLiteral("TPrinForm"), PrinCBox, QStringLiteral("Не задано"), -1);
    FillWasteOperators(OperatorCBox);
    TElemCardForm::FormShow();
}

// The containers are not a bound field: the group works from the element's id and needs it again
// on each load.
void TTKO_KonteinerDatForm::LoadOwn()
{
    KonteinersGB->SetElement(fId);
}

void TTKO_KonteinerDatForm::PrinBtnClick()
{
    // The book name and the "Не задано" entry are the same as in FormShow, so the box keeps the
    // same kind of content after editing as when the card was opened.
    EditRefBookList(QStringLiteral("TPrinForm"), this, PrinCBox, QStringLiteral("Не задано"));
}

void TTKO_KonteinerDatForm::OperatorBtnClick()
{
    EditRefBookList(QStringLiteral("TTKO_OperatorsForm"), this, OperatorCBox, QStringLiteral("Не задано"));
}

void TTKO_KonteinerDatForm::ApplyAccessOwn()
{
    const int cap = GetAccType(QStringLiteral("Dat_TKO_Konteiner_Cap"), IdKontur);
    // The address buttons go with the name under the "_Cap" key, so a user's right to change the
    // address does not depend on the "_Main" level.
    SetAccess({NameEdit, AddressBtn, DelAddressSB}, cap);
    const int main = GetAccType(QStringLiteral("Dat_TKO_Konteiner_Main"), IdKontur);
    SetAccess({ZaborTypeCB, PrinCBox, OperatorCBox, PrinBtn, OperatorBtn}, main);
    KonteinersGB->SetLevel(main);
    SetAccess({DBMemo1}, GetAccType(QStringLiteral("Dat_TKO_Konteiner_DopInfo"), IdKontur));
}

// "Type" carries the fence type here, and the rows go out as "Контейнеры" instead of the "Отходы"
// used by the other waste cards. The "Параметры" rows are added only when the card has a
// parameters frame.
std::unique_ptr<TReportShablon> TTKO_KonteinerDatForm::Report()
{
    const QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("Address"), AddressEdit->text()},
                                       {QStringLiteral("Type"), ZaborTypeCB->currentText()},
                                       {QStringLiteral("Prin"), PrinCBox->currentText()},
                                       {QStringLiteral("Operator"), OperatorCBox->currentText()},
                                       {QStringLiteral("DopInfo"), DBMemo1->toPlainText()}};
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds{{QStringLiteral("Контейнеры"), KonteinersGB->Feed()}};
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(objectName(), QStringLiteral("Паспортные данные"), texts, feeds);
}

void TTKO_KonteinerDatForm::PrintBtnClick()
{
    // The report is owned by the temporary pointer and is destroyed once Preview has returned.
    Report()->Preview();
}
