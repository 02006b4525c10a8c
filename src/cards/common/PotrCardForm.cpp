/*
 * Builds the consumer card's main page and supplies the steps that are particular to a consumer:
 * its system row, building pages, caption refresh, access and print texts. The constructor lays
 * out the edits, binds each to a dataset field and fills Options; the overrides below then mostly
 * hand their work to fPages or to the server. fKind steers it all: a SystemKind below 0 leaves out
 * the flow row, its binding and the read sent ahead for it. The system row's arguments appear both
 * in OpenSystemRow and in SystemRowReadAhead and have to be kept equal.
 */
#include "cards/common/PotrCardForm.h"
#include "cards/common/BuildingPages.h"
#include "model/elements/Potreb.h"
#include "platform/ClientDataSet.h"
#include "platform/KeptSizeLabel.h"
#include "platform/MessageBox.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

// Kind is copied into fKind, so the caller may pass a temporary. The base builds the pages
// MainPage and UtochnenieTS, which the code below fills and reorders.
TPotrCardForm::TPotrCardForm(QWidget *Owner, const TPotrCardKind &Kind)
    : TElemCardForm(Owner, QStringLiteral("Ввод"), QStringLiteral("Уточнения")), fKind(Kind)
{
    setObjectName(Kind.Card);
    setWindowTitle(Kind.Caption);
    resize(600, 560);
    VvodTS = MainPage;
    AbonEdit = new QLineEdit(MainPage);
    GeoDBEdit = new QLineEdit(MainPage);
    EtagiDBEdit = new QLineEdit(MainPage);
    VisotaDBEdit = new QLineEdit(MainPage);
    DBEdit1 = new QLineEdit(MainPage);
    VvodDopInfoDBMemo = new QPlainTextEdit(MainPage);
    VvodDopInfoDBMemo->setMaximumHeight(70);
    for (QLineEdit *e : {GeoDBEdit, VisotaDBEdit, DBEdit1})
        FloatField(e);
    // The number of floors takes digits alone, matching its Integer binding below; the three edits
    // above are bound as Float.
    DigitsField(EtagiDBEdit);
    InsertKeptLabelRow(MainLayout, 1, QStringLiteral("Абонентский №"), AbonEdit);
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Геодезия, м"), GeoDBEdit);
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Этажность"), EtagiDBEdit);
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Высота, м"), VisotaDBEdit);
    // A kind without a system row of its own (the heat consumer) has no flow row.
    if (Kind.SystemKind >= 0)
        InsertKeptLabelRow(MainLayout, -1, Kind.FlowLabel, DBEdit1);
    else
        DBEdit1->hide();
    // The edits of this one page are spread over several datasets: geodesy lives in Schema, the
    // flow in System, and the rest in Info. An edit moved to another dataset also changes which
    // step of ApplyOrder writes it.
    Bind(AbonEdit, TCardData::Info, QStringLiteral("AbonNumber"), TCardFieldKind::Text, QStringLiteral("Абонентский №"));
    Bind(GeoDBEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(EtagiDBEdit, TCardData::Info, QStringLiteral("Etazh"), TCardFieldKind::Integer, QStringLiteral("Этажность"));
    Bind(VisotaDBEdit, TCardData::Info, QStringLiteral("Visota"), TCardFieldKind::Float, QStringLiteral("Высота, м"));
    if (Kind.SystemKind >= 0)
        Bind(DBEdit1, TCardData::System, QStringLiteral("Rashod"), TCardFieldKind::Float, Kind.FlowLabel);
    Bind(VvodDopInfoDBMemo, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));

    // The kind of building pages is looked up by the window name, so a changed Kind.Card affects
    // more than the object name.
    fPages = new TBuildingPages(this, PageControl, 1, BuildingPagesKind(Kind.Card), true);
    // "Уточнения" comes last.
    PageControl->tabBar()->moveTab(PageControl->indexOf(UtochnenieTS), PageControl->count() - 1);

    // Message set D: every dataset's refusal told, the save going on and failing.
    Options.Messages = TCardMessageSet::D;
    Options.CheckName = false;
    Options.HasAddress = true;
    // Has to agree with the condition under which Rashod was bound above: a card without a system
    // row has no field in that dataset.
    Options.SystemRow = Kind.SystemKind >= 0;
    Options.FocusName = false;
    // The parts are joined without separators, so NotFoundInfo has to bring its own trailing space
    // before the caption.
    Options.NotFoundInfoText = Kind.NotFoundInfo + Kind.Caption + QStringLiteral(" не найдены!");
    Options.NotFoundSystemText = QStringLiteral("Данные по потребителю ") + Kind.Caption + QStringLiteral(" не найдены!");
    Options.ApplyOrder = {TCardData::Info, TCardData::System, TCardData::Edge, TCardData::Schema};
    // The same key governs the number fields in ApplyAccessOwn; the caption fields there follow
    // CaptionKey instead.
    Options.AccessKey = Kind.MainKey;
}

// Make is called on each access, so callers get pages that are ready to use. The method can be
// const because only the object behind the pointer changes.
TBuildingPages *TPotrCardForm::Pages() const
{
    fPages->Make();
    return fPages;
}

// Only the system and depth datasets have wording of their own here; the others, Info and Schema
// among them, fall back to the base's text.
QString TPotrCardForm::ApplyTextOf(TCardData Data) const
{
    switch (Data) {
    case TCardData::System: return QStringLiteral("Проблемы с записью данных по потребителю (Гидравлика)");
    case TCardData::Edge: return QStringLiteral("Проблемы с записью данных по потребителю (Глубины)");
    default: return TElemCardForm::ApplyTextOf(Data);
    }
}

