/*
 * Runs the inspection well's card, with one depth where the drop well has two. The constructor
 * takes the shared options from SetDrainWellOptions, builds the edits and lists, binds them, and
 * couples the depth with its absolute mark through the ground level. LoadOwn must attach that
 * coupling before it marks the edits as loaded. Access, messages and the report then work on the
 * same controls, and the report reads them as they stand on the card.
 */
#include "cards/drainage/DrSeeWellForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/DepthCoupling.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/drainage/DrKolodecForm.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A list of two items whose indexes are stored.
QComboBox *IndexList(QWidget *Parent, const QString &First, const QString &Second)
{
    auto *list = new QComboBox(Parent);
    // The data repeats the position, so a stored 0 means the first text and 1 the second. Swapping
    // the texts in a call would give existing records the opposite meaning; new choices belong at
    // the end.
    list->addItem(First, 0);
    list->addItem(Second, 1);
    return list;
}

} // namespace

TDrSeeWellForm::TDrSeeWellForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TDrSeeWellForm"));
    ObjType = obDrSeeWell;
    setWindowTitle(QStringLiteral("Паспорт: Смотровой колодец"));
    resize(520, 600);
    // The word "Глубина" goes into the message for a missing edge row. It is singular because this
    // well has a single depth.
    SetDrainWellOptions(*this, Options, ObjTypes()[obDrSeeWell].Cap, QStringLiteral("Глубина"));
    // Has to follow the call above, which leaves this option to the card.
    Options.FocusName = true;

    GeoDBEdit = new QLineEdit(MainPage);
    GeoDBEdit->setObjectName(QStringLiteral("GeoDBEdit"));
    FloatField(GeoDBEdit);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), GeoDBEdit);
    // The row's helper fills both member pointers, which the binding and the coupling below rely
    // on.
    MainLayout->addRow(QStringLiteral("Глубина заложения, м"), NewDepthRow(MainPage, GlubinaEdit, GlubinaAbsEdit));
    // Height and Diam are references to the member pointers, so a call stores the new edits
    // straight in the form. The box and its edits have Qt parents and are deleted with the page.
    auto pair = [this](const QString &Group, QLineEdit *&Height, QLineEdit *&Diam) {
        auto *box = new QGroupBox(Group, MainPage);
        auto *form = new QFormLayout(box);
        Height = new QLineEdit(box);
        Diam = new QLineEdit(box);
        FloatField(Height);
        FloatField(Diam);
        form->addRow(QStringLiteral("высота, м"), Height);
        form->addRow(QStringLiteral("диаметр, мм"), Diam);
        MainLayout->addRow(box);
    };
    pair(QStringLiteral("Рабочая камера"), KVisotaEdit, KDiamEdit);
    pair(QStringLiteral("Горловина"), GVisotaEdit, GDiamEdit);
    PerehodCB = IndexList(MainPage, QStringLiteral("односторонний конус"), QStringLiteral("плита перекрытия"));
    ShodCB = IndexList(MainPage, QStringLiteral("скобы"), QStringLiteral("лестница"));
    LukCB = IndexList(MainPage, QStringLiteral("тяжелый"), QStringLiteral("легкий"));
    MainLayout->addRow(QStringLiteral("Переходная часть"), PerehodCB);
    MainLayout->addRow(QStringLiteral("Сход"), ShodCB);
    MainLayout->addRow(QStringLiteral("Люк"), LukCB);
    DBMemo1 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);

    // Ground level, depth and the remaining properties go to three different data sets. The
    // absolute mark has no binding; it is reached through the coupling alone.
    Bind(GeoDBEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(GlubinaEdit, TCardData::Edge, QStringLiteral("GlubinaIn"), TCardFieldKind::Float, QStringLiteral("Глубина заложения, м"));
    // Chamber and neck use the same row labels on the card, so the captions given here carry the
    // group's name to tell the two heights and the two diameters apart.
    Bind(KVisotaEdit, TCardData::Info, QStringLiteral("KamVisota"), TCardFieldKind::Float, QStringLiteral("Рабочая камера: высота, м"));
    Bind(KDiamEdit, TCardData::Info, QStringLiteral("KamDiam"), TCardFieldKind::Float, QStringLiteral("Рабочая камера: диаметр, мм"));
    Bind(GVisotaEdit, TCardData::Info, QStringLiteral("GorlVisota"), TCardFieldKind::Float, QStringLiteral("Горловина: высота, м"));
    Bind(GDiamEdit, TCardData::Info, QStringLiteral("GorlDiam"), TCardFieldKind::Float, QStringLiteral("Горловина: диаметр, мм"));
    Bind(PerehodCB, TCardData::Info, QStringLiteral("Perehod"), TCardFieldKind::List, QStringLiteral("Переходная часть"));
    Bind(ShodCB, TCardData::Info, QStringLiteral("Shod"), TCardFieldKind::List, QStringLiteral("Сход"));
    Bind(LukCB, TCardData::Info, QStringLiteral("Luk"), TCardFieldKind::List, QStringLiteral("Люк"));
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    // Takes the default variant, whereas the drop well chooses for itself how emptied edits
    // behave. The three edits must exist by now.
    Depths = new TDepthCoupling(GeoDBEdit, GlubinaEdit, GlubinaAbsEdit, TDepthCouplingVariant{}, this);
}

