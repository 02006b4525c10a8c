/*
 * Builds, loads and saves the common part of a passport card for a scheme element. Makers
 * registered by class name create the cards; Init then stores the ids, reads the link and loads
 * the data, so it has to run before any save. Bound fields come from two shared datasets,
 * cdsSchema for the common ones and cdsUchastki for the rest, which are open only during a load or
 * a save. Card parts and the Own hooks add their data to the cdsUchastki row. The Ok and Apply
 * buttons and the card keys all save through SaveData.
 */
#include "internal_schemes/cards/BasePassports.h"
#include "internal_schemes/cards/GostPassportsManager.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeHost.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHash<QString, TGostCardMaker> &GostCardMakers()
{
    // Created on first use, so a maker can be registered during static initialisation of another
    // source file.
    static QHash<QString, TGostCardMaker> makers;
    return makers;
}

const QString kGostCardNotFound = QStringLiteral("Не удалось найти данные");

} // namespace

void RegisterGostCard(const QString &CardClass, TGostCardMaker Maker)
{
    // A second registration under the same name replaces the first.
    GostCardMakers().insert(CardClass, std::move(Maker));
}

TGostBasePassportForm *NewGostCard(const QString &CardClass, TGostPassportsManager *AParent, bool ViewMode)
{
    const auto it = GostCardMakers().constFind(CardClass);
    if (it == GostCardMakers().constEnd() || !*it)
        return nullptr;
    TGostBasePassportForm *f = (*it)(AParent, ViewMode);
    // Set only after the maker returns, so neither the card's constructor nor the manager's
    // NewPassport sees CardClass filled by this function.
    if (f)
        f->CardClass = CardClass;
    return f;
}

TGostBasePassportForm::TGostBasePassportForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : QDialog(Owner), ViewMode(_ViewMode), fParent(AParent)
{
    // Closing destroys the card, so it must live on the heap and must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    RootLayout = new QVBoxLayout(this);
    MainPanel = new QWidget(this);
    MainLayout = new QFormLayout(MainPanel);
    NameEdit = new QLineEdit(MainPanel);
    MainLayout->addRow(QStringLiteral("Наименование"), NameEdit);
    RootLayout->addWidget(MainPanel);
    DopParamsPanel = new QWidget(this);
    auto *dop = new QVBoxLayout(DopParamsPanel);
    dop->setContentsMargins(0, 0, 0, 0);
    dop->addWidget(new QLabel(QStringLiteral("Дополнительная информация"), DopParamsPanel));
    DopInfoMemo = new QPlainTextEdit(DopParamsPanel);
    DopInfoMemo->setMaximumHeight(80);
    dop->addWidget(DopInfoMemo);
    RootLayout->addWidget(DopParamsPanel);
    auto *bar = new QHBoxLayout;
    PrintBtn = new QPushButton(QStringLiteral("Печать"), this);
    PrintBtn->setToolTip(QStringLiteral("Распечатать данные паспорта"));
    PrintBtn->setVisible(false);
    ApplyBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    ApplyBtn->setToolTip(QStringLiteral("Записать изменения без закрытия паспорта"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения и закрыть форму"));
    bar->addWidget(PrintBtn);
    bar->addStretch(1);
    for (QPushButton *b : {ApplyBtn, OkBtn, CancelBtn}) {
        // Enter must not press whichever button Qt would pick as default; the card keys go through
        // eventFilter.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    RootLayout->addLayout(bar);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    Bind(NameEdit, true, QStringLiteral("Caption"), TCardFieldKind::Text, QStringLiteral("Наименование"));
    Bind(DopInfoMemo, false, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    // Only the base part of the card exists here: a virtual call from NewPassport would not reach
    // a derived class. The same holds for ClosePassport in the destructor.
    if (fParent)
        fParent->NewPassport(this);
    // Installed on the application because key events go to the focused child control, not to the
    // dialog.
    qApp->installEventFilter(this);
}

TGostBasePassportForm::~TGostBasePassportForm()
{
    qApp->removeEventFilter(this);
    if (fParent)
        fParent->ClosePassport(this);
}

void TGostBasePassportForm::Bind(QWidget *Control, bool Common, const QString &Field, TCardFieldKind Kind, const QString &Label)
{
    TCardField f;
    f.Control = Control;
    f.Data = Common ? TCardData::Schema : TCardData::Edge;
    f.Field = Field;
    f.Kind = Kind;
    f.Label = Label;
    fFields << f;
}

void TGostBasePassportForm::BindKindFields(std::initializer_list<TKindField> Fields)
{
    for (const TKindField &f : Fields)
        Bind(f.control, false, QLatin1String(f.field), f.kind, QString::fromUtf8(f.label));
}

void TGostBasePassportForm::MarkLoaded(QWidget *Control)
{
    // Takes the control's present state as the loaded one, the same baseline that SaveRows renews
    // after a successful write.
    for (TCardField &f : fFields)
        if (f.Control == Control)
            f.Loaded = CardFieldState(Control);
}

void TGostBasePassportForm::Init(TGostSchemeObject *_Element)
{
    Element = _Element;
    Id = _Element->Id();
    // An element without a host leaves the object, network and scheme ids as they were.
    if (TGostSchemeHost *h = _Element->Parent()) {
        IdObject = h->IdObject();
        IdNetwork = h->IdNetwork();
        IdParent = h->IdOwner();
        IdSchem = h->IdSchem();
    }
    TypeInd = _Element->TypeInd();
    LoadLink();
    ApplyViewMode();
    LoadData();
}

void TGostBasePassportForm::Init(int _Id, int _IdObject, int _IdNetwork, int _IdSchem, int _IdParent, int _TypeInd)
{
    // With no element, a save writes the data but skips the caption and element update.
    Element = nullptr;
    Id = _Id;
    IdObject = _IdObject;
    IdNetwork = _IdNetwork;
    IdSchem = _IdSchem;
    IdParent = _IdParent;
    TypeInd = _TypeInd;
    LoadLink();
    ApplyViewMode();
    LoadData();
}

void TGostBasePassportForm::LoadLink()
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit closer{ds};
    // The call gets references to local copies, so the card's own ids cannot be altered by it.
    int id = Id, object = IdObject, network = IdNetwork, schem = IdSchem, tip = TypeInd;
    DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), VarRef(schem), VarRef(tip), 31});
    ds.Open();
    // Without a link row the card counts as linked to itself: its own Id and scheme.
    LinkId = Id;
    LinkIdSchem = IdSchem;
    if (!ds.IsEmpty()) {
        LinkId = ds.FieldByName(u"LinkId").AsInteger();
        LinkIdSchem = ds.FieldByName(u"LinkIdSchem").AsInteger();
    }
}

