/*
 * Edits one valve record that has a supply side (Pod) and a return side (Obr) with equal controls.
 * BuildSide binds the controls to record fields in fFields; LoadData keeps their loaded states and
 * SaveData writes only what differs from them. The degree of opening is handled apart from
 * fFields, because the record holds a fraction and the controls show per cent. The ids must be set
 * before LoadData, as RunValveCard does. The flag fCreated links loading, saving and leaving: a
 * record made by LoadData is deleted in reject unless a save cleared the flag.
 */
#include "cards/heat/TKZadDat.h"
#include "cards/common/ValveSideFrame.h"
#include "model/EdgeObject.h"
#include "model/SchemObjectLinks.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "refbooks/RefBooks.h"
#include "shell/ArmSwitchEvent.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Values of the last TKarm argument: make a record, read one, delete one. They are part of the
// agreement with the server and cannot be renumbered here alone.
enum : int { tkNew = 1, tkRead = 2, tkDelete = 5 };
}

TTKZadDatForm::TTKZadDatForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TTKZadDatForm"));
    setWindowTitle(QStringLiteral("Паспорт: Задвижка"));
    // InstallChamberValveCard creates the card on the stack, so Qt must not delete it when it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(380, 560);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Направление"), this));
    NaprEdit = new QLineEdit(this);
    NaprEdit->setReadOnly(true);
    top->addWidget(NaprEdit, 1);
    v->addLayout(top);
    POPageControl = new QTabWidget(this);
    v->addWidget(POPageControl, 1);
    BuildSide(Pod, QStringLiteral("P"));
    BuildSide(Obr, QStringLiteral("O"));
    // BuildSide does not return the page it makes; it is reached as the parent of the side's
    // frame.
    POPageControl->addTab(Pod.Frame->parentWidget(), QStringLiteral("На подающей"));
    POPageControl->addTab(Obr.Frame->parentWidget(), QStringLiteral("На обратной"));
    Obr.Frame->PrisoedCBox->setItemText(1, QStringLiteral("фланц."));
    auto *bottom = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setToolTip(QStringLiteral("Отменить изменения и закрыть форму"));
    ApplyBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    for (QPushButton *b : {ApplyBtn, OkBtn})
        b->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    // An auto-default button would be clicked by QDialog on Enter. Keys are meant to go through
    // eventFilter instead.
    for (QPushButton *b : {CancelBtn, ApplyBtn, OkBtn})
        b->setAutoDefault(false);
    bottom->addStretch(1);
    bottom->addWidget(CancelBtn);
    bottom->addWidget(ApplyBtn);
    bottom->addWidget(OkBtn);
    v->addLayout(bottom);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(Pod.Frame->SetupCheck, &QCheckBox::clicked, this, [this] { PodCheckClick(); });
    connect(Obr.Frame->SetupCheck, &QCheckBox::clicked, this, [this] { ObrCBoxClick(); });
    // Installed on the application, so keys are seen before whichever child control has the focus;
    // eventFilter then drops the events of other windows.
    qApp->installEventFilter(this);
}

TTKZadDatForm::~TTKZadDatForm()
{
    qApp->removeEventFilter(this);
}

