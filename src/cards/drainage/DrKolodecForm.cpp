/*
 * Runs the drop well's card and holds the setup it shares with the inspection well's card. The
 * constructor applies the shared options, builds the edits, binds them to three data sets (schema,
 * info and edge) and finally couples the inlet and outlet depths with their absolute marks. Both
 * couplings work on the same ground level edit, so a change there concerns both rows. LoadOwn
 * attaches the couplings once the data is in the edits. The pumping station box then governs its
 * group, the well's picture and what the report prints.
 */
#include "cards/drainage/DrKolodecForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/DepthCoupling.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/drainage/DrSeeWellForm.h"
#include "model/elements/DrainWells.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

// Covers what the two wells have in common. FocusName is not set here, since the wells differ in
// it, so each constructor sets it after this call.
void SetDrainWellOptions(TElemCardForm &Card, TCardOptions &Options, const QString &KindCaption, const QString &DepthWord)
{
    // The tab is looked up by its page, so the caption lands on the right one wherever the page
    // stands.
    Card.PageControl->setTabText(Card.PageControl->indexOf(Card.MainPage), QStringLiteral("Параметры"));
    const QString missing = QStringLiteral("Не удалось найти данные по объекту \"%1\" [%2]");
    Options.Messages = TCardMessageSet::C;
    // The two-argument arg replaces both marks in one pass, so a "%2" inside the caption would not
    // be expanded by mistake. With KindCaption "Колодец" the text ends in "Колодец" [Схема].
    Options.NotFoundSchemaText = missing.arg(KindCaption, QStringLiteral("Схема"));
    Options.NotFoundInfoText = missing.arg(KindCaption, QStringLiteral("Инфо"));
    Options.NotFoundEdgeText = missing.arg(KindCaption, DepthWord);
    Options.OutletRow = true;
    // The three data sets listed are the ones the wells' edits are bound to. A binding to another
    // set would need its place in this order.
    Options.ApplyOrder = {TCardData::Schema, TCardData::Info, TCardData::Edge};
    Options.HasAddress = true;
    Card.IstBtn->setVisible(true);
}

