/*
 * Builds the tabbed card of a transformer and ties its controls to the columns of the kind row.
 * The constructor does nearly all the work: it creates the pages in tab order, fills the fixed
 * lists with their codes, and at the end hands the finished controls with column names, value
 * kinds and labels to BindKindFields. Loading adds only the three journals, and UpdateElement
 * rereads the kind row. A new field needs both a control on a page and an entry in the binding
 * list.
 */
#include "internal_schemes/cards/EL_TransfU_Passport.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "platform/NumberFields.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// A fixed list whose items store the codes First, First + 1, ... (the texts Items).
QComboBox *ElCodeList(QWidget *Parent, const QStringList &Items, int First)
{
    // The code is stored as item data and does not depend on the text: with First = 1 the third
    // item has index 2 and code 3. The order of Items is thus part of the stored format, and a new
    // item belongs at the end.
    auto *b = new QComboBox(Parent);
    for (int i = 0; i < Items.size(); ++i)
        b->addItem(Items[i], First + i);
    b->setCurrentIndex(0);
    return b;
}

// Both ends are included: 1 and 3 give "1", "2", "3". From greater than To gives an empty list.
QStringList ElNumberItems(int From, int To)
{
    QStringList r;
    for (int i = From; i <= To; ++i)
        r << QString::number(i);
    return r;
}

} // namespace

