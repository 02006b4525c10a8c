/*
 * Adds the loads summary and the systems scheme to the common consumer card and connects them: a
 * change in the scheme recalculates the summary. Opening runs through LoadOwn, which loads the
 * scheme when Tag is 2, and FormShow, which fills the summary. The ReadsAhead methods list the
 * server reads that those steps make, so the two sides must be changed together. Report prints
 * from the widgets, and InstallHeatConsumerCards registers this card along with the system cards.
 */
#include "cards/consumer/PotrForm.h"
#include "cards/common/BuildingPages.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/consumer/SystemBands.h"
#include "cards/consumer/SystemsScheme.h"
#include "cards/consumer/GVSelevForm.h"
#include "cards/consumer/LoadsSummary.h"
#include "cards/consumer/CTPdat.h"
#include "cards/consumer/GVSposlForm.h"
#include "cards/consumer/NezavisimForm.h"
#include "cards/consumer/PotrGVS2smForm.h"
#include "cards/consumer/PotrGVSparForm.h"
#include "cards/consumer/VentForm.h"
#include "cards/consumer/ZavisimForm.h"
#include "platform/ClientDataSet.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Used by the constructor and by the static SendReadsAhead, so reads sent before a form exists are
// made for the same card kind.
const TPotrCardKind kHeatConsumer{QStringLiteral("TPotrForm"),        QStringLiteral("Паспорт: Потребитель"), -1,
                                  QStringLiteral("Dat_Potr_Caption"), QStringLiteral("Dat_Potr_VvodInfo"),  QString(),
                                  QStringLiteral("Данные по потребителю ")};

} // namespace

TPotrForm::TPotrForm(QWidget *Owner) : TPotrCardForm(Owner, kHeatConsumer)
{
    resize(640, 760);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);
    Summary = new TLoadsSummary(VvodTS);
    SumNagrsGB = Summary;
    // These members point at the summary's own edits, not at copies, so text set by Update is at
    // once what Report reads.
    OtopNagrEdit = Summary->OtopNagrEdit;
    GVSNagrEdit = Summary->GVSNagrEdit;
    VentNagrEdit = Summary->VentNagrEdit;
    SumNagrEdit = Summary->SumNagrEdit;
    MainLayout->addRow(SumNagrsGB);
    Scheme = new TSystemsScheme(VvodTS);
    // The lambda looks up Tag when called, so the scheme sees the card's current value and not the
    // one at construction.
    Scheme->CardTag = [this] { return Tag; };
    Scheme->OnChanged = [this] { UpdateLoads(); };
    // The first load's reads after the systems, as the load step makes them.
    Scheme->ReadsAfterLoad = [this](QVector<TAheadRead> &Reads) {
        // Collected apart and appended only on success, so a false result adds nothing to Reads.
        QVector<TAheadRead> loaded;
        if (LoadedReadsAhead(loaded))
            Reads << loaded;
    };
    MainLayout->addRow(Scheme);
    // The inlet data is applied before the scheme. ApplyTextOf has a message for each of these
    // two; another part added here would get the scheme's text.
    Options.ApplyOrder = {TCardData::Info, TCardData::Schema};
}

QString TPotrForm::ApplyTextOf(TCardData Data) const
{
    return Data == TCardData::Info ? QStringLiteral("Проблемы с записью данных по потребителю (Ввод)!")
                                   : QStringLiteral("Проблемы с записью данных по потребителю (Схема)!");
}

int TPotrForm::OtopSystem() const
{
    return Scheme->OtopSystem();
}

int TPotrForm::GVSSystem() const
{
    return Scheme->GVSSystem();
}

void TPotrForm::FormShow()
{
    TPotrCardForm::FormShow();
    UpdateLoads();
    // A consumer without an address offers its address first.
    if (IdAddress() <= 0 && AddressBtn->isEnabled())
        AddressEdit->setFocus();
    else
        NameEdit->setFocus();
}

namespace {
// The systems scheme's list of the installed systems (LoadOwn of a first load).
TAheadRead SystemsListRead(const TCardIds &Ids)
{
    // Both the static and the member read-ahead build the request here, so the two routes cannot
    // differ in name, arguments or dataset.
    return {QStringLiteral("GetPotrSystems"), {Ids.Id, Ids.IdObject}, {&DM->cdsDop}};
}
} // namespace