TDrKolodecForm::TDrKolodecForm(QWidget *Owner) : TElemCardForm(Owner)
{
    setObjectName(QStringLiteral("TDrKolodecForm"));
    ObjType = obDrKolodec;
    setWindowTitle(QStringLiteral("Паспорт: Перепадный колодец"));
    resize(520, 600);
    SetDrainWellOptions(*this, Options, ObjTypes()[obDrKolodec].Cap, QStringLiteral("Глубины"));
    Options.FocusName = false;

    GeoDBEdit = new QLineEdit(MainPage);
    GeoDBEdit->setObjectName(QStringLiteral("GeoDBEdit"));
    FloatField(GeoDBEdit);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), GeoDBEdit);
    // NewDepthRow creates both edits and sets the two member pointers passed to it. The tooltips,
    // bindings and couplings that use these pointers must come after it.
    MainLayout->addRow(QStringLiteral("Глубина входа, м"), NewDepthRow(MainPage, VhGlubinaEdit, VhGlubinaAbsEdit));
    VhGlubinaAbsEdit->setToolTip(QStringLiteral("Абсолютная глубина входа"));
    MainLayout->addRow(QStringLiteral("Глубина выхода, м"), NewDepthRow(MainPage, VihGlubinaEdit, VihGlubinaAbsEdit));
    VihGlubinaAbsEdit->setToolTip(QStringLiteral("Абсолютная глубина выхода"));
    DBEdit7 = new QLineEdit(MainPage);
    FloatField(DBEdit7);
    MainLayout->addRow(QStringLiteral("Максимальный расход, л/с"), DBEdit7);
    IsNasosCB = new QCheckBox(QStringLiteral("Повысительная насосная станция"), MainPage);
    MainLayout->addRow(QString(), IsNasosCB);
    PNSGB = new QGroupBox(QStringLiteral("ПНС"), MainPage);
    auto *pns = new QFormLayout(PNSGB);
    DBEdit2 = new QLineEdit(PNSGB);
    DBEdit3 = new QLineEdit(PNSGB);
    DBEdit1 = new QLineEdit(PNSGB);
    // The flow and the head take numbers. The brand, DBEdit2, is free text and gets no number
    // handling.
    FloatField(DBEdit3);
    FloatField(DBEdit1);
    pns->addRow(QStringLiteral("Марка"), DBEdit2);
    pns->addRow(QStringLiteral("Расход, л/с"), DBEdit3);
    pns->addRow(QStringLiteral("Напор, м"), DBEdit1);
    MainLayout->addRow(PNSGB);
    DBMemo1 = new QPlainTextEdit(MainPage);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);

    // The ground level belongs to the schema, the two depths to the edge and the rest to the info
    // data. The absolute marks are not bound here, because the couplings tie them to the ground
    // level and the depths.
    Bind(GeoDBEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(VhGlubinaEdit, TCardData::Edge, QStringLiteral("GlubinaIn"), TCardFieldKind::Float, QStringLiteral("Глубина входа, м"));
    Bind(VihGlubinaEdit, TCardData::Edge, QStringLiteral("GlubinaOut"), TCardFieldKind::Float, QStringLiteral("Глубина выхода, м"));
    Bind(DBEdit7, TCardData::Info, QStringLiteral("MaxRashod"), TCardFieldKind::Float, QStringLiteral("Максимальный расход, л/с"));
    Bind(IsNasosCB, TCardData::Info, QStringLiteral("IsNas"), TCardFieldKind::Check, QStringLiteral("Повысительная насосная станция"));
    Bind(DBEdit2, TCardData::Info, QStringLiteral("MarkaNas"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DBEdit3, TCardData::Info, QStringLiteral("Rashod"), TCardFieldKind::Float, QStringLiteral("Расход, л/с"));
    Bind(DBEdit1, TCardData::Info, QStringLiteral("Napor"), TCardFieldKind::Float, QStringLiteral("Напор, м"));
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    // The drop well leaves an emptied depth empty; an emptied mark shows "0".
    TDepthCouplingVariant v;
    v.EmptyBecomesZero = false;
    v.EmptyMarkBecomesZero = true;
    // The couplings are created last because they need the finished edits. They share one variant,
    // so inlet and outlet treat emptied edits in the same way.
    Inlet = new TDepthCoupling(GeoDBEdit, VhGlubinaEdit, VhGlubinaAbsEdit, v, this);
    Outlet = new TDepthCoupling(GeoDBEdit, VihGlubinaEdit, VihGlubinaAbsEdit, v, this);
    // Unlike clicked, toggled also fires when code changes the box, but it stays silent when the
    // state is the same as before. LoadOwn therefore calls the handler itself.
    connect(IsNasosCB, &QCheckBox::toggled, this, [this] { IsNasosCBClick(); });
}

void TDrKolodecForm::IsNasosCBClick()
{
    // Disabling a group box disables the edits inside it but keeps their texts, so checking the
    // box again brings the station's data back.
    PNSGB->setEnabled(IsNasosCB->isChecked());
}

void TDrKolodecForm::LoadOwn()
{
    // Attaching may write into the edits, so it has to come before MarkLoaded. In the reverse
    // order the card would take those values for changes made by the user.
    Inlet->Attach();
    Outlet->Attach();
    for (QWidget *w : {static_cast<QWidget *>(GeoDBEdit), static_cast<QWidget *>(VhGlubinaEdit), static_cast<QWidget *>(VihGlubinaEdit)})
        MarkLoaded(w);
    IsNasosCBClick();
}

void TDrKolodecForm::ApplyAccessOwn()
{
    SetAccess({NameEdit}, GetAccType(QStringLiteral("Dat_DrKolodec_Cap"), IdKontur));
    SetAccess({DBMemo1}, GetAccType(QStringLiteral("Dat_DrKolodec_DopInfo"), IdKontur));
    const int tehn = GetAccType(QStringLiteral("Dat_DrKolodec_Tehn"), IdKontur);
    // From level 2 on the controls are left as they are. A lower level is applied to them
    // together, with the absolute marks included, since an open mark would be a second way to the
    // depth.
    if (tehn < 2)
        SetAccess({GeoDBEdit, VhGlubinaEdit, VhGlubinaAbsEdit, VihGlubinaEdit, VihGlubinaAbsEdit, IsNasosCB}, tehn);
}

void TDrKolodecForm::RefreshOwn()
{
    // The picture follows the box as it stands on the card. The cast gives null for a missing
    // element or one of another class, and then nothing is drawn anew.
    if (auto *well = dynamic_cast<TDrainKolodec *>(Element))
        well->SetPics(IsNasosCB->isChecked());
}

QString TDrKolodecForm::ApplyTextOf(TCardData Data) const
{
    // The base class supplies the texts for the other data sets; the edge has its own because here
    // it holds two depths.
    if (Data == TCardData::Edge)
        return QStringLiteral("Ошибка записи данных (Глубины)");
    return TElemCardForm::ApplyTextOf(Data);
}

std::unique_ptr<TReportShablon> TDrKolodecForm::Report()
{
    // The report takes its values from the edits, so unsaved changes are printed too. With the box
    // off, a brand still standing in the disabled group is left out: PNS becomes "Нет" and Marka,
    // RashPNS and Napor are empty.
    const bool pns = IsNasosCB->isChecked();
    const QMap<QString, QString> t{
        {QStringLiteral("NameMemo"), NameEdit->text()},      {QStringLiteral("Address"), AddressEdit->text()},
        {QStringLiteral("GeoMemo"), GeoDBEdit->text()},      {QStringLiteral("GlubV"), VhGlubinaEdit->text()},
        {QStringLiteral("AbsV"), VhGlubinaAbsEdit->text()},  {QStringLiteral("GlubVih"), VihGlubinaEdit->text()},
        {QStringLiteral("AbsVih"), VihGlubinaAbsEdit->text()}, {QStringLiteral("Rash"), DBEdit7->text()},
        {QStringLiteral("PNS"), pns ? QStringLiteral("Да") : QStringLiteral("Нет")},
        {QStringLiteral("Marka"), pns ? DBEdit2->text() : QString()},
        {QStringLiteral("RashPNS"), pns ? DBEdit3->text() : QString()},
        {QStringLiteral("Napor"), pns ? DBEdit1->text() : QString()},
        {QStringLiteral("DopInfo"), DBMemo1->toPlainText()},
    };
    // The object name set in the constructor doubles as the report's name, so renaming the form
    // also changes which name is passed here.
    return CardReport(objectName(), QStringLiteral("Паспортные данные перепадного колодца"), t,
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TDrKolodecForm::PrintBtnClick()
{
    // The temporary pointer owns the report and frees it as soon as Preview returns, so nothing
    // may hold on to the report after that.
    Report()->Preview();
}

void InstallDrainWellCards()
{
    // The cards are entered by object kind in the shared kind table. Each call of the function
    // creates a new form that is handed its owner widget.
    ObjTypes()[obDrKolodec].PassportClass = [](QWidget *Owner) -> TVLPassport * { return new TDrKolodecForm(Owner); };
    ObjTypes()[obDrSeeWell].PassportClass = [](QWidget *Owner) -> TVLPassport * { return new TDrSeeWellForm(Owner); };
}
