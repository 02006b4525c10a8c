/*
 * Draws the inlet diagram of an element's heat-consumption systems and keeps it in step with the
 * server. The heating list, the hot-water list and the two ventilation boxes lead to ShowSystem,
 * which shows or hides a kind's panel and calls PotrSystems with mode 1 to create, 0 to read or 2
 * to delete. SetElement has to come first, since its ids go into those calls and its network base
 * decides the hot-water list and the access to the heating list. OtopTag and GVSoldIndex hold the
 * last accepted codes, against which a new choice is compared, and a refused question puts the old
 * choice back. LoadSystems replays the same handlers for the systems the server reports, and
 * Rebuild does so after a failed delete.
 */
#include "cards/consumer/SystemsScheme.h"
#include "cards/common/CardRegistry.h"
#include "cards/consumer/SystemCardForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/RowRunTabs.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace {

// A picture of the diagram: a framed box with its caption, drawn by the program once per
// caption, colour, size and font.
QPixmap DrawSchemePicture(const QString &Text, const QColor &Color, QSize Size)
{
    QPixmap p(Size);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setPen(QPen(Color, 2));
    // The two-pixel pen straddles the rectangle's edge, so the frame is inset to stay inside the
    // pixmap: a 44x30 picture gets a 41x27 rectangle at (1, 1).
    g.drawRect(QRect(QPoint(1, 1), Size - QSize(3, 3)));
    g.drawText(p.rect(), Qt::AlignCenter, Text);
    return p;
}

QPixmap SchemePicture(const QString &Text, const QColor &Color, QSize Size = QSize(44, 30))
{
    // Pictures are shared between panels and kept for the life of the program. The font is part of
    // the key because the caption is drawn into the pixmap, so a changed application font must not
    // find the old drawing.
    static QHash<QString, QPixmap> kept;
    const QString key = QStringLiteral("%1|%2|%3x%4|").arg(Color.rgba()).arg(Text).arg(Size.width()).arg(Size.height()) + QApplication::font().key();
    if (const auto it = kept.constFind(key); it != kept.constEnd())
        return *it;
    // The whole store is dropped at 256 pictures instead of tracking their use. Icons already set
    // are not affected, as they hold their own copies of the pixmap.
    if (kept.size() >= 256)
        kept.clear();
    return *kept.insert(key, DrawSchemePicture(Text, Color, Size));
}

// The panels of the diagram in their stacking and focus order: kind, panel name, caption,
// picture key, pictures, pipe ends.
struct TPanelSpec
{
    // The kind is the code sent to PotrSystems and the index of fPanels, not the position in the
    // table: the last row is kind 13.
    int kind;
    const char *panel, *caption, *key;
    std::initializer_list<const char *> pictures;
    bool valves;
};
// MadePanel derives both the stacking and the tab order from the order of these rows, so moving a
// row changes which panel covers another. The first picture of a row matters too: it is the one
// SetConnectionPicture and the open hot-water number redraw.
const TPanelSpec kPanels[] = {
    {0, "PanelZavisim", "отоп.", "Dat_Potr_ZSO", {"Podogr_Otop"}, false},
    {1, "NezavisimPanel", "Независ. СО", "Dat_Potr_NZSO", {"Image27"}, false},
    {2, "PanelGVSpar", "ГВС параллельная", "Dat_Potr_GVSpar", {"Image10"}, false},
    {3, "PanelGVS2sm", "ГВС 2-ступ. смеш.", "Dat_Potr_GVS2stup", {"Podogr_GVSsm1", "Podogr_GVSsm2"}, true},
    {4, "PanelGVSsp", "ГВС 2-ступ. посл.", "Dat_Potr_GVSposlZSO", {"Image18", "Image23", "Image24"}, true},
    {5, "GVS1spPanel", "ГВС 1-ступ.", "Dat_Potr_GVSpredZSO", {"GVS1stupZSO", "GVS1stup1"}, true},
    {6, "GVSelevPanel", "ГВС откр.", "Dat_Potr_GVSdros", {"Image20"}, false},
    {7, "PanelVnv", "вент. НВ", "Dat_Potr_Vnv", {"Podogr_Vnv"}, false},
    {8, "PanelVvv", "вент. ВВ", "Dat_Potr_Vvv", {"Podogr_Vvv"}, false},
    {13, "PanelGVSspNSO", "ГВС 2-ступ. посл. + НСО", "Dat_Potr_GVSposlNSO", {"Image9"}, true},
};

// The hot-water system's type in GetPotrSystems and its code, in the order looked for.
const struct
{
    // LoadSystems takes the first type found and stops, so the order decides when the server
    // reports more than one hot-water system. SendSystemsAhead walks the same table to arrive at
    // the same choice.
    const char *type;
    int code;
} kHotTypes[] = {{"GVSpar", 1}, {"GVS2sm", 2}, {"GVSsp", 3}, {"GVSspNSO", 6}, {"GVSel", 4}, {"GVS1p", 5}};
// The hot-water codes with their system kinds.
const int kHotWaterKinds[][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 5}, {6, 13}};