TEl_TransfU_PasspForm::TEl_TransfU_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Трансформатор напряжения"));
    // The tab widget has to exist before the pages, which are added to it in the order of the
    // calls below.
    PageControl = ElCardTabs(*this);
    QFormLayout *main = ElCardPage(PageControl, QStringLiteral("Главная"));
    // Codes 0 and 1 in the order of the texts; swapping them would change the meaning of stored
    // rows.
    NaznCBox = ElCodeList(main->parentWidget(), {QStringLiteral("силовой трансформатор"), QStringLiteral("трансформатор напряжения")}, 0);
    main->addRow(QStringLiteral("Назначение"), NaznCBox);
    // Tip, like Prin below, is made with the form passed in and has no entry in the binding list
    // at the end.
    Tip = ElListRow(*this, main, "Тип", QStringLiteral("TElectricTransfTypesForm"), "Tip");
    DBEdit1 = ElTextRow(main, "Номер");
    DBEdit9 = ElTextRow(main, "Инвент. номер");
    DBEdit7 = ElDigitsRow(main, "Год выпуска");
    DBEdit10 = ElDigitsRow(main, "Год ввода в эксплуатацию");
    DBEdit11 = ElDigitsRow(main, "Полный вес, кг");
    DBEdit12 = ElDigitsRow(main, "Вес масла, кг");
    DBEdit14 = ElNumberRow(main, "Uкз, %");
    DBEdit15 = ElNumberRow(main, "Iхх, %");
    DBEdit13 = ElDigitsRow(main, "Мощность, КВа");
    Prin = ElPrinRow(*this, main);
    auto *pbv = new QGroupBox(QStringLiteral("ПБВ"), main->parentWidget());
    auto *pbvForm = new QFormLayout(pbv);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Возможность регулирования"), pbv);
    pbvForm->addRow(DBCheckBox1);
    // Numbered from 1, so the stored code equals the position shown: "4" is stored as 4, though
    // its index is 3.
    PBVPlaceCBox = ElCodeList(pbv, ElNumberItems(1, 5), 1);
    pbvForm->addRow(QStringLiteral("Положение"), PBVPlaceCBox);
    auto *deltas = new QHBoxLayout;
    // The loop variable is a reference to the pointer, so the new edit lands in the member array.
    // A plain copy would leave PBVDelta unset for the binding below.
    for (QLineEdit *&e : PBVDelta) {
        e = new QLineEdit(pbv);
        MakeFloatField(e);
        deltas->addWidget(e);
    }
    pbvForm->addRow(QStringLiteral("диапазоны регулирования"), deltas);
    main->addRow(pbv);
    DBMemo2 = ElMemoRow(main, "Сведения о перемещениях");
    DBMemo1 = ElMemoRow(main, "Примечание");
    QFormLayout *windings = ElCardPage(PageControl, QStringLiteral("Обмотки"));
    KolObmotokCBox = ElCodeList(windings->parentWidget(), ElNumberItems(1, 3), 1);
    windings->addRow(QStringLiteral("Количество обмоток"), KolObmotokCBox);
    // The numbers 0 to 12 take the codes 0 to 12, and the empty text added after them gets code
    // 13. A blank choice is therefore a stored value of its own, not a null.
    UnionGroupCBox = ElCodeList(windings->parentWidget(), ElNumberItems(0, 12) << QString(), 0);
    windings->addRow(QStringLiteral("Группа соединения"), UnionGroupCBox);
    // The index is the stored code: 0 not set, 1 delta, 2 star, 3 zigzag. All three windings share
    // this list.
    const QStringList schemes{QStringLiteral("не задано"), QStringLiteral("треугольник"), QStringLiteral("звезда"), QStringLiteral("зигзаг")};
    // The arrays count from 0, while captions, object names and columns count from 1: w = 0 makes
    // "Обмотка 1" and "Schema1CBox", bound to "Schema1", "Unom1" and "Inom1".
    for (int w = 0; w < 3; ++w) {
        auto *g = new QGroupBox(QStringLiteral("Обмотка %1").arg(w + 1), windings->parentWidget());
        auto *f = new QFormLayout(g);
        SchemaCBox[w] = ElCodeList(g, schemes, 0);
        SchemaCBox[w]->setObjectName(QStringLiteral("Schema%1CBox").arg(w + 1));
        f->addRow(QStringLiteral("Схема соединения"), SchemaCBox[w]);
        UnomEdit[w] = ElNumberRow(f, "Номинальное напряжение, кВ");
        InomEdit[w] = ElNumberRow(f, "Номинальный ток, А");
        windings->addRow(g);
    }
    ServiceVST = ElJournalPage(PageControl, QStringLiteral("Обслуживание"), TElJournal::Service, "ServiceVST");
    DefectsVST = ElJournalPage(PageControl, QStringLiteral("Дефекты"), TElJournal::Defects, "DefectsVST");
    DamagesVST = ElJournalPage(PageControl, QStringLiteral("Повреждения"), TElJournal::Damages, "DamagesVST");
    // Must stay after the last control is created, because the list takes the pointers as they are
    // now. Labels repeat where several columns share one caption: the five ranges have the same
    // one, and so do the same fields of the three windings. The List entries carry the item codes
    // given by ElCodeList, so their columns hold numbers and not texts.
    BindKindFields({{DBEdit1, "Number", TCardFieldKind::Text, "Номер"},
                  {DBEdit9, "InventNumber", TCardFieldKind::Text, "Инвент. номер"},
                  {DBEdit7, "YearVupusk", TCardFieldKind::Integer, "Год выпуска"},
                  {DBEdit10, "YearSetup", TCardFieldKind::Integer, "Год ввода в эксплуатацию"},
                  {DBEdit11, "Weight", TCardFieldKind::Integer, "Полный вес, кг"},
                  {DBEdit12, "OilWeight", TCardFieldKind::Integer, "Вес масла, кг"},
                  {DBEdit14, "Ukz", TCardFieldKind::Float, "Uкз, %"},
                  {DBEdit15, "Ixx", TCardFieldKind::Float, "Iхх, %"},
                  {DBEdit13, "Power", TCardFieldKind::Integer, "Мощность, КВа"},
                  {DBCheckBox1, "IsPBV", TCardFieldKind::Check, "Возможность регулирования"},
                  {PBVDelta[0], "PBVDelta1", TCardFieldKind::Float, "диапазоны регулирования"},
                  {PBVDelta[1], "PBVDelta2", TCardFieldKind::Float, "диапазоны регулирования"},
                  {PBVDelta[2], "PBVDelta3", TCardFieldKind::Float, "диапазоны регулирования"},
                  {PBVDelta[3], "PBVDelta4", TCardFieldKind::Float, "диапазоны регулирования"},
                  {PBVDelta[4], "PBVDelta5", TCardFieldKind::Float, "диапазоны регулирования"},
                  {DBMemo2, "ReplaceInfo", TCardFieldKind::Text, "Сведения о перемещениях"},
                  {DBMemo1, "Prim", TCardFieldKind::Text, "Примечание"},
                  {UnomEdit[0], "Unom1", TCardFieldKind::Float, "Номинальное напряжение, кВ"},
                  {InomEdit[0], "Inom1", TCardFieldKind::Float, "Номинальный ток, А"},
                  {UnomEdit[1], "Unom2", TCardFieldKind::Float, "Номинальное напряжение, кВ"},
                  {InomEdit[1], "Inom2", TCardFieldKind::Float, "Номинальный ток, А"},
                  {UnomEdit[2], "Unom3", TCardFieldKind::Float, "Номинальное напряжение, кВ"},
                  {InomEdit[2], "Inom3", TCardFieldKind::Float, "Номинальный ток, А"},
                  {NaznCBox, "Nazn", TCardFieldKind::List, "Назначение"},
                  {PBVPlaceCBox, "PBVPos", TCardFieldKind::List, "Положение"},
                  {KolObmotokCBox, "NObmotok", TCardFieldKind::List, "Количество обмоток"},
                  {UnionGroupCBox, "GroupUnion", TCardFieldKind::List, "Группа соединения"},
                  {SchemaCBox[0], "Schema1", TCardFieldKind::List, "Схема соединения"},
                  {SchemaCBox[1], "Schema2", TCardFieldKind::List, "Схема соединения"},
                  {SchemaCBox[2], "Schema3", TCardFieldKind::List, "Схема соединения"}});
}

// The kind row is not needed here: the bound fields are declared in the constructor, and only the
// journal grids have a load step of their own.
void TEl_TransfU_PasspForm::LoadOwn(TClientDataSet &)
{
    ElLoadJournals(*this, {ServiceVST, DefectsVST, DamagesVST});
}

// Works from the kind row rather than from the controls, so the element follows what the row
// holds.
void TEl_TransfU_PasspForm::UpdateElement()
{
    ElReReadKindRow(*this);
}