void TDrSeeWellForm::LoadOwn()
{
    // The coupling may change the edits while attaching. Marking the depth and the ground level
    // afterwards makes the result the starting point for detecting the user's changes.
    Depths->Attach();
    MarkLoaded(GlubinaEdit);
    MarkLoaded(GeoDBEdit);
}

void TDrSeeWellForm::ApplyAccessOwn()
{
    // Name, notes and technical data have separate rights, so a user may be allowed to edit the
    // notes while the dimensions stay closed.
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_DrSeeWell_Cap"), IdKontur));
    SetAccess({DBMemo1}, GetAccType(QStringLiteral("Dat_DrSeeWell_DopInfo"), IdKontur));
    const int tehn = GetAccType(QStringLiteral("Dat_DrSeeWell_Tehn"), IdKontur);
    // The technical controls are touched only below level 2; at 2 and above they keep the state
    // they already have. A new technical control must be added to this list to follow the right.
    if (tehn < 2)
        SetAccess({GeoDBEdit, GlubinaEdit, GlubinaAbsEdit, KVisotaEdit, KDiamEdit, GVisotaEdit, GDiamEdit, PerehodCB, ShodCB, LukCB}, tehn);
}

QString TDrSeeWellForm::ApplyTextOf(TCardData Data) const
{
    // Replaces the text for a refused depth and leaves the other data sets to the base class.
    if (Data == TCardData::Edge)
        return QStringLiteral("Ошибка записи данных (Глубина)");
    return TElemCardForm::ApplyTextOf(Data);
}

std::unique_ptr<TReportShablon> TDrSeeWellForm::Report()
{
    // The lists are printed as their visible text and not as the stored index: with index 1 in
    // ShodCB the report shows "лестница". A list with no selection prints as empty.
    const QMap<QString, QString> t{
        {QStringLiteral("NameMemo"), NameEdit->text()},   {QStringLiteral("Address"), AddressEdit->text()},
        {QStringLiteral("GeoMemo"), GeoDBEdit->text()},   {QStringLiteral("GlubMemo"), GlubinaEdit->text()},
        {QStringLiteral("AbsMemo"), GlubinaAbsEdit->text()}, {QStringLiteral("VisK"), KVisotaEdit->text()},
        {QStringLiteral("DiamK"), KDiamEdit->text()},     {QStringLiteral("VisG"), GVisotaEdit->text()},
        {QStringLiteral("DiamG"), GDiamEdit->text()},     {QStringLiteral("Perehod"), PerehodCB->currentText()},
        {QStringLiteral("Shod"), ShodCB->currentText()},  {QStringLiteral("Luk"), LukCB->currentText()},
        {QStringLiteral("DopInfo"), DBMemo1->toPlainText()},
    };
    // The additional parameters are not part of the map; they are fed in as a separate table from
    // their own frame.
    return CardReport(objectName(), QStringLiteral("Паспортные данные смотрового колодца"), t,
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TDrSeeWellForm::PrintBtnClick()
{
    // The report lives until the end of this statement, that is, until Preview returns.
    Report()->Preview();
}
