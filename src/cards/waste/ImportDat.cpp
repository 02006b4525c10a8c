/*
 * Runs the card of a waste import or export point and registers the waste cards with the program.
 * Text fields and the operator go through Bind, but the direction is a pair of radio buttons that
 * the card handles itself. LoadOwn reads it from the schema data and remembers it in
 * fLoadedDirection, OwnWrites adds a write only if the choice differs from that, and RefreshOwn
 * makes the new choice the remembered one and passes it to the element. InstallWasteCards ties the
 * card classes to their names and, for most of them, to element types.
 */
#include "cards/waste/ImportDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/WasteList.h"
#include "cards/waste/FacilityDat.h"
#include "cards/waste/KonteinerDat.h"
#include "cards/waste/PotrTKOForm.h"
#include "model/FixedObject.h"
#include "platform/ClientDataSet.h"
#include "print/report/VLReportShablon.h"
#include "refbooks/RefBooks.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

TTKO_ImportDatForm::TTKO_ImportDatForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TTKO_ImportDatForm"));
    ObjType = obTKOImport;
    setWindowTitle(QStringLiteral("Паспорт: Импорт/Экспорт отходов"));
    resize(520, 620);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    Options.Messages = TCardMessageSet::A;
    Options.ApplySchemaText = QStringLiteral("Ошибка записи данных (Схема)");
    Options.ApplyInfoText = QStringLiteral("Ошибка записи данных (Инфо)");
    Options.AccessKey = QStringLiteral("Dat_TKO_Import_Main");
    IstBtn->hide();

    TypeRG = new QGroupBox(QStringLiteral("Тип"), MainPage);
    TypeRG->setObjectName(QStringLiteral("TypeRG"));
    auto *h = new QHBoxLayout(TypeRG);
    ImportRB = new QRadioButton(QStringLiteral("Импорт"), TypeRG);
    ExportRB = new QRadioButton(QStringLiteral("Экспорт"), TypeRG);
    h->addWidget(ImportRB);
    h->addWidget(ExportRB);
    // The ids given here are the values stored in the Vid field and passed to SetSubType: 0 for
    // import, 1 for export. Direction returns them unchanged, so they must not be renumbered.
    fTypeGroup = new QButtonGroup(this);
    fTypeGroup->addButton(ImportRB, 0);
    fTypeGroup->addButton(ExportRB, 1);
    MainLayout->addRow(TypeRG);
    DBEdit1 = new QLineEdit(MainPage);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    MainLayout->addRow(QStringLiteral("Регион"), DBEdit1);
    // CardListRow sets OperatorCBox and OperatorBtn, so this call has to come before anything that
    // uses either pointer, such as the Bind and connect calls below.
    MainLayout->addRow(QStringLiteral("Оператор"), CardListRow(MainPage, OperatorCBox, OperatorBtn, QStringLiteral("Редактирование списка")));
    OperatorCBox->setObjectName(QStringLiteral("OperatorCBox"));
    DBEdit2 = new QLineEdit(MainPage);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    MainLayout->addRow(QStringLiteral("Договор"), DBEdit2);
    TrashGB = new TWasteListGroup(MainPage, TWasteListGroup::TKind::Trash, QStringLiteral("Объем, м3"));
    MainLayout->addRow(TrashGB);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);

    Bind(DBEdit1, TCardData::Info, QStringLiteral("Region"), TCardFieldKind::Text, QStringLiteral("Регион"));
    Bind(OperatorCBox, TCardData::Info, QStringLiteral("Operator"), TCardFieldKind::List, QStringLiteral("Оператор"));
    Bind(DBEdit2, TCardData::Info, QStringLiteral("Dogovor"), TCardFieldKind::Text, QStringLiteral("Договор"));
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(OperatorBtn, &QToolButton::clicked, this, [this] { OperatorBtnClick(); });
}

// The operator list is filled before the inherited FormShow. FillWasteOperators leaves the box
// with nothing chosen, so calling it afterwards would drop a selection made there.
void TTKO_ImportDatForm::FormShow()
{
    FillWasteOperators(OperatorCBox);
    TElemCardForm::FormShow();
}