void TGostBasePassportForm::ApplyViewMode()
{
    // Only the panels are disabled, so the buttons below them still respond and the card can be
    // closed.
    MainPanel->setEnabled(!ViewMode);
    DopParamsPanel->setEnabled(!ViewMode);
}

bool TGostBasePassportForm::OpenRows()
{
    TClientDataSet &s = DM->cdsSchema, &u = DM->cdsUchastki;
    s.Close();
    u.Close();
    // One call prepares both datasets, which is why both are closed before it. Both must hold a
    // row for success, and the caller has to close them on either result.
    AskElemsSchems(102);
    s.Open();
    u.Open();
    return !s.IsEmpty() && !u.IsEmpty();
}

void TGostBasePassportForm::AskElemsSchems(int Operation)
{
    int id = Id, object = IdObject, network = IdNetwork, schem = IdSchem, tip = TypeInd;
    DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(object), VarRef(network), VarRef(schem), VarRef(tip), Operation});
}

QWidget *TGostBasePassportForm::RowOf(QWidget *Main, QWidget *After)
{
    auto *row = new QWidget(MainPanel);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Main, 1);
    if (After)
        h->addWidget(After);
    return row;
}

void TGostBasePassportForm::LoadData()
{
    TClientDataSet &s = DM->cdsSchema, &u = DM->cdsUchastki;
    TCloseOnExit closeS{s}, closeU{u};
    // Raises instead of returning, so Init does not complete normally for a missing record; the
    // closers still close both datasets.
    if (!OpenRows())
        throw EAbort(kGostCardNotFound);
    for (TCardField &f : fFields)
        CardFieldLoad(f, (f.Data == TCardData::Schema ? s : u).FindField(f.Field));
    for (TGostCardPart *p : fParts)
        p->Load(u);
    LoadOwn(u);
    if (!ViewMode && HasNameEdit)
        NameEdit->setFocus();
}