void TPotrForm::SendReadsAhead(const TCardIds &Ids)
{
    SendKindOpeningReads(Ids, kHeatConsumer, [&](QVector<TAheadRead> &Reads) { Reads << SystemsListRead(Ids); });
}

void TPotrForm::OpeningReadsAhead(QVector<TAheadRead> &Reads)
{
    TPotrCardForm::OpeningReadsAhead(Reads);
    // The same condition as in LoadOwn: with another Tag the systems are not loaded, and the list
    // would be fetched for nothing.
    if (Tag == 2)
        Reads << SystemsListRead(Ids());
}

// Repeats the call made in TLoadsSummary::Update, argument for argument and into the same dataset.
// A change to one must be made in the other.
void TPotrForm::ShownReadsAhead(QVector<TAheadRead> &Reads)
{
    // The loads summary (FormShow).
    Reads << TAheadRead{QStringLiteral("CTPDat"), {0, 0, fId, 3, QString(), 0}, {&DM->cdsDop}};
}

void TPotrForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
    if (Tag != 2)
        return;
    // The scheme must know its element before it fills lists or loads systems, so this call stays
    // first.
    Scheme->SetElement(fId, IdObject, IdKontur, ObjType, IdNetwork, NetBase);
    Scheme->FillLists();
    Scheme->LoadSystems();
}

void TPotrForm::UpdateLoads()
{
    Summary->Update(fId);
}

void TPotrForm::ApplyAccessOwn()
{
    TPotrCardForm::ApplyAccessOwn();
    const int caption = GetAccType(Kind().CaptionKey, IdKontur);
    // Deleting the address needs level 2: a caption level of 1 is passed on as 0, not as 1. This
    // follows the base call so that the stricter rule is applied last.
    SetAccess({DelAddressSB}, caption < 2 ? 0 : 2);
    SystemsAcc = GetAccType(QStringLiteral("Dat_Potr_Systems"), IdKontur);
    Scheme->ApplyAccess(SystemsAcc, [this](const QString &Key) { return GetAccType(Key, IdKontur); });
}

bool TPotrForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The address edit without an address opens the address pick on a click, and on Enter.
    if (Watched == AddressEdit && AddressEdit->isEnabled()) {
        // With an address set the click goes on to the edit as usual. Returning true consumes the
        // event, so the edit does not also handle the click that opened the pick.
        if (Event->type() == QEvent::MouseButtonPress && IdAddress() <= 0) {
            AddressBtnClick();
            return true;
        }
        if (Event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            // The keypad's Enter arrives with KeypadModifier, which is masked out so that it
            // counts as a plain Enter; Ctrl+Enter or Shift+Enter still passes to the base filter.
            // This branch does not look at IdAddress, so Enter opens the pick for a consumer that
            // already has an address.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                AddressBtnClick();
                return true;
            }
        }
    }
    return TPotrCardForm::eventFilter(Watched, Event);
}

std::unique_ptr<TReportShablon> TPotrForm::Report()
{
    QMap<QString, QString> t = PrintTexts();
    // The loads are taken as shown, so the print has the same unit and rounding as the card, and
    // zeros after a failed read.
    t[QStringLiteral("Otop")] = OtopNagrEdit->text();
    t[QStringLiteral("GVS")] = GVSNagrEdit->text();
    t[QStringLiteral("Vent")] = VentNagrEdit->text();
    t[QStringLiteral("Summ")] = SumNagrEdit->text();
    // The installed systems come from the scheme's present state and check boxes, which select
    // what the bands are built for.
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds =
        SystemBandFeeds({fId, IdObject, IdKontur, Scheme->OtopSystem(), Scheme->GVSSystem(), Scheme->VentNVCB->isChecked(), Scheme->VentVVCB->isChecked()});
    feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(QStringLiteral("TPotrForm"), windowTitle(), t, feeds);
}

void InstallHeatConsumerCards()
{
    // SendReadsAhead is registered next to the factory because it is static and can run before the
    // card exists.
    RegisterCardWindow(QStringLiteral("TPotrForm"), [](QWidget *Owner) -> TVLPassport * { return new TPotrForm(Owner); },
                       &TPotrForm::SendReadsAhead);
    InstallZavisimCard();
    InstallNezavisimCard();
    InstallVentCards();
    InstallPotrGVS2smCard();
    InstallPotrGVSparCard();
    InstallGVSposlCards();
    InstallGVSelevCard();
    InstallCTPCard();
}