// QButtonGroup answers -1 when no button is checked, which is the "none" value the other methods
// test for with d >= 0.
int TTKO_ImportDatForm::Direction() const
{
    return fTypeGroup->checkedId();
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while both
// buttons are set and restored at the end. With Value -1 or 2 both end up clear and Direction
// returns -1.
void TTKO_ImportDatForm::SetDirection(int Value)
{
    // A stored direction of neither kind checks no button.
    fTypeGroup->setExclusive(false);
    ImportRB->setChecked(Value == 0);
    ExportRB->setChecked(Value == 1);
    fTypeGroup->setExclusive(true);
}

void TTKO_ImportDatForm::LoadOwn()
{
    const TField *vid = DM->cdsSchema.FindField(u"Vid");
    // A missing field and a null one both count as -1, no direction. Any other value is kept as
    // read, even one that no button stands for.
    fLoadedDirection = vid && !vid->IsNull() ? vid->AsInteger() : -1;
    SetDirection(fLoadedDirection);
    TrashGB->SetElement(fId);
}

// Adds the direction to the writes only when one is chosen and it differs from the loaded value.
// Loaded 0 and chosen 1 writes 1; loaded 0 and chosen 0 writes nothing. A stored 2 checks no
// button, so d is -1 and the stored value stays untouched until the user picks a direction.
void TTKO_ImportDatForm::OwnWrites(QVector<TCardWrite> &Writes)
{
    const int d = Direction();
    if (d >= 0 && d != fLoadedDirection)
        Writes.append({TCardData::Schema, QStringLiteral("Vid"), d});
}

void TTKO_ImportDatForm::RefreshOwn()
{
    // Remembering the current choice keeps the next OwnWrites from writing the same value again.
    // Without a choice the remembered value stays as it was.
    const int d = Direction();
    if (d >= 0)
        fLoadedDirection = d;
    // The cast gives null when there is no element or it is not a TFixedObject, and then no
    // subtype is set.
    if (auto *point = dynamic_cast<TFixedObject *>(Element); point && d >= 0)
        point->SetSubType(d);
}

void TTKO_ImportDatForm::OperatorBtnClick()
{
    EditRefBookList(QStringLiteral("TTKO_OperatorsForm"), this, OperatorCBox, QStringLiteral("Не задано"));
}

void TTKO_ImportDatForm::ApplyAccessOwn()
{
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_TKO_Import_Cap"), IdKontur));
    const int main = GetAccType(QStringLiteral("Dat_TKO_Import_Main"), IdKontur);
    // The direction is governed through the group box as a whole, not through its two buttons.
    SetAccess({DBEdit1, DBEdit2, OperatorCBox, OperatorBtn, TypeRG}, main);
    TrashGB->SetLevel(main);
    SetAccess({DBMemo1}, GetAccType(QStringLiteral("Dat_TKO_Import_DopInfo"), IdKontur));
}

std::unique_ptr<TReportShablon> TTKO_ImportDatForm::Report()
{
    const int d = Direction();
    // Without a direction the "Type" text is an empty string, so neither word is printed.
    const QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()},
                                       {QStringLiteral("Type"), d == 0 ? QStringLiteral("Импорт") : d == 1 ? QStringLiteral("Экспорт") : QString()},
                                       {QStringLiteral("Region"), DBEdit1->text()},
                                       {QStringLiteral("Operator"), OperatorCBox->currentText()},
                                       {QStringLiteral("Contract"), DBEdit2->text()},
                                       {QStringLiteral("DopInfo"), DBMemo1->toPlainText()}};
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds{{QStringLiteral("Отходы"), TrashGB->Feed()}};
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(objectName(), QStringLiteral("Паспортные данные"), texts, feeds);
}

void TTKO_ImportDatForm::PrintBtnClick()
{
    Report()->Preview();
}

// Each instantiation is a plain function with the same signature, so one pointer type fits both
// the registry by name and PassportClass. Card must derive from TVLPassport and have a constructor
// taking just the owner, which is why the facility kinds have their own small classes.
template <class Card>
static TVLPassport *MakeWasteCard(QWidget *Owner)
{
    return new Card(Owner);
}

// Cards are registered under the names they set as their object names, and the element type used
// as index must match the ObjType set in the card's constructor.
void InstallWasteCards()
{
    RegisterCardWindow(QStringLiteral("TTKO_KonteinerDatForm"), MakeWasteCard<TTKO_KonteinerDatForm>);
    RegisterCardWindow(QStringLiteral("TTKO_ImportDatForm"), MakeWasteCard<TTKO_ImportDatForm>);
    // This card is registered by name only; no element type receives it as PassportClass here.
    RegisterCardWindow(QStringLiteral("TPotrTKOForm"), MakeWasteCard<TPotrTKOForm>);
    ObjTypes()[obTKOKonteiner].PassportClass = MakeWasteCard<TTKO_KonteinerDatForm>;
    ObjTypes()[obTKOImport].PassportClass = MakeWasteCard<TTKO_ImportDatForm>;
    RegisterCardWindow(QStringLiteral("TTKO_KeeperDatForm"), MakeWasteCard<TTKO_KeeperDatForm>);
    RegisterCardWindow(QStringLiteral("TTKO_NeutralizerDatForm"), MakeWasteCard<TTKO_NeutralizerDatForm>);
    RegisterCardWindow(QStringLiteral("TTKO_UtilerDatForm"), MakeWasteCard<TTKO_UtilerDatForm>);
    ObjTypes()[obTKOKeeper].PassportClass = MakeWasteCard<TTKO_KeeperDatForm>;
    ObjTypes()[obTKONeutralizer].PassportClass = MakeWasteCard<TTKO_NeutralizerDatForm>;
    ObjTypes()[obTKOUtiler].PassportClass = MakeWasteCard<TTKO_UtilerDatForm>;
}