// X is the field suffix, "P" or "O", so "Diam" becomes DiamP or DiamO. S has to be a member of the
// form, because the connected lambdas keep its address after this method returns.
void TTKZadDatForm::BuildSide(TSide &S, const QString &X)
{
    auto *page = new QWidget(POPageControl);
    auto *v = new QVBoxLayout(page);
    S.IsWorkCB = new QCheckBox(QStringLiteral("Рабочая"), page);
    S.NameEdit = new QLineEdit(page);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Наименование"), page));
    nameRow->addWidget(S.NameEdit, 1);
    v->addWidget(S.IsWorkCB);
    v->addLayout(nameRow);
    S.Frame = new TValveSideFrame(page);
    S.Frame->SetupCheck->setText(QStringLiteral("Установлена"));
    v->addWidget(S.Frame, 1);
    auto *panel = new QWidget(page);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    S.StepTB = new QSlider(Qt::Horizontal, panel);
    S.StepTB->setRange(0, 100);
    S.StepTB->setTickInterval(5);
    S.StepTB->setTickPosition(QSlider::TicksBelow);
    S.StepEdit = new QLineEdit(panel);
    TVLPassportForm::DigitsField(S.StepEdit);
    S.StepEdit->setMaximumWidth(50);
    h->addWidget(S.StepTB, 1);
    h->addWidget(S.StepEdit);
    h->addWidget(new QLabel(QStringLiteral("%"), panel));
    S.Frame->SetStateControl(panel);
    TSide *side = &S;
    // The slider rewrites the edit only when the text stands for another position or is empty.
    // Typing 150 moves the slider to 100 and leaves "150" in place, since PositionOf gives 100 for
    // it. Clearing the text at position 40 moves the slider to 0 and puts "0" in the edit.
    connect(S.StepTB, &QSlider::valueChanged, this, [side](int V) {
        if (PositionOf(side->StepEdit->text()) != V || side->StepEdit->text().isEmpty())
            side->StepEdit->setText(QString::number(V));
    });
    // setValue signals only a real change, which ends the round trip between slider and edit.
    connect(S.StepEdit, &QLineEdit::textChanged, this, [side](const QString &T) { side->StepTB->setValue(PositionOf(T)); });
    connect(S.Frame->ArmBtn, &QToolButton::clicked, this, [this] { SpeedButton5Click(); });
    connect(S.Frame->MarkaCBox, &QComboBox::currentIndexChanged, this, [side] { side->Frame->SetMarkaParam(side->Frame->MarkaId()); });
    const auto bind = [&](QWidget *C, const char *Field, TCardFieldKind Kind, const QString &Label) {
        TCardField f;
        f.Control = C;
        f.Field = QString::fromLatin1(Field) + X;
        f.Kind = Kind;
        f.Label = Label;
        fFields << f;
    };
    bind(S.NameEdit, "Cap", TCardFieldKind::Text, QStringLiteral("Наименование"));
    bind(S.IsWorkCB, "IsWork", TCardFieldKind::Check, QStringLiteral("Рабочая"));
    bind(S.Frame->DiamEdit, "Diam", TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    bind(S.Frame->PrisoedCBox, "Prisoed", TCardFieldKind::List, QStringLiteral("Присоединение"));
    bind(S.Frame->DateEdit, "Data", TCardFieldKind::Date, QStringLiteral("Дата установки"));
    bind(S.Frame->DateRemEdit, "DataRem", TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта"));
    bind(S.Frame->InfoMemo, "Info", TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    bind(S.Frame->MarkaCBox, "Marka", TCardFieldKind::List, QStringLiteral("Марка"));
    // Bound by hand because its field is named Pod or Obr and does not follow the suffix pattern.
    TCardField setup;
    setup.Control = S.Frame->SetupCheck;
    setup.Field = X == QLatin1String("P") ? QStringLiteral("Pod") : QStringLiteral("Obr");
    setup.Kind = TCardFieldKind::Check;
    setup.Label = QStringLiteral("Установлена");
    fFields << setup;
}

// Used for the slider, the journal and the save, so all three read the text alike: " 42 " gives
// 42, "150" gives 100, "-5", "abc" and empty text give 0.
int TTKZadDatForm::PositionOf(const QString &Text)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (!ok || v < 0)
        return 0;
    return std::min(v, 100);
}

// The frame is told whether the user may change technical data, which takes level 2 of
// Dat_Zad_Techn.
void TTKZadDatForm::Toggle(TSide &S)
{
    S.Frame->Toggle(GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur) >= 2);
}

void TTKZadDatForm::PodCheckClick()
{
    Toggle(Pod);
}

void TTKZadDatForm::ObrCBoxClick()
{
    Toggle(Obr);
}

// With Id 0 the second argument carries the pipe and the mode makes a record; otherwise it carries
// the record's id and the mode reads it. The reply comes in two data sets: the record in cdsDop
// and the captions of the pipe's ends in cdsSpisok. The ids are then taken over from the record,
// since a new one has its Id only now.
void TTKZadDatForm::LoadData()
{
    TClientDataSet &rec = DM->cdsDop, &pipe = DM->cdsSpisok;
    rec.Close();
    pipe.Close();
    TCloseOnExit closeRec{rec}, closePipe{pipe};
    // The call gets references to local copies, so the members change only from the record read
    // below.
    int tk = IdTK, object = IdObject;
    int arg = Id == 0 ? IdPipe : Id;
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(arg), VarRef(object), Id == 0 ? tkNew : tkRead});
    rec.Open();
    pipe.Open();
    if (rec.IsEmpty())
        throw EAbort(QStringLiteral("Не удалось найти данные по объекту Задвижка"));
    // Must be noted before Id is overwritten in the next statement, after which a new record looks
    // like an old one.
    fCreated = Id == 0;
    Id = rec.FieldByName("Id").AsInteger();
    IdKontur = rec.FieldByName("IdKontur").AsInteger();
    IdObject = rec.FieldByName("IdObject").AsInteger();
    IdPipe = rec.FieldByName("IdPipe").AsInteger();
    // The two Marka fields are left out here; LoadMarks below sets them for both frames together.
    for (TCardField &f : fFields)
        if (f.Kind != TCardFieldKind::List || !f.Field.startsWith(QLatin1String("Marka")))
            CardFieldLoad(f, rec.FindField(f.Field));
    QString n, k;
    GetNuselCaption(pipe, n);
    GetKuselCaption(pipe, k);
    NaprEdit->setText(n + QStringLiteral(" | ") + k);
    TValveSideFrame::LoadMarks(*Pod.Frame, *Obr.Frame, rec.FieldByName("MarkaP").AsInteger(), rec.FieldByName("MarkaO").AsInteger());
    // The loaded state of the marks is taken after LoadMarks has selected them. Taken earlier, an
    // untouched mark would count as changed in SaveData.
    for (TCardField &f : fFields)
        if (f.Field.startsWith(QLatin1String("Marka")))
            f.Loaded = CardFieldState(f.Control);
    for (TSide *s : {&Pod, &Obr}) {
        const TField &step = rec.FieldByName(s == &Pod ? "StepP" : "StepO");
        // The stored fraction becomes a whole per cent by rounding: 0.29 * 100 is slightly below
        // 29 in floating point, and cutting it off would give 28. Null counts as closed.
        s->OldStep = int(std::lround((step.IsNull() ? 0.0 : step.AsFloat()) * 100));
        s->StepTB->setValue(s->OldStep);
        // Set explicitly, because a slider already at 0 sends no signal for setValue(0) and the
        // edit would stay empty.
        s->StepEdit->setText(QString::number(s->OldStep));
        s->LoadedSetup = s->Frame->SetupCheck->isChecked();
    }
    // Needs IdKontur from the record, as levels are asked per contour. The two toggles follow, so
    // the controls end up matching the installed boxes just loaded.
    ApplyAccessRules();
    PodCheckClick();
    ObrCBoxClick();
}