// The hot-water schemes that include the building's heating.
bool HeatingIncluded(int Code)
{
    // These are list codes, not kinds: they stand for kinds 4, 5 and 13. A scheme with one of them
    // cannot stand beside a separate heating system, so choosing either side removes the other.
    return Code == 3 || Code == 5 || Code == 6;
}

// Where a kind's panel stands, relative to the inlet picture or fixed.
QPoint PanelPlace(int Kind, const QPoint &Inlet)
{
    switch (Kind) {
    case 0:
    case 1: return Inlet + QPoint(136, 2);
    case 2:
    case 3: return Inlet + QPoint(11, 40);
    case 4:
    case 5: return Inlet + QPoint(6, -5);
    case 13: return QPoint(169, 29);
    case 6: return QPoint(167, 72);
    case 7: return Inlet + QPoint(136, 100);
    default: return Inlet + QPoint(260, 100);
    }
}

// The code of a list's chosen item; 0 for none or the first item.
int ChosenCode(const QComboBox *Box)
{
    // The first item of both lists is "не установлена" with code 0, so no choice and the first
    // item give the same answer.
    return Box->currentIndex() <= 0 ? 0 : Box->currentData().toInt();
}

// Chooses the first item, then the first item of the code.
void ChooseCode(QComboBox *Box, int Code)
{
    // A code the list does not hold, such as 1 in the short hot-water list, leaves "не
    // установлена" chosen. Setting the index from code does not emit activated, so callers must
    // run the change handler themselves.
    Box->setCurrentIndex(0);
    const int i = Box->findData(Code);
    if (i >= 0)
        Box->setCurrentIndex(i);
}

} // namespace

// Maps a hot-water list code to its system kind, for example 4 to 6 and 6 to 13. The 0 for an
// unknown code is also the kind of the dependent heating, so callers must take it as "no hot
// water", as SetHotWater does.
int HotWaterKind(int Code)
{
    for (const auto &k : kHotWaterKinds)
        if (k[0] == Code)
            return k[1];
    return 0;
}