void TPotrCardForm::OpenSystemRow()
{
    // Mode 0 positions the row; when it positioned none, mode 1 makes it and mode 0 again.
    auto position = [this] {
        // A local copy is passed by reference, which keeps the shared setting in ParamSet out of
        // the server call's reach.
        int ispDiam = ParamSet.Tables.IspDiam;
        return DM->AppServerThenOpen(QStringLiteral("PotrSystems"), {fId, IdObject, IdKontur, VarRef(ispDiam), -1, fKind.SystemKind, 0},
                                     {&DM->cdsPotrSystem})
            .toInt();
    };
    // An answer other than 0 means the row was found and cdsPotrSystem is already open on it. For
    // a new consumer the answer is 0, and the sequence becomes mode 0, mode 1, mode 0.
    if (position() != 0)
        return;
    // The dataset opened by the first attempt is closed before the row is made, so that the last
    // position() reads it afresh.
    DM->cdsPotrSystem.Close();
    int ispDiam = ParamSet.Tables.IspDiam;
    DM->AppServer(QStringLiteral("PotrSystems"), {fId, IdObject, IdKontur, VarRef(ispDiam), -1, fKind.SystemKind, 1});
    DM->cdsPotrSystem.Close();
    position();
}

namespace {
// OpenSystemRow's first call.
void SystemRowReadAhead(QVector<TAheadRead> &Reads, const TCardIds &Ids, const TPotrCardKind &Kind)
{
    // Only the mode 0 read is sent ahead. Making a row with mode 1 depends on its answer and stays
    // in OpenSystemRow.
    if (Kind.SystemKind >= 0)
        Reads << TAheadRead{QStringLiteral("PotrSystems"), {Ids.Id, Ids.IdObject, Ids.IdKontur, ParamSet.Tables.IspDiam, -1, Kind.SystemKind, 0},
                            {&DM->cdsPotrSystem}};
}
} // namespace

void TPotrCardForm::SendKindOpeningReads(const TCardIds &Ids, const TPotrCardKind &Kind, const std::function<void(QVector<TAheadRead> &)> &Own)
{
    // The options the constructor sets leave the common reads as they are by default.
    SendOpeningReads(Ids, TCardOptions{}, [&](QVector<TAheadRead> &Reads) {
        // The system row goes first and the network's own reads follow it. Own may be empty, as it
        // is by default, and calling an empty std::function would throw.
        SystemRowReadAhead(Reads, Ids, Kind);
        if (Own)
            Own(Reads);
    });
}

void TPotrCardForm::OpeningReadsAhead(QVector<TAheadRead> &Reads)
{
    // Same read as SendKindOpeningReads adds, but with the ids and kind of this already bound
    // card.
    SystemRowReadAhead(Reads, Ids(), fKind);
}

bool TPotrCardForm::AddressReadsAhead(QVector<TAheadRead> &Reads, int IdAddress)
{
    // Ids below 1 stand for no address, so there is nothing of the building to read ahead.
    if (IdAddress >= 1)
        fPages->ReadsAhead(Reads, IdAddress);
    return true;
}

void TPotrCardForm::LoadOwn() {}

void TPotrCardForm::AddressChanged()
{
    fPages->SetIdAddress(IdAddress(), IdKontur);
}

bool TPotrCardForm::CheckOwn()
{
    // The pages prepare their data here, ahead of SaveBuildingInfo in SaveLinked, and their answer
    // becomes the card's.
    return fPages->PrepareSave();
}

bool TPotrCardForm::SaveLinked()
{
    return fPages->SaveBuildingInfo();
}

void TPotrCardForm::RefreshOwn()
{
    // The cast also gives null when Element is null, as it is for a card opened by ids on an
    // element that is not loaded; the save then has no caption to renew.
    auto *potr = dynamic_cast<TPotreb *>(Element);
    if (!potr)
        return;
    // The caption follows the address, the subscriber number and the name as stored.
    potr->UpdateAddress(IdAddress(), AbonEdit->text(), NameEdit->text());
}

void TPotrCardForm::ApplyAccessOwn()
{
    // Subscriber number, name and address make up the element's caption and share one access
    // level; the technical fields have another. A user may therefore edit the flow but not the
    // address, or the reverse.
    const int caption = GetAccType(fKind.CaptionKey, IdKontur);
    SetAccess({AbonEdit, NameEdit, AddressEdit, AddressBtn}, caption);
    if (caption < 2)
        AddressEdit->setEnabled(false);
    SetAccess({DBEdit1, GeoDBEdit, EtagiDBEdit, VisotaDBEdit, VvodDopInfoDBMemo}, GetAccType(fKind.MainKey, IdKontur));
}

void TPotrCardForm::PrintBtnClick()
{
    RunShowingErrors([&] {
        // A null report simply shows nothing; errors raised while building or previewing it are
        // handled by RunShowingErrors.
        if (auto report = Report())
            report->Preview();
    });
}

QMap<QString, QString> TPotrCardForm::PrintTexts() const
{
    QMap<QString, QString> t;
    // The comma is added only with a name: address "A" and name "B" print as "A,B", while an empty
    // name leaves just "A".
    t[QStringLiteral("NameMemo")] = AddressEdit->text() + (NameEdit->text().isEmpty() ? QString() : QStringLiteral(",") + NameEdit->text());
    t[QStringLiteral("Abon")] = AbonEdit->text();
    t[QStringLiteral("Geo")] = GeoDBEdit->text();
    t[QStringLiteral("Etazh")] = EtagiDBEdit->text();
    t[QStringLiteral("Vis")] = VisotaDBEdit->text();
    t[QStringLiteral("Rashod")] = DBEdit1->text();
    t[QStringLiteral("DopInfo1")] = VvodDopInfoDBMemo->toPlainText();
    // The pages add the building block to the same map last, after the card's own keys are set.
    fPages->PrintTexts(t);
    return t;
}