void TTKZadDatForm::ApplyAccessRules()
{
    const int cap = GetAccType(QStringLiteral("Dat_Zad_Cap"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_Zad_DopInfo"), IdKontur);
    const int techn = GetAccType(QStringLiteral("Dat_Zad_Techn"), IdKontur);
    TElemCardForm::SetAccess({Pod.NameEdit, Obr.NameEdit}, cap);
    QList<QWidget *> info, tech;
    for (TSide *s : {&Pod, &Obr}) {
        info << s->Frame->DateEdit << s->Frame->DateRemEdit << s->Frame->InfoMemo;
        tech << s->IsWorkCB << s->Frame->SetupCheck << s->Frame->MarkaCBox << s->Frame->PrisoedCBox << s->StepTB << s->Frame->ArmBtn
             << s->Frame->MatLab << s->Frame->GostLab << s->Frame->PrisoedLab << s->Frame->SoprLab << s->StepEdit << s->Frame->DiamEdit;
    }
    TElemCardForm::SetAccess(info, dop);
    // From level 2 on the technical controls are left to Toggle, which LoadData calls for both
    // sides right afterwards.
    if (techn < 2)
        TElemCardForm::SetAccess(tech, techn);
}

// Asks for one event per side whose position moved, with both positions in per cent, for example
// 100 to 40. Recorded lets SaveData tell the user that an event exists although the write failed.
// With the journal off nothing is asked and the save goes on.
bool TTKZadDatForm::AskSwitchEvents(bool &Recorded)
{
    Recorded = false;
    if (!IsARMJournal)
        return true;
    for (TSide *s : {&Pod, &Obr}) {
        const int now = PositionOf(s->StepEdit->text());
        // A side that did not move needs no event; a change of name or diameter alone never asks
        // for one.
        if (now == s->OldStep)
            continue;
        TArmSwitchEvent e;
        e.IdArm = Id;
        e.IdTK = IdTK;
        e.IdObject = IdObject;
        e.InSchem = false;
        e.IsPod = s == &Pod ? 1 : 0;
        e.OldSost = s->OldStep;
        e.NewSost = now;
        if (!RecordArmSwitchEvent(e))
            return false;
        Recorded = true;
    }
    return true;
}

QString TTKZadDatForm::RefusalText() const
{
    return QStringLiteral("Ошибка записи данных объекта\n%1/%2\n(инфо)").arg(Pod.NameEdit->text(), Obr.NameEdit->text());
}

// The order matters: texts are converted first, so a bad entry stops the save before an event is
// recorded; events come before the write, so no changed opening is stored without one while the
// journal is on. After a refusal the loaded states stay as they were, and the next attempt finds
// the same changes again.
bool TTKZadDatForm::SaveData()
{
    // Every changed text converted before anything is asked or written.
    QVector<int> changed;
    QVector<QVariant> values;
    if (!ChangedCardFields(fFields, changed, values))
        return false;
    bool recorded = false;
    if (!AskSwitchEvents(recorded))
        return false;
    TClientDataSet &rec = DM->cdsDop;
    // LoadData closed this shared data set on leaving, so the record is read again before it is
    // edited.
    rec.Close();
    TCloseOnExit closeRec{rec};
    int tk = IdTK, id = Id, object = IdObject;
    DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(id), VarRef(object), tkRead});
    rec.Open();
    if (rec.IsEmpty()) {
        ShowMessage(QStringLiteral("Не удалось найти данные по объекту Задвижка"));
        return false;
    }
    bool edited = false;
    // Editing begins with the first real change. If there is none, nothing is posted and the save
    // still succeeds.
    auto edit = [&] {
        if (!edited)
            rec.Edit();
        edited = true;
    };
    for (int k = 0; k < changed.size(); ++k) {
        edit();
        // changed holds positions in fFields, and values runs parallel to it.
        rec.FieldByName(fFields[changed[k]].Field).SetValue(values[k]);
    }
    // A degree only where its position moved or its valve was put in or taken out.
    int next[2] = {Pod.OldStep, Obr.OldStep};
    for (TSide *s : {&Pod, &Obr}) {
        const int now = PositionOf(s->StepEdit->text());
        const bool setup = s->Frame->SetupCheck->isChecked();
        // An unmoved position is still written when the installed box changed: with 40 loaded,
        // clearing the box stores 0.0, and ticking it for a valve loaded as absent stores 0.4.
        if (now == s->OldStep && setup == s->LoadedSetup)
            continue;
        edit();
        rec.FieldByName(s == &Pod ? "StepP" : "StepO").SetAsFloat(setup ? now / 100.0 : 0.0);
        next[s == &Pod ? 0 : 1] = setup ? now : 0;
    }
    if (edited) {
        rec.Post();
        if (rec.ApplyUpdates(-1) > 0) {
            QString text = RefusalText();
            if (recorded)
                text += QStringLiteral("\nСобытие переключения записано, данные задвижки не сохранены");
            ShowMessage(text);
            return false;
        }
    }
    // Reached also when nothing was changed, so a new record saved as it stands is kept by reject.
    fCreated = false;
    // The stored values become the new starting point; otherwise "Готово" after "Сохранить" would
    // write the same fields again.
    for (int k : changed)
        fFields[k].Loaded = CardFieldState(fFields[k].Control);
    Pod.OldStep = next[0];
    Obr.OldStep = next[1];
    Pod.LoadedSetup = Pod.Frame->SetupCheck->isChecked();
    Obr.LoadedSetup = Obr.Frame->SetupCheck->isChecked();
    return true;
}