// The hook runs before the popup opens, while the list still holds the old choice; GVSCBoxDropDown
// relies on this to note the code being left.
void TSchemeCombo::showPopup()
{
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void TSchemeCombo::keyPressEvent(QKeyEvent *Event)
{
    // The systems change with the mouse only.
    Event->accept();
}

TSystemsScheme::TSystemsScheme(QWidget *Parent, const TSystemsSchemeOptions &Options) : QWidget(Parent), fOptions(Options)
{
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    SystemsGB = new TRowRunGroupBox(QStringLiteral(" Установленные системы теплопотребления "), this);
    auto *g = new QGridLayout(SystemsGB);
    OtopCBox = new TSchemeCombo(SystemsGB);
    OtopCBox->setObjectName(QStringLiteral("OtopCBox"));
    GVSCBox = new TSchemeCombo(SystemsGB);
    GVSCBox->setObjectName(QStringLiteral("GVSCBox"));
    GVSLab = new QLabel(QStringLiteral("Система ГВС"), SystemsGB);
    VentNVCB = new QCheckBox(QStringLiteral("Вентил. нагрев НВ"), SystemsGB);
    VentVVCB = new QCheckBox(QStringLiteral("Вентил. нагрев ВВ"), SystemsGB);
    g->addWidget(new QLabel(QStringLiteral("Система отопления"), SystemsGB), 0, 0);
    g->addWidget(OtopCBox, 0, 1);
    g->addWidget(GVSLab, 1, 0);
    g->addWidget(GVSCBox, 1, 1);
    g->addWidget(VentNVCB, 0, 2);
    g->addWidget(VentVVCB, 1, 2);
    top->addWidget(SystemsGB);

    Diagram = new QWidget(this);
    Diagram->setFixedSize(440, 230);
    top->addWidget(Diagram);
    Image4 = new QLabel(Diagram);
    Image4->setPixmap(SchemePicture(QStringLiteral("Ввод"), Qt::black, QSize(60, 80)));
    Image4->setGeometry(8, 70, 60, 80);
    // Connectors start hidden and are shared by kinds: Image1 and Image2 serve both heatings,
    // Image25 serves kinds 2 and 3, and ImVent_Vv follows the ventilation boxes.
    const auto connector = [this](const QRect &R) {
        auto *l = new QLabel(Diagram);
        l->setFrameStyle(QFrame::HLine | QFrame::Plain);
        l->setGeometry(R);
        l->hide();
        return l;
    };
    Image1 = connector(QRect(68, 90, 76, 3));
    Image2 = connector(QRect(68, 130, 76, 3));
    Image25 = connector(QRect(30, 150, 3, 40));
    ImVent_Vv = connector(QRect(200, 190, 60, 3));
    // The panels are made when first needed (MadePanel).


    OtopCBox->OnDropDown = [] {};
    GVSCBox->OnDropDown = [this] { GVSCBoxDropDown(); };
    // activated comes from the user's choice only, while toggled below also fires on setChecked
    // from code. That is why loading calls the list handlers explicitly but merely ticks the
    // ventilation boxes.
    connect(OtopCBox, &QComboBox::activated, this, [this] { RunShowingErrors([this] { OtopCBoxChange(true); }); });
    connect(GVSCBox, &QComboBox::activated, this, [this] { RunShowingErrors([this] { GVSCBoxChange(); }); });
    connect(VentNVCB, &QCheckBox::toggled, this, [this] { RunShowingErrors([this] { VentNVCBClick(); }); });
    connect(VentVVCB, &QCheckBox::toggled, this, [this] { RunShowingErrors([this] { VentVVCBClick(); }); });
    FillLists();
}

QToolButton *TSystemsScheme::Picture(QWidget *Parent, const QString &Text, int Kind)
{
    auto *b = new QToolButton(Parent);
    b->setAutoRaise(true);
    b->setIcon(SchemePicture(Text, Kind <= 1 ? Qt::red : Kind >= 7 && Kind <= 8 ? Qt::darkGreen : Qt::blue));
    b->setIconSize(QSize(44, 30));
    connect(b, &QToolButton::clicked, this, [this, Kind] { RunShowingErrors([this, Kind] { OpenSystemCard(Kind); }); });
    return b;
}

// Returns the panel of a kind, building it on first use. One pass over kPanels finds the kind's
// row and its made neighbours: with panels 0 and 7 present and kind 3 asked for, "before" becomes
// the last focusable widget of panel 0 and "above" becomes panel 7.
TSystemsScheme::TSystemPanel &TSystemsScheme::MadePanel(int Kind)
{
    if (const auto it = fPanels.find(Kind); it != fPanels.end())
        return *it;
    const TPanelSpec *spec = nullptr;
    QWidget *before = VentVVCB;   // the last widget taking the focus before the panel's
    QWidget *above = nullptr;     // the first panel made that stands above it
    for (const TPanelSpec &p : kPanels) {
        if (p.kind == Kind) {
            spec = &p;
            continue;
        }
        const auto made = fPanels.constFind(p.kind);
        if (made == fPanels.constEnd())
            continue;
        // Until the kind's own row is met, each made panel moves the focus predecessor forward;
        // after it, only the first made panel counts, as the new one has to lie just beneath it.
        if (!spec) {
            for (QWidget *w : made->Panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->focusPolicy() != Qt::NoFocus)
                    before = w;
        } else if (!above) {
            above = made->Panel;
        }
    }
    TSystemPanel s;
    s.Kind = Kind;
    if (!spec)
        return *fPanels.insert(Kind, s);
    s.Key = QString::fromLatin1(spec->key);
    auto *frame = new QFrame(Diagram);
    frame->setObjectName(QString::fromLatin1(spec->panel));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    s.Panel = frame;
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(1);
    grid->addWidget(new QLabel(QString::fromUtf8(spec->caption), frame), 0, 0, 1, 4);
    int col = 0;
    for (const char *name : spec->pictures) {
        QToolButton *b = Picture(frame, QString::fromUtf8(spec->caption).left(6), Kind);
        b->setObjectName(QString::fromLatin1(name));
        grid->addWidget(b, 1, col++);
        // ApplyAccess may have run before this panel existed; the rights it stored are applied
        // here. Without a stored entry the picture stays enabled.
        if (const auto open = fPictureOpen.constFind(Kind); open != fPictureOpen.constEnd())
            b->setEnabled(*open);
        s.Pictures << b;
    }
    if (spec->valves) {
        s.ValveP = new QLabel(frame);
        s.ValveO = new QLabel(frame);
        grid->addWidget(s.ValveP, 1, 2);
        grid->addWidget(s.ValveO, 1, 3);
    }
    // The open hot-water panel has no diameter and length edits, so its four pointers must stay
    // null; ShowSystem tests DiamP before filling them. For the others, i / 2 gives the row and i
    // % 2 the column, so DiamO (i = 2) lands in row 3, column 0.
    if (Kind != 6) {
        QLineEdit **edits[] = {&s.DiamP, &s.DlinP, &s.DiamO, &s.DlinO};
        for (int i = 0; i < 4; ++i) {
            auto *e = new QLineEdit(frame);
            e->setReadOnly(true);
            // For the listed kinds the edits can take the focus only so that eventFilter can pass
            // it on to FocusTarget; elsewhere they are left out of the tab chain altogether.
            if (fOptions.FocusTarget && fOptions.FocusPassingKinds.contains(Kind)) {
                e->setFocusPolicy(Qt::StrongFocus);
                e->installEventFilter(this);
            } else {
                e->setFocusPolicy(Qt::NoFocus);
            }
            e->setFixedWidth(34);
            grid->addWidget(e, 2 + i / 2, i % 2);
            *edits[i] = e;
        }
    }
    frame->move(PanelPlace(Kind, Image4->pos()));
    frame->adjustSize();
    frame->hide();
    // Stacked and focused in the table's order, as if every panel had been made at once.
    if (above)
        frame->stackUnder(above);
    // Each focusable child is chained after the previous one, starting from the predecessor found
    // above, so the tab order does not depend on the order in which systems were switched on.
    for (QWidget *w : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->focusPolicy() != Qt::NoFocus) {
            QWidget::setTabOrder(before, w);
            before = w;
        }
    if (Kind == 0)
        Podogr_Otop = s.Pictures.first();
    TSystemPanel &made = *fPanels.insert(Kind, s);
    // The number may have been set while this panel did not exist, since OtopCBoxChange sets it
    // whether or not open hot water is shown.
    if (Kind == 6) {
        Image20 = s.Pictures.first();
        if (fGvsOpenNumbered)
            ShowGvsOpenNumber();
    }
    return made;
}

void TSystemsScheme::SetElement(int Id, int IdObject, int IdKontur, TObjType ObjType, int IdNetwork, int NetBase)
{
    fId = Id;
    fIdObject = IdObject;
    fIdKontur = IdKontur;
    fObjType = ObjType;
    fIdNetwork = IdNetwork;
    fNetBase = NetBase;
}

void TSystemsScheme::FillLists()
{
    // The full hot-water list is offered unless the options restrict it to network base 0 and the
    // element is on another one; then only "открытая" remains besides "не установлена". A change
    // of base shows in the list only once this runs again.
    const bool full = !fOptions.FullHotWaterOnBase0Only || fNetBase == 0;
    // Lists holding these items already have their first ones chosen only.
    if (fListsFull == int(full)) {
        OtopCBox->setCurrentIndex(0);
        GVSCBox->setCurrentIndex(0);
        return;
    }
    fListsFull = int(full);
    OtopCBox->clear();
    OtopCBox->addItem(QStringLiteral("не установлена"), 0);
    OtopCBox->addItem(QStringLiteral("зависимая"), 1);
    OtopCBox->addItem(QStringLiteral("независимая"), 2);
    GVSCBox->clear();
    GVSCBox->addItem(QStringLiteral("не установлена"), 0);
    if (full) {
        GVSCBox->addItem(QStringLiteral("парал. включения"), 1);
        GVSCBox->addItem(QStringLiteral("2-х ступ. смешаная"), 2);
        GVSCBox->addItem(QStringLiteral("2-х ступ. послед. + ЗСО"), 3);
        GVSCBox->addItem(fOptions.NsoText, 6);
        GVSCBox->addItem(QStringLiteral("1-ступ. предвключ-ая + ЗСО"), 5);
    }
    GVSCBox->addItem(QStringLiteral("открытая"), 4);
    OtopCBox->setCurrentIndex(0);
    GVSCBox->setCurrentIndex(0);
}

int TSystemsScheme::OtopSystem() const
{
    return ChosenCode(OtopCBox);
}

void TSystemsScheme::SetOtopSystem(int Code)
{
    ChooseCode(OtopCBox, Code);
}

int TSystemsScheme::GVSSystem() const
{
    return ChosenCode(GVSCBox);
}

void TSystemsScheme::SetGVSSystem(int Code)
{
    ChooseCode(GVSCBox, Code);
}

bool TSystemsScheme::Shown(int Kind) const
{
    const auto it = fPanels.constFind(Kind);
    // isHidden reads the panel's own flag, so a panel counts as shown even while the card around
    // it is not yet on the screen.
    return it != fPanels.constEnd() && !it->Panel->isHidden();
}

bool TSystemsScheme::Creating() const
{
    // CardTag 1 means a system switched on is also created on the server. During a rebuild the
    // rows already exist, so creation is suppressed even on such a card.
    return CardTag && CardTag() == 1 && !fRebuilding;
}

bool TSystemsScheme::Ask(const QString &Question) const
{
    return ShowRequest(Question);
}

// The single way to PotrSystems for one kind: mode 0 reads, 1 creates, 2 deletes. The result
// matters for mode 2, where ShowSystem takes -1 and -2 as failures. Each call is noted in fCalls
// as "kind:mode", for example "7:2".
int TSystemsScheme::CallSystems(int Kind, int Mode)
{
    fCalls << QStringLiteral("%1:%2").arg(Kind).arg(Mode);
    // A local copy is passed by reference, so a value written back by the call does not change the
    // program-wide setting.
    int ispDiam = ParamSet.Tables.IspDiam;
    // Mode 0 positions the system, its inlet section and the section's line data: their rows
    // come in the same round trip.
    QVector<TClientDataSet *> rows;
    if (Mode == 0)
        rows = {&DM->cdsPotrSystem, &DM->cdsUchastki, &DM->cdsUchInfo};
    return DM->AppServerThenOpen(QStringLiteral("PotrSystems"), {fId, fIdObject, fIdKontur, VarRef(ispDiam), -1, Kind, Mode}, rows).toInt();
}

void TSystemsScheme::LoadSystems()
{
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    DM->AppServerThenOpen(QStringLiteral("GetPotrSystems"), {fId, fIdObject}, {&dop});
    QStringList types;
    {
        // The type list is read to the end and closed within this block, before any system is
        // shown, because showing one makes further server calls.
        TCloseOnExit closing{dop};
        for (dop.First(); !dop.Eof(); dop.Next())
            types << dop.FieldByName("Type").AsString().trimmed();
    }
    const auto has = [&types](const char *t) { return types.contains(QString::fromLatin1(t), Qt::CaseInsensitive); };
    SendSystemsAhead(types);
    // The list is set first because OtopCBoxChange takes the new code from it and compares it with
    // OtopTag; an unchanged code shows nothing.
    if (has("Zav")) {
        SetOtopSystem(1);
        OtopCBoxChange(true);
    } else if (has("NSO")) {
        SetOtopSystem(2);
        OtopCBoxChange(true);
    }
    for (const auto &h : kHotTypes)
        if (has(h.type)) {
            SetHotWater(h.code, true);
            SetGVSSystem(h.code);
            // The code is recorded so that a later choice knows which system to remove;
            // SetHotWater switches off only the system whose code equals GVSoldIndex.
            GVSoldIndex = h.code;
            break;
        }
    // Ticking the box fires toggled, and through VentClick that shows the panel. A box already
    // ticked emits nothing and so reads nothing.
    if (has("Vnv"))
        VentNVCB->setChecked(true);
    if (has("Vvv"))
        VentVVCB->setChecked(true);
}

void TSystemsScheme::SendSystemsAhead(const QStringList &Types)
{
    // The rows each system shown below reads (mode 0), in the order shown: the heating, the hot
    // water, the ventilations. A hot water that replaces the heating, or a box already ticked,
    // leaves the rest to go alone; reads that differ from the calls made are dropped unused.
    const auto has = [&Types](const char *t) { return Types.contains(QString::fromLatin1(t), Qt::CaseInsensitive); };
    QVector<int> kinds;
    const int heating = has("Zav") ? 0 : has("NSO") ? 1 : -1;
    // Kind 0 is list code 1 and kind 1 is code 2. If OtopTag already holds that code,
    // OtopCBoxChange returns at once and makes no read, so none is announced.
    if (heating >= 0 && OtopTag != heating + 1)
        kinds << heating;
    // Stays true while the coming calls can be foretold. Types Zav, GVSpar and Vnv give kinds 0, 2
    // and 7; Zav with GVSsp gives only 0, because the heating is deleted before the hot water is
    // read.
    bool told = true;
    for (const auto &h : kHotTypes) {
        if (!has(h.type))
            continue;
        told = heating < 0 || !HeatingIncluded(h.code);
        if (told)
            kinds << HotWaterKind(h.code);
        break;
    }
    for (const auto &[type, box, kind] : {std::tuple{"Vnv", VentNVCB, 7}, std::tuple{"Vvv", VentVVCB, 8}}) {
        if (!told || !has(type))
            continue;
        told = !box->isChecked();
        if (told)
            kinds << kind;
    }
    QVector<TAheadRead> reads;
    // Arguments and datasets must match what CallSystems passes in mode 0, or the answers fetched
    // ahead would not be used. Change both places together.
    for (int kind : kinds)
        reads << TAheadRead{QStringLiteral("PotrSystems"), {fId, fIdObject, fIdKontur, ParamSet.Tables.IspDiam, -1, kind, 0},
                            {&DM->cdsPotrSystem, &DM->cdsUchastki, &DM->cdsUchInfo}};
    // The card's own later reads are added only when the whole sequence was foretold, since they
    // come after the last system.
    if (told && ReadsAfterLoad && !fRebuilding)
        ReadsAfterLoad(reads);
    DM->SendAhead(reads);
}

// Clears the diagram without touching the server, then loads it afresh. ShowSystem calls it when a
// delete fails, because the panel has been hidden by then although the system still exists.
void TSystemsScheme::Rebuild()
{
    fRebuilding = true;
    for (TSystemPanel &p : fPanels)
        p.Panel->hide();
    for (QLabel *l : {Image1, Image2, Image25, ImVent_Vv})
        l->hide();
    // -1 equals no list code, so the heating found on the server counts as a change, and as it is
    // neither 1 nor 2 no question about lost data is asked.
    OtopTag = -1;
    GVSoldIndex = 0;
    SetOtopSystem(0);
    SetGVSSystem(0);
    for (QCheckBox *b : {VentNVCB, VentVVCB}) {
        // With signals on, unticking would reach VentClick, which during a rebuild asks nothing
        // and would delete the ventilation on the server.
        const bool blocked = b->blockSignals(true);
        b->setChecked(false);
        b->blockSignals(blocked);
    }
    try {
        LoadSystems();
    } catch (...) {
        // The flag must fall on an error too; left set, it would stop later choices from creating
        // systems and silence the ventilation question.
        fRebuilding = false;
        throw;
    }
    fRebuilding = false;
}

void TSystemsScheme::SetConnectionPicture(int Kind, int Sposob)
{
    // The panel is made if need be, so this may be called before the system is shown. Only 0 means
    // elevator; any other value gets the "Шайба" picture, so callers sift out a card's -1 first.
    QToolButton *b = MadePanel(Kind).Pictures.first();
    const bool elevator = Sposob == 0;
    b->setProperty("Picture", elevator ? QStringLiteral("PotrElev") : QStringLiteral("PotrShaiba"));
    b->setIcon(SchemePicture(elevator ? QStringLiteral("Элев.") : QStringLiteral("Шайба"), Qt::red));
}

void TSystemsScheme::SetGvsOpenNumber(int Number)
{
    Image20Tag = Number;
    fGvsOpenNumbered = true;
    // A panel not made yet takes the number when it is made.
    if (Image20)
        ShowGvsOpenNumber();
}

void TSystemsScheme::ShowGvsOpenNumber()
{
    Image20->setProperty("Image", GvsOpenImage(Image20Tag));
    Image20->setIcon(SchemePicture(QStringLiteral("ГВС %1").arg(GvsOpenImage(Image20Tag)), Qt::blue));
}

// Switching off hides the panel and deletes the system on the server without asking, so questions
// belong to the callers. Switching on shows the panel, creates the system when the card is
// creating, then reads its rows to fill the edits, valves and pictures.
void TSystemsScheme::ShowSystem(int Kind, bool On)
{
    TSystemPanel &p = MadePanel(Kind);
    const bool heating = Kind == 0 || Kind == 1;
    if (!On) {
        p.Panel->hide();
        if (heating) {
            Image1->hide();
            Image2->hide();
        }
        if (Kind == 2 || Kind == 3)
            Image25->hide();
        DM->cdsPotrSystem.Close();
        DM->cdsUchastki.Close();
        const int result = CallSystems(Kind, 2);
        // -1 is a refused delete of the system and -2 one of its inlet section; the message tells
        // them apart.
        if (result == -1 || result == -2) {
            const TSystemKindInfo *k = SystemKindOf(Kind);
            ShowMessage(QStringLiteral("Ошибка удаления потребителя ") + (k ? k->DelName : QString())
                        + (result == -2 ? QStringLiteral(" (подводящий участок)") : QString()));
            // The diagram shows what the server holds.
            Rebuild();
        }
        return;
    }
    if (heating) {
        Image1->show();
        Image2->show();
    }
    if (Kind == 2 || Kind == 3)
        Image25->show();
    p.Panel->move(PanelPlace(Kind, Image4->pos()));
    // autoFillBackground doubles as the mark that the palette was already set, so this is done
    // once per panel. Kind 6 keeps its default background.
    if (Kind != 6 && !p.Panel->autoFillBackground()) {
        // A white panel (its children take the colour too), without a style sheet to apply.
        QPalette white = p.Panel->palette();
        white.setColor(QPalette::Window, Qt::white);
        p.Panel->setPalette(white);
        p.Panel->setAutoFillBackground(true);
    }
    p.Panel->show();
    const bool created = Creating();
    // Creation must precede the read: mode 0 positions the very row that mode 1 has just made.
    if (created)
        CallSystems(Kind, 1);
    TClientDataSet &sys = DM->cdsPotrSystem, &uch = DM->cdsUchastki, &info = DM->cdsUchInfo;
    CallSystems(Kind, 0);
    TCloseOnExit closeSys{sys}, closeUch{uch}, closeInfo{info};
    // Gives an empty text for no row, a missing field or null. Fifteen significant digits in the
    // default locale show a stored 0.1 as "0,1" where the comma is the decimal sign.
    const auto text = [](TClientDataSet &ds, const char *f) {
        const TField *field = ds.IsEmpty() ? nullptr : ds.FindField(QLatin1String(f));
        return field && !field->IsNull() ? QLocale().toString(field->AsFloat(), 'g', 15) : QString();
    };
    if (p.DiamP && !uch.IsEmpty()) {
        p.DiamP->setText(text(info, "UDiamP"));
        p.DlinP->setText(text(uch, "DlinaP"));
        p.DiamO->setText(text(info, "UDiamO"));
        // Kind 3 shows the one length DlinaP in both edits; its DlinaO is not read.
        p.DlinO->setText(Kind == 3 ? text(uch, "DlinaP") : text(uch, "DlinaO"));
    }
    const auto integer = [](TClientDataSet &ds, const char *f, int none) {
        const TField *field = ds.IsEmpty() ? nullptr : ds.FindField(QLatin1String(f));
        return field && !field->IsNull() ? field->AsInteger() : none;
    };
    if (Kind == 0 || Kind == 4 || Kind == 5)
        SetConnectionPicture(Kind, integer(sys, "Sposob", 0));
    if (p.ValveP) {
        for (auto [label, field] : {std::pair{p.ValveP, "IsPipeP"}, std::pair{p.ValveO, "IsPipeO"}}) {
            // A missing or null field counts as 1, so the arrow is the default and only a stored 0
            // gives the cross.
            const int index = integer(uch, field, 1) ? 0 : 1;
            label->setProperty("Index", index);
            label->setText(index == 0 ? QStringLiteral("▶") : QStringLiteral("×"));
        }
    }
    if (Kind == 6) {
        // Heating is taken from the list, not from the row, so the list must already hold the
        // heating; LoadSystems sets it before the hot water.
        SetGvsOpenNumber(GvsOpenPicture(integer(sys, "SmesType", 0), integer(sys, "UseCirkLine", 0) != 0, OtopSystem() > 0));
        if (created && !sys.IsEmpty() && sys.FindField(u"TempGVS")) {
            // A new open system starts with the usual hot-water temperature.
            sys.Edit();
            sys.FieldByName("TempGVS").SetAsFloat(55);
            sys.Post();
            ApplyUpdatesOrShow(sys, QStringLiteral("Проблемы с записью данных по потребителю ГВС"));
        }
    }
}

// Switching on first switches off the other codes, of which only the one in GVSoldIndex passes the
// check below. Going from 1 to 3 with a heating present deletes kind 2, then the heating, and then
// shows kind 4.
void TSystemsScheme::SetHotWater(int Code, bool On)
{
    const int kind = HotWaterKind(Code);
    if (!kind)
        return;
    if (!On) {
        if (GVSoldIndex != Code)
            return;
        ShowSystem(kind, false);
        return;
    }
    for (const auto &k : kHotWaterKinds)
        if (k[0] != Code)
            SetHotWater(k[0], false);
    if (HeatingIncluded(Code) && OtopSystem() > 0) {
        SetOtopSystem(0);
        // False means without asking: GVSCBoxChange has already put the question about the
        // heating, and loading must not put one.
        OtopCBoxChange(false);
    }
    ShowSystem(kind, true);
}

// Brings the diagram and the server in line with the chosen heating. OtopTag is the code accepted
// before, and a refused question restores the list. BySender false skips the question when the
// heating is being removed.
void TSystemsScheme::OtopCBoxChange(bool BySender)
{
    const int now = OtopSystem(), old = OtopTag;
    if (now == old)
        return;
    const bool loading = CardTag && CardTag() == 2;
    const QString lostZso = QStringLiteral("Данные по системе ЗСО будут утеряны"), lostNso = QStringLiteral("Данные по Независимой СО будут утеряны");
    if (now == 0) {
        if (old == 1 || old == 2) {
            if (!BySender || Ask(old == 1 ? lostZso : lostNso))
                ShowSystem(old == 1 ? 0 : 1, false);
            else
                SetOtopSystem(old);
        }
    } else {
        const int other = now == 1 ? 2 : 1;
        const int kind = now == 1 ? 0 : 1;
        if (old == other) {
            if (Ask(other == 2 ? lostNso : QStringLiteral("Данные по ЗСО будут утеряны"))) {
                // The old heating goes first: both kinds share Image1 and Image2, and hiding it
                // afterwards would hide the connectors of the new one.
                ShowSystem(other == 1 ? 0 : 1, false);
                ShowSystem(kind, true);
            } else {
                SetOtopSystem(other);
            }
        } else if (loading || fRebuilding) {
            ShowSystem(kind, true);
        } else if (HeatingIncluded(GVSSystem())) {
            const int code = GVSSystem();
            if (Ask(QStringLiteral("Данные по системе ГВС будут утеряны"))) {
                // SetHotWater ignores a code other than GVSoldIndex, so the current one is noted
                // here; it is otherwise refreshed when the list drops down.
                GVSoldIndex = code;
                SetHotWater(code, false);
                SetGVSSystem(0);
                GVSoldIndex = 0;
                ShowSystem(kind, true);
            } else {
                // Reached only when no heating was accepted before, so "не установлена" is the
                // choice to return to.
                SetOtopSystem(0);
            }
        } else {
            ShowSystem(kind, true);
        }
    }
    // Read from the list again, not taken from "now", because a refusal above may have put another
    // code back.
    OtopTag = OtopSystem();
    SetGvsOpenNumber(GvsOpenRemap(Image20Tag, OtopSystem() > 0));
    FocusVent();
    Changed();
}

void TSystemsScheme::GVSCBoxDropDown()
{
    GVSoldIndex = GVSSystem();
}

void TSystemsScheme::GVSCBoxChange()
{
    const int now = GVSSystem(), old = GVSoldIndex;
    if (now == old)
        return;
    // Both questions come before any server call, so a refusal of either leaves the systems as
    // they were and only the list has to be restored.
    if (old != 0 && !Ask(QStringLiteral("Данные по системе ГВС будут утеряны. Продолжить?"))) {
        SetGVSSystem(old);
        return;
    }
    if (HeatingIncluded(now) && OtopSystem() > 0 && !Ask(QStringLiteral("Данные по системе СО будут утеряны! Продолжить?"))) {
        SetGVSSystem(old);
        return;
    }
    if (now == 0) {
        if (Creating())
            for (const auto &k : kHotWaterKinds)
                SetHotWater(k[0], false);
    } else {
        SetHotWater(now, true);
    }
    GVSoldIndex = GVSSystem();
    FocusVent();
    Changed();
}

void TSystemsScheme::VentNVCBClick()
{
    VentClick(VentNVCB, VentNVTag, 7);
}

void TSystemsScheme::VentVVCBClick()
{
    VentClick(VentVVCB, VentVVTag, 8);
}

// Shared by both ventilation boxes, each with its own tag. Refusing to untick sets the tag to -100
// and ticks the box again; that setChecked re-enters here at once, finds -100, resets it to 0 and
// leaves, so the system is neither created nor read a second time.
void TSystemsScheme::VentClick(QCheckBox *Box, int &BoxTag, int Kind)
{
    if (BoxTag == -100) {
        BoxTag = 0;
        return;
    }
    if (!Box->isChecked() && !fRebuilding
        && !Ask(Kind == 7 ? QStringLiteral("Данные по системе вент. НВ будут утеряны! Продолжить?")
                          : QStringLiteral("Данные по системе вент. ВВ будут утеряны! Продолжить?"))) {
        BoxTag = -100;
        Box->setChecked(true);
        return;
    }
    ShowSystem(Kind, Box->isChecked());
    UpdateVentLink();
    Changed();
}

void TSystemsScheme::UpdateVentLink()
{
    // The link is drawn only for НВ without ВВ: with both ticked, or НВ off, it is hidden.
    ImVent_Vv->setVisible(VentNVCB->isChecked() && !VentVVCB->isChecked());
}

bool TSystemsScheme::eventFilter(QObject *Watched, QEvent *Event)
{
    // An inlet edit that takes the focus hands it to the card's name edit.
    if (Event->type() == QEvent::FocusIn && fOptions.FocusTarget && qobject_cast<QLineEdit *>(Watched)) {
        fOptions.FocusTarget->setFocus();
        // Returning false lets the edit finish its own handling of the event; only the focus has
        // moved on.
        return false;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TSystemsScheme::FocusVent()
{
    // isVisible is false while the card is not yet shown, so loading a hidden card does not move
    // the focus.
    if (VentNVCB->isEnabled() && VentNVCB->isVisible())
        VentNVCB->setFocus();
}

void TSystemsScheme::Changed()
{
    // While the card loads, the card refreshes what follows the systems once, after its load.
    if (OnChanged && !(CardTag && CardTag() == 2))
        OnChanged();
}

// Runs the kind's card modally and takes over the connection type or draw-off picture from the
// card object once it was accepted. Changed is called after a cancelled card as well.
void TSystemsScheme::OpenSystemCard(int Kind)
{
    const TSystemKindInfo *info = SystemKindOf(Kind);
    if (!info)
        return;
    TVLPassport *made = NewCardWindow(info->Card, window());
    auto *card = dynamic_cast<TSystemCardForm *>(made);
    if (!card) {
        // A window of another type is not taken into ownership below, so its form is deleted here.
        if (made && made->Form())
            delete made->Form();
        return;
    }
    std::unique_ptr<TSystemCardForm> owned(card);
    card->Assign(fId, fIdKontur, fIdObject, fObjType, fIdNetwork);
    if (card->Execute() == QDialog::Accepted) {
        if ((Kind == 0 || Kind == 4 || Kind == 5) && card->ConnectionType() >= 0)
            SetConnectionPicture(Kind, card->ConnectionType());
        if (Kind == 6 && card->DrawOffIndex() >= 0)
            SetGvsOpenNumber(GvsOpenPicture(card->DrawOffIndex(), card->Circulation(), OtopSystem() > 0));
    }
    // The card is destroyed before Changed, so the OnChanged handler runs with the card gone; its
    // values must therefore be read above.
    owned.reset();
    Changed();
}

void TSystemsScheme::ApplyAccess(int SystemsAcc, const std::function<int(const QString &)> &Level)
{
    const QList<QWidget *> choices{OtopCBox, VentNVCB, VentVVCB, GVSCBox, GVSLab};
    const QColor grey(235, 235, 235);
    for (QWidget *w : choices) {
        QPalette pal = w->palette();
        // Changing systems takes level 2, and the heating list also needs network base 0. The grey
        // palette below marks only the missing level, not a base that closes the list.
        const bool on = SystemsAcc >= 2 && (w != OtopCBox || fNetBase == 0);
        w->setEnabled(on);
        if (SystemsAcc < 2) {
            pal.setColor(QPalette::Base, grey);
            pal.setColor(QPalette::Button, grey);
            w->setPalette(pal);
        }
    }
    for (const TPanelSpec &spec : kPanels) {
        // Opening a card needs only a level above 0. The answer is kept per kind because most
        // panels may not exist yet; MadePanel picks it up when it builds one.
        const bool open = Level(QString::fromLatin1(spec.key)) > 0;
        fPictureOpen.insert(spec.kind, open);
        if (const auto made = fPanels.constFind(spec.kind); made != fPanels.constEnd())
            for (QToolButton *b : made->Pictures)
                b->setEnabled(open);
    }
}

// Picks the open hot-water picture from mixing type, circulation and heating: type 1 with
// circulation gives 6 with heating and 42 without. Type 3 ignores circulation, and an unknown type
// gives 0.
int TSystemsScheme::GvsOpenPicture(int SmesType, bool Circulation, bool Heating)
{
    switch (SmesType) {
    case 3: return Heating ? 12 : 11;
    case 0: return Circulation ? (Heating ? 2 : 41) : (Heating ? 0 : 1);
    case 1: return Circulation ? (Heating ? 6 : 42) : (Heating ? 8 : 7);
    case 2: return Circulation ? (Heating ? 5 : 43) : (Heating ? 9 : 10);
    default: return 0;
    }
}

// Swaps a picture number for its counterpart when only the heating changes, so the system's row
// need not be read again: 6 becomes 42 when the heating goes, and 42 becomes 6 when it returns. A
// number without an entry is kept.
int TSystemsScheme::GvsOpenRemap(int Number, bool Heating)
{
    static const int without[][2] = {{0, 1}, {2, 41}, {3, 2}, {5, 43}, {6, 42}, {8, 7}, {9, 10}, {12, 11}};
    static const int with[][2] = {{1, 0}, {3, 2}, {41, 2}, {7, 8}, {10, 9}, {11, 12}, {42, 6}, {43, 5}};
    // Both tables need the same number of rows: with unequal sizes the conditional would yield a
    // pointer, over which this loop cannot run.
    for (const auto &m : Heating ? with : without)
        if (m[0] == Number)
            return m[1];
    return Number;
}