void TGostBasePassportForm::SetElementCaption(const QString &Name)
{
    // The cast gives null for a missing element as well as for one of another type, and then
    // nothing happens.
    if (auto *e = dynamic_cast<TGostElement *>(Element))
        e->SetCaption(Name);
}

bool TGostBasePassportForm::SaveData()
{
    if (HasNameEdit && CheckApostrophe && NameEdit->text().contains(QLatin1Char('\''))) {
        ShowMessage(ApostropheText);
        NameEdit->setFocus();
        return false;
    }
    // Text errors from converting, checking or writing end here as a message and a false result;
    // other exceptions pass through.
    try {
        return SaveRows();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
        return false;
    }
}

bool TGostBasePassportForm::SaveRows()
{
    // Every changed text converted before anything is asked or written.
    QVector<int> changed;
    QVector<QVariant> values;
    if (!ChangedCardFields(fFields, changed, values))
        return false;
    if (!CheckOwn())
        return false;
    TClientDataSet &s = DM->cdsSchema, &u = DM->cdsUchastki;
    TCloseOnExit closeS{s}, closeU{u};
    // The rows are fetched again for each save, since loading closed them.
    if (!OpenRows()) {
        ShowMessage(kGostCardNotFound);
        return false;
    }
    // Each dataset enters edit state at its first change, and only an edited one is posted. If
    // just Caption changed, editS is true and editU stays false unless a part asks for it.
    bool editS = false, editU = false;
    for (int k = 0; k < changed.size(); ++k) {
        const TCardField &f = fFields[changed[k]];
        const bool common = f.Data == TCardData::Schema;
        TClientDataSet &ds = common ? s : u;
        bool &edited = common ? editS : editU;
        if (!edited)
            ds.Edit();
        edited = true;
        ds.FieldByName(f.Field).SetValue(values[k]);
    }
    // Parts and WriteOwn call this before setting a value in cdsUchastki; repeated calls do no
    // harm.
    const auto editKind = [&] {
        if (!editU)
            u.Edit();
        editU = true;
    };
    // Nothing has been posted yet, so a part that raises here leaves both records unsent.
    for (const TGostCardPart *p : fParts)
        p->Write(u, editKind);
    WriteOwn(u, editKind);
    auto markLoaded = [&](bool Common) {
        for (int k : changed)
            if ((fFields[k].Data == TCardData::Schema) == Common)
                fFields[k].Loaded = CardFieldState(fFields[k].Control);
    };
    if (editS) {
        s.Post();
        // -1 sets no limit on errors, and the result is their count, so anything above zero is a
        // failure.
        if (s.ApplyUpdates(-1) > 0) {
            ShowMessage(QStringLiteral("Ошибка записи данных"));
            return false;
        }
        // Marked before cdsUchastki is sent: if that one fails, a retry does not take the stored
        // common fields for changed ones.
        markLoaded(true);
    }
    if (editU) {
        u.Post();
        if (u.ApplyUpdates(-1) > 0) {
            ShowMessage(QStringLiteral("Ошибка записи данных"));
            // The name stored stays the element's name.
            if (editS && Element) {
                Element->BeginUpdate();
                SetElementCaption(NameEdit->text());
                Element->EndUpdate();
            }
            return false;
        }
        markLoaded(false);
    }
    // Reached only when every edited dataset was applied, so parts may treat their values as
    // stored.
    for (TGostCardPart *p : fParts)
        p->Saved();
    SavedOwn();
    if (Element) {
        Element->BeginUpdate();
        SetElementCaption(NameEdit->text());
        UpdateElement();
        Element->EndUpdate();
    }
    return true;
}

void TGostBasePassportForm::OkBtnClick()
{
    // After close() the card is due for deletion, so nothing may follow it here. A failed save
    // keeps the card open with the typed values.
    if (SaveData())
        close();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TGostBasePassportForm::ApplyBtnClick()
{
    if (!SaveData())
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TGostBasePassportForm::CancelBtnClick()
{
    close();
}

bool TGostBasePassportForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter sees events of the whole program, so the type test must precede the cast, and
    // objects outside this window are passed on untouched.
    if (!Watched->isWidgetType() || static_cast<QWidget *>(Watched)->window() != this)
        return false;
    // The last argument is false for a multi-line editor, where Enter is needed for line breaks.
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); },
                      !qobject_cast<QPlainTextEdit *>(Watched));
}