// Closes the card only after a successful save; otherwise it stays open with the user's input.
void TTKZadDatForm::OkBtnClick()
{
    if (SaveData())
        accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TTKZadDatForm::ApplyBtnClick()
{
    if (!SaveData())
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TTKZadDatForm::CancelBtnClick()
{
    reject();
}

// QDialog also comes here for Esc and the window's close button, so the clean-up covers those ways
// out as well as "Отмена". accept does not pass through here.
void TTKZadDatForm::reject()
{
    // A record this card made and never saved goes again.
    if (fCreated) {
        // Cleared before the call, so a repeated reject does not ask for the deletion twice. A
        // server error is shown and the card closes all the same.
        fCreated = false;
        int tk = IdTK, id = Id, object = IdObject;
        try {
            DM->AppServer(QStringLiteral("TKarm"), {VarRef(tk), VarRef(id), VarRef(object), tkDelete});
        } catch (const ETextError &e) {
            ShowMessage(e.Text());
        }
    }
    QDialog::reject();
}

bool TTKZadDatForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The filter gets events of the whole application, including objects that are not widgets; the
    // type test comes first because it makes the cast valid.
    if (!Watched->isWidgetType() || static_cast<QWidget *>(Watched)->window() != this)
        return false;
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); },
                      !qobject_cast<QPlainTextEdit *>(Watched));
}

void TTKZadDatForm::SpeedButton5Click()
{
    // The chosen marks are kept over the visit to the catalogue and selected again after the
    // refill. Loaded is not touched, so a choice not yet saved still counts as a change.
    const int p = Pod.Frame->MarkaId(), o = Obr.Frame->MarkaId();
    ShowRefBook(QStringLiteral("TArmForm"), this);
    TValveSideFrame::LoadMarks(*Pod.Frame, *Obr.Frame, p, o);
}

// The handler found in EdgeLinks is captured and still serves NetType 2; the others open this
// card. The other handler therefore has to be in place before this function is called, or type 2
// does nothing.
void InstallChamberValveCard()
{
    auto water = EdgeLinks.ShowZadPassport;
    EdgeLinks.ShowZadPassport = [water](int Id, int IdPipe, int IdTK, int IdObject, int NetType) {
        if (NetType == 2) {
            if (water)
                water(Id, IdPipe, IdTK, IdObject, NetType);
            return;
        }
        TTKZadDatForm card(SchemObjectLinks.MainWindow ? SchemObjectLinks.MainWindow() : nullptr);
        RunValveCard(card, Id, IdPipe, IdTK, IdObject);
    };
}

void RunValveCard(TTKZadDatForm &Card, int Id, int IdPipe, int IdTK, int IdObject)
{
    Card.Id = Id;
    Card.IdPipe = IdPipe;
    Card.IdTK = IdTK;
    Card.IdObject = IdObject;
    // EAbort leaves from here before exec, so no empty card appears.
    Card.LoadData();
    Card.exec();
}
