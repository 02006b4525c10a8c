/*
 * Applies group operations to the selected elements of the schematic. Moving, scaling, colours,
 * styles, widths and symbols change the loaded objects first: they run through RunPending, which
 * enables the save/cancel panel and pauses synchronisation. The panel's enabled state is the
 * pending flag; while it is set the window refuses to close, until SaveClick or CancelClick ends
 * it. Transfers to a contour or network and buffer zones go to the server at once through
 * MoveSchemElems and refuse to start while something is pending. Tabs are enabled by access rights
 * at the first show, and their lists are requested when a tab is first opened.
 */
#include "schematic/ObjActions.h"
#include "model/GroupSave.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "schematic/SchemHooks.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcObjActions, "velmor.schematic.objactions")

TObjActionsLinks ObjActionsLinks;

namespace {

// The open windows, the last shown first asked.
QList<QPointer<TObjActionsForm>> &OpenForms()
{
    static QList<QPointer<TObjActionsForm>> forms;
    return forms;
}

// Entries whose window was destroyed have become null and are dropped first. The constructor
// appends, so the last entry is the newest window still open.
TObjActionsForm *ActiveForm()
{
    auto &forms = OpenForms();
    forms.removeAll(nullptr);
    return forms.isEmpty() ? nullptr : forms.last().data();
}

void UpdateWindows()
{
    CallHook(MainServices.UpdateSchemWindows);
}

// "(1,2,3)" of an id text whose ids are each preceded by a comma; empty for none.
QString IdList(const QString &CommaIds)
{
    if (CommaIds.isEmpty())
        return QString();
    // mid(1) drops the leading comma: ",1,2,3" becomes "(1,2,3)".
    return QLatin1Char('(') + CommaIds.mid(1) + QLatin1Char(')');
}

// A swatch button showing a colour.
void PaintSwatch(QPushButton *b, int Color)
{
    b->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColorToQColor(Color).name()));
}

QPushButton *PushButton(const QString &Caption, const QString &Hint = {})
{
    auto *b = new QPushButton(Caption);
    b->setToolTip(Hint);
    return b;
}

// The selected objects of an array outside the view-only contours (those of a network only when
// asked).
QVector<TSchemObject *> SelectedOf(const TSchemObjectsArr &a, bool SkipLocked, bool InNetworkOnly)
{
    // Null entries of the array are skipped. An object counts as being in a network when its
    // IdNetwork is above 0.
    QVector<TSchemObject *> out;
    for (int i = 0; i < a.Count(); ++i)
        if (TSchemObject *o = a.Elements(i); o && o->IsSelected() && (!SkipLocked || !VeiwKonturs.Has(o->IdKontur()))
                                           && (!InNetworkOnly || o->IdNetwork() > 0))
            out << o;
    return out;
}

// Ids 5 and 8 give "(5,8)"; no objects give an empty string, not "()".
QString IdListOf(const QVector<TSchemObject *> &Objs)
{
    QStringList ids;
    for (const TSchemObject *o : Objs)
        ids << QString::number(o->Id());
    return ids.isEmpty() ? QString() : QLatin1Char('(') + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

// One move of listed elements on the server; false, with the message shown, when it failed.
bool MoveOnServer(int Target, const QString &List, int Mode)
{
    // The exception ends here, so a caller can go by the result alone: it updates its loaded
    // objects on true and stops on false. The two leading zeros are the places where BufferClick
    // passes the radius and the colour to the same procedure.
    try {
        DM->AppServer(QStringLiteral("MoveSchemElems"), {0, 0, Target, List, Mode});
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcObjActions) << "MoveSchemElems" << Mode << "failed:" << e.what();
        ShowMessage(QStringLiteral("Ошибка переноса элементов!\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

// Builds the tabs in the order of the page constants, which showEvent and FillPage use as tab
// indexes. A new or moved tab needs the constants, the access keys in showEvent and the cases in
// FillPage changed with it.
TObjActionsForm::TObjActionsForm(QWidget *parent) : QDialog(parent)
{
    // The form deletes itself when closed, so filled lists, the chosen contour and the move totals
    // do not carry over to the next window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Элементы схемы"));
    setModal(false);
    auto *root = new QVBoxLayout(this);
    GroupElemsPG = new QTabWidget(this);
    root->addWidget(GroupElemsPG);

    auto numberEdit = [](const QString &Text) {
        auto *e = new QLineEdit(Text);
        MakeFloatField(e);
        return e;
    };
    // "Перемещение"
    {
        auto *p = new QWidget;
        auto *f = new QFormLayout(p);
        XMoveEdit = numberEdit(QStringLiteral("0"));
        YMoveEdit = numberEdit(QStringLiteral("0"));
        // The offsets cannot be typed until the first press of the view button unlocks them in
        // MoveViewClick. GroupMovedBy can still write to them, because read-only restricts the
        // user, not setText.
        XMoveEdit->setReadOnly(true);
        YMoveEdit->setReadOnly(true);
        f->addRow(QStringLiteral("&X:"), XMoveEdit);
        f->addRow(QStringLiteral("&Y:"), YMoveEdit);
        MoveViewBtn = PushButton(QStringLiteral("&Просмотр"), QStringLiteral("Произвести преобразования без сохранения изменений в базе данных"));
        f->addRow(MoveViewBtn);
        GroupElemsPG->addTab(p, QStringLiteral("Перемещение"));
        // textEdited comes from typing alone. Code that calls setText on these fields does not
        // reach MoveEditChanged and has to set the tags itself.
        connect(XMoveEdit, &QLineEdit::textEdited, this, [this] { MoveEditChanged(XMoveEdit, XMoveTag); });
        connect(YMoveEdit, &QLineEdit::textEdited, this, [this] { MoveEditChanged(YMoveEdit, YMoveTag); });
        connect(MoveViewBtn, &QPushButton::clicked, this, &TObjActionsForm::MoveViewClick);
    }
    // "Масштаб"
    {
        auto *p = new QWidget;
        auto *f = new QFormLayout(p);
        XScaleEdit = numberEdit(QStringLiteral("0"));
        YScaleEdit = numberEdit(QStringLiteral("0"));
        f->addRow(QStringLiteral("&X:"), XScaleEdit);
        f->addRow(QStringLiteral("&Y:"), YScaleEdit);
        ScaleViewBtn = PushButton(QStringLiteral("&Просмотр"), QStringLiteral("Произвести преобразования без сохранения изменений в базе данных"));
        f->addRow(ScaleViewBtn);
        GroupElemsPG->addTab(p, QStringLiteral("Масштаб"));
        // One-way link: a change of X is copied to Y, while Y can then be given its own value,
        // which lasts until X changes again.
        connect(XScaleEdit, &QLineEdit::textChanged, YScaleEdit, &QLineEdit::setText);
        connect(ScaleViewBtn, &QPushButton::clicked, this, &TObjActionsForm::ScaleViewClick);
    }
    // "В контур"
    {
        auto *p = new QWidget;
        auto *v = new QVBoxLayout(p);
        auto *row = new QHBoxLayout;
        KonturEdit = new QLineEdit;
        KonturEdit->setReadOnly(true);
        ChooseKonturBtn = PushButton(QStringLiteral("..."), QStringLiteral("Выбрать контур для переноса элементов"));
        row->addWidget(KonturEdit);
        row->addWidget(ChooseKonturBtn);
        v->addLayout(row);
        KonturUnselectCB = new QCheckBox(QStringLiteral("Снимать &выделение"));
        KonturUnselectCB->setChecked(true);
        v->addWidget(KonturUnselectCB);
        ToKonturBtn = PushButton(QStringLiteral("П&еренести"), QStringLiteral("Перенести элементы в выбранный контур"));
        v->addWidget(ToKonturBtn);
        GroupElemsPG->addTab(p, QStringLiteral("В контур"));
        connect(ChooseKonturBtn, &QPushButton::clicked, this, &TObjActionsForm::ChooseKonturClick);
        connect(ToKonturBtn, &QPushButton::clicked, this, &TObjActionsForm::ToKonturClick);
    }
    // "В сеть"
    {
        auto *p = new QWidget;
        auto *v = new QVBoxLayout(p);
        NetworksCB = new QComboBox;
        NetworksCB->setToolTip(QStringLiteral("Текущий тип сетей"));
        v->addWidget(NetworksCB);
        NetworkUnselectCB = new QCheckBox(QStringLiteral("Снимать &выделение"));
        NetworkUnselectCB->setChecked(true);
        v->addWidget(NetworkUnselectCB);
        ToNetworkBtn = PushButton(QStringLiteral("П&еренести"));
        v->addWidget(ToNetworkBtn);
        GroupElemsPG->addTab(p, QStringLiteral("В сеть"));
        connect(ToNetworkBtn, &QPushButton::clicked, this, &TObjActionsForm::ToNetworkClick);
    }
    // "Стиль"
    {
        auto *p = new QWidget;
        auto *g = new QGridLayout(p);
        StyleColorBtn = new QPushButton;
        StyleColorBtn->setFixedWidth(40);
        PaintSwatch(StyleColorBtn, fStyleColor);
        FillColorBtn = PushButton(QStringLiteral("&заливка"));
        BorderColorBtn = PushButton(QStringLiteral("&граница"));
        g->addWidget(StyleColorBtn, 0, 0);
        g->addWidget(FillColorBtn, 0, 1);
        g->addWidget(BorderColorBtn, 0, 2);
        LineStyleCB = new QComboBox;
        LineStyleBtn = PushButton(QStringLiteral("назначить"));
        g->addWidget(new QLabel(QStringLiteral("Стиль линии")), 1, 0);
        g->addWidget(LineStyleCB, 1, 1);
        g->addWidget(LineStyleBtn, 1, 2);
        FillStyleCB = new QComboBox;
        FillStyleBtn = PushButton(QStringLiteral("назначить"));
        g->addWidget(new QLabel(QStringLiteral("Стиль заливки")), 2, 0);
        g->addWidget(FillStyleCB, 2, 1);
        g->addWidget(FillStyleBtn, 2, 2);
        WidthEdit = numberEdit(QStringLiteral("1"));
        WidthBtn = PushButton(QStringLiteral("назначить"));
        g->addWidget(new QLabel(QStringLiteral("Толщина")), 3, 0);
        g->addWidget(WidthEdit, 3, 1);
        g->addWidget(WidthBtn, 3, 2);
        GroupElemsPG->addTab(p, QStringLiteral("Стиль"));
        // The dialog works on fStyleColor directly; the swatch is repainted when it reports a
        // choice. FillColorClick and BorderColorClick both apply this colour.
        connect(StyleColorBtn, &QPushButton::clicked, this, [this] {
            if (PickColorDialog(fStyleColor, this))
                PaintSwatch(StyleColorBtn, fStyleColor);
        });
        connect(FillColorBtn, &QPushButton::clicked, this, &TObjActionsForm::FillColorClick);
        connect(BorderColorBtn, &QPushButton::clicked, this, &TObjActionsForm::BorderColorClick);
        connect(LineStyleBtn, &QPushButton::clicked, this, &TObjActionsForm::LineStyleClick);
        connect(FillStyleBtn, &QPushButton::clicked, this, &TObjActionsForm::FillStyleClick);
        connect(WidthBtn, &QPushButton::clicked, this, &TObjActionsForm::WidthClick);
    }
    // "Символы"
    {
        auto *p = new QWidget;
        auto *f = new QFormLayout(p);
        TypeCB = new QComboBox;
        SymbolCB = new QComboBox;
        SymbolBtn = PushButton(QStringLiteral("назначить"));
        f->addRow(QStringLiteral("Тип элемента"), TypeCB);
        f->addRow(QStringLiteral("Символ"), SymbolCB);
        f->addRow(SymbolBtn);
        GroupElemsPG->addTab(p, QStringLiteral("Символы"));
        // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the
        // type list in FillPage causes no extra requests; FillPage calls FillSymbols itself.
        connect(TypeCB, &QComboBox::activated, this, [this] { FillSymbols(); });
        connect(SymbolBtn, &QPushButton::clicked, this, &TObjActionsForm::SymbolClick);
    }
    // "Удаление"
    {
        auto *p = new QWidget;
        auto *v = new QVBoxLayout(p);
        auto *warning = new QLabel(QStringLiteral("Функция удаления является необратимой! Прежде чем удалить выделенные элементы, "
                                                  "удостоверьтесь в правильности производимых действий!"));
        warning->setWordWrap(true);
        v->addWidget(warning);
        DeleteBtn = PushButton(QStringLiteral("&Удаление"));
        v->addWidget(DeleteBtn);
        GroupElemsPG->addTab(p, QStringLiteral("Удаление"));
        connect(DeleteBtn, &QPushButton::clicked, this, &TObjActionsForm::DeleteClick);
    }
    // "Буферная зона"
    {
        auto *p = new QWidget;
        auto *f = new QFormLayout(p);
        LayerCB = new QComboBox;
        RadiusEdit = numberEdit(QStringLiteral("1"));
        BufferColorBtn = new QPushButton;
        BufferColorBtn->setFixedWidth(40);
        PaintSwatch(BufferColorBtn, fBufferColor);
        BufferBtn = PushButton(QStringLiteral("&Создать"));
        f->addRow(QStringLiteral("Слой"), LayerCB);
        f->addRow(QStringLiteral("Радиус, м"), RadiusEdit);
        f->addRow(QStringLiteral("Цвет"), BufferColorBtn);
        f->addRow(BufferBtn);
        GroupElemsPG->addTab(p, QStringLiteral("Буферная зона"));
        connect(BufferColorBtn, &QPushButton::clicked, this, [this] {
            if (PickColorDialog(fBufferColor, this))
                PaintSwatch(BufferColorBtn, fBufferColor);
        });
        connect(BufferBtn, &QPushButton::clicked, this, &TObjActionsForm::BufferClick);
    }
    // The save/cancel panel.
    SaveCancelPanel = new QWidget;
    auto *panel = new QHBoxLayout(SaveCancelPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    CancelBtn = PushButton(QStringLiteral("&Отменить"), QStringLiteral("Отменить изменения пространственных параметров элементов"));
    SaveBtn = PushButton(QStringLiteral("&Сохранить"), QStringLiteral("Сохранить изменения пространственных параметров элементов"));
    panel->addStretch();
    panel->addWidget(CancelBtn);
    panel->addWidget(SaveBtn);
    // Disabled means nothing is pending; see Pending.
    SaveCancelPanel->setEnabled(false);
    root->addWidget(SaveCancelPanel);
    connect(CancelBtn, &QPushButton::clicked, this, &TObjActionsForm::CancelClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TObjActionsForm::SaveClick);
    // Connected after all the tabs are in place: adding the first tab already emits
    // currentChanged, and a page must not be filled before showEvent has applied the access
    // rights.
    connect(GroupElemsPG, &QTabWidget::currentChanged, this, &TObjActionsForm::FillPage);

    OpenForms() << this;
    // The three hooks below capture nothing and look the windows up when called, so they stay
    // valid after this form is gone, and a newer form replaces them with identical ones. The
    // pending question is put to every open window, while the two move hooks address the newest
    // one.
    SchemObjectLinks.GroupEditPending = [] {
        for (const auto &f : OpenForms())
            if (f && f->Pending())
                return true;
        return false;
    };
    SchemHooks.GroupMoveActive = [] {
        TObjActionsForm *f = ActiveForm();
        return f && f->MovePageActive();
    };
    SchemHooks.GroupMoveBy = [](double dX, double dY) {
        if (TObjActionsForm *f = ActiveForm())
            f->GroupMovedBy(dX, dY);
    };
}

// closeEvent has normally removed the form already; this covers a form destroyed without closing,
// for example together with its parent.
TObjActionsForm::~TObjActionsForm()
{
    OpenForms().removeAll(this);
}

// There is no separate flag: enabling or disabling the panel anywhere changes what closeEvent, the
// transfers and the GroupEditPending hook see.
bool TObjActionsForm::Pending() const
{
    return SaveCancelPanel->isEnabled();
}

// The tab must also be enabled: without the access right for moving, the page does not count as
// active even when it is the current one.
bool TObjActionsForm::MovePageActive() const
{
    return GroupElemsPG->currentIndex() == pgMove && GroupElemsPG->isTabEnabled(pgMove);
}

// Adds a move made outside this form to the offsets shown, so they hold a running total: with
// "1.5" in X, a further 2 gives 3.5. The objects are not touched here. The change becomes pending
// like one made with the view button.
void TObjActionsForm::GroupMovedBy(double dX, double dY)
{
    auto add = [](QLineEdit *e, int &Tag, double d) {
        // Text that is not a number counts as 0. The sum is formatted with a point, which is then
        // replaced by the separator of the current settings.
        QString t = FloatToPointStr(StrToFloatAnySep(e->text(), 0) + d);
        e->setText(t.replace(QLatin1Char('.'), GetDecimalSeparator()));
        Tag = 1;
    };
    add(XMoveEdit, XMoveTag, dX);
    add(YMoveEdit, YMoveTag, dY);
    SetPending(true);
}

void TObjActionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when a window is hidden and shown; the position, the chosen contour
    // and the rights are set up once.
    if (fShown)
        return;
    fShown = true;
    if (ParamSet.WindMonitors.ObjActionsSavePos)
        move(ParamSet.WindMonitors.ObjActionsPos);
    fIdKontur = -1;
    CallHook(ObjActionsLinks.EnableMainActions, false);
    SchemState.SetMode(SchemState.fMode + TSchemModeSet{mdGroupEdit});
    // One access key per tab, in tab order. The style key stands twice because the style and
    // symbol tabs share one right.
    static const char *const keys[] = {"Dat_Elems_GroupMove",      "Dat_Elems_GroupScale", "Dat_Elems_GroupToKontur",
                                       "Dat_Elems_GroupToNetwork", "Dat_Elems_GroupStyle", "Dat_Elems_GroupStyle",
                                       "Dat_Elems_GroupDelete",    "Dat_Elems_GroupBuffer"};
    int first = -1;
    for (int i = 0; i <= pgBuffer; ++i) {
        // Access type 2 is required; any other value leaves the tab disabled.
        const bool on = GetAccType(QString::fromLatin1(keys[i])) == 2;
        GroupElemsPG->setTabEnabled(i, on);
        if (on && first < 0)
            first = i;
    }
    // Qt may already have moved off a current tab that was disabled in the loop, so the first
    // permitted tab is selected just when the current one is still not allowed. With no tab
    // permitted nothing is switched, and FillPage returns at once.
    if (first >= 0 && !GroupElemsPG->isTabEnabled(GroupElemsPG->currentIndex()))
        GroupElemsPG->setCurrentIndex(first);
    // currentChanged does not fire when the index stayed the same, so the visible page is filled
    // explicitly. If it did fire, fFilled prevents a second request.
    FillPage(GroupElemsPG->currentIndex());
}

void TObjActionsForm::closeEvent(QCloseEvent *event)
{
    // Unsaved changes live in the loaded objects and synchronisation is paused, so the window has
    // to stay until they are saved or cancelled.
    if (Pending()) {
        ShowMessage(QStringLiteral("Сперва закончите операции над элементами!"));
        event->ignore();
        return;
    }
    if (ParamSet.WindMonitors.ObjActionsSavePos) {
        ParamSet.WindMonitors.ObjActionsPos = pos();
        SaveParamSet();
    }
    // Removed before ActiveForm is asked, or this form would count itself as still open. The main
    // actions and the normal schematic mode come back when the last of these windows closes.
    OpenForms().removeAll(this);
    if (!ActiveForm()) {
        CallHook(ObjActionsLinks.EnableMainActions, true);
        SchemState.SetMode(SchemState.fMode - TSchemModeSet{mdGroupEdit});
    }
    QDialog::closeEvent(event);
}

// Checks the text after each keystroke. Empty text and a lone minus are accepted as the beginning
// of a number but do not set the tag.
void TObjActionsForm::MoveEditChanged(QLineEdit *Edit, int &Tag)
{
    const QString t = Edit->text();
    if (t.isEmpty() || t == QLatin1String("-"))
        return;
    // NaN as the default tells text that cannot be read from a typed 0. The last character is then
    // removed, so "12x" goes back to "12"; setText does not emit textEdited, so the handler is not
    // entered again.
    if (std::isnan(StrToFloatAnySep(t, std::nan("")))) {
        Edit->setText(t.left(t.size() - 1));
        return;
    }
    Tag = 1;
}

// The panel and the pause of synchronisation switch together, so synchronisation does not run over
// objects whose changes are not yet saved.
void TObjActionsForm::SetPending(bool On)
{
    SaveCancelPanel->setEnabled(On);
    if (ObjectsManadger)
        ObjectsManadger->PauseSynhro(On);
}

// The common frame of the operations that can be saved or cancelled. Work returns a message to
// show, or an empty string when there is none; an exception is logged and replaced by ErrorText.
// Repaint asks for the schematic windows to be updated afterwards.
void TObjActionsForm::RunPending(const QString &ErrorText, bool Repaint, const std::function<QString()> &Work)
{
    QString note;
    {
        // The inner block ends the wait state before the message box opens.
        TWaitScope wait;
        try {
            note = Work();
        } catch (const std::exception &e) {
            qCWarning(lcObjActions) << "group operation failed:" << e.what();
            note = ErrorText;
        }
    }
    if (!note.isEmpty())
        ShowMessage(note);
    if (Repaint)
        UpdateWindows();
    // Set after a failure as well: Work may have changed some objects before it threw, and the
    // user needs the panel to reload them.
    SetPending(true);
}

void TObjActionsForm::MoveViewClick()
{
    // The first press unlocks the fields and sets both tags without moving anything. The tags are
    // not cleared afterwards, so later presses apply the offsets. If one was set by GroupMovedBy,
    // the first press goes straight to the move.
    if (XMoveTag != 1 && YMoveTag != 1) {
        XMoveEdit->setText(QStringLiteral("0"));
        YMoveEdit->setText(QStringLiteral("0"));
        XMoveTag = YMoveTag = 1;
        XMoveEdit->setReadOnly(false);
        YMoveEdit->setReadOnly(false);
        return;
    }
    // An empty field or a lone minus, which MoveEditChanged lets through, counts as 0 here.
    const double dX = StrToFloatAnySep(XMoveEdit->text(), 0), dY = StrToFloatAnySep(YMoveEdit->text(), 0);
    RunPending(QStringLiteral("Ошибка перемещения элементов!"), false, [dX, dY] {
        ObjectsManadger->OffsetObjects(dX, dY);
        return QString();
    });
}

// Both factors are read before the work starts and passed by value; text that is not a number
// counts as 0.
void TObjActionsForm::ScaleViewClick()
{
    const float kX = float(StrToFloatAnySep(XScaleEdit->text(), 0)), kY = float(StrToFloatAnySep(YScaleEdit->text(), 0));
    RunPending(QStringLiteral("Ошибка преобразования!"), false, [kX, kY] {
        const TRealPoint p = ObjectsManadger->GetLeftPointOpers();
        // A coordinate of -1 marks that no reference point was found. The returned text is shown
        // and ScaleObjects is not called.
        if (p.X == -1 || p.Y == -1)
            return QStringLiteral("Не найдена крайняя точка!");
        ObjectsManadger->ScaleObjects(kX, kY, p);
        return QString();
    });
}

// For lines the colour becomes the fill, for texts the font colour. The other element types are
// left alone, as are types whose array does not exist.
void TObjActionsForm::FillColorClick()
{
    const int c = fStyleColor;
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [c] {
        if (TSchemObjectsArr *lines = ObjectsManadger->Objects(obLine))
            for (TSchemObject *o : SelectedOf(*lines, false, false))
                o->SetColBgnd(c);
        if (TSchemObjectsArr *texts = ObjectsManadger->Objects(obTxt))
            for (TSchemObject *o : SelectedOf(*texts, false, false)) {
                // Through the setter: the text's next save knows its colour changed.
                if (auto *t = dynamic_cast<TTextObject *>(o))
                    t->SetFontColor(c);
                else
                    o->SetColBgnd(c);
            }
        return QString();
    });
}

void TObjActionsForm::BorderColorClick()
{
    const int c = fStyleColor;
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [c] {
        // Borders are recoloured for these three types; selected texts keep their look.
        for (TObjType t : {obLine, obRoad, obIsoline})
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                for (TSchemObject *o : SelectedOf(*a, false, false))
                    o->SetColBorder(c);
        return QString();
    });
}

void TObjActionsForm::LineStyleClick()
{
    if (LineStyleCB->currentIndex() < 0)
        return;
    // The data of the first item, "Не задан", is 0, and it is passed on like any other id. The
    // same holds for the fill styles and symbols below.
    const int id = LineStyleCB->currentData().toInt();
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [id] {
        ObjectsManadger->SetGroupLineStyle(id);
        return QString();
    });
}

void TObjActionsForm::FillStyleClick()
{
    if (FillStyleCB->currentIndex() < 0)
        return;
    const int id = FillStyleCB->currentData().toInt();
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [id] {
        ObjectsManadger->SetGroupFillStyle(id);
        return QString();
    });
}

void TObjActionsForm::SymbolClick()
{
    if (SymbolCB->currentIndex() < 0 || TypeCB->currentIndex() < 0)
        return;
    // The type is the TypeInd stored by FillPage, not a TObjType value. SetGroupSymbol gets it so
    // that the symbol goes to that element type.
    const int type = TypeCB->currentData().toInt(), id = SymbolCB->currentData().toInt();
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [type, id] {
        ObjectsManadger->SetGroupSymbol(type, id);
        return QString();
    });
}

void TObjActionsForm::WidthClick()
{
    // A width that cannot be read is applied as 0.
    const double w = StrToFloatAnySep(WidthEdit->text(), 0);
    RunPending(QStringLiteral("Ошибка преобразования!"), true, [w] {
        ObjectsManadger->SetGroupWidth(w);
        return QString();
    });
}

// Saves in two stages with separate messages: first the changes are gathered into a JSON document,
// then the document is sent. If it cannot be built, nothing goes to the server.
void TObjActionsForm::SaveClick()
{
    if (ShowRequest(QStringLiteral("Сохранить изменения в базе?"))) {
        QString text;
        bool built = true;
        {
            TWaitScope wait;
            try {
                text = OperationSetToJSON();
            } catch (const std::exception &e) {
                qCWarning(lcObjActions) << "group-save document:" << e.what();
                built = false;
            }
        }
        if (!built) {
            // An empty document is neither success nor failure: nothing is sent and no message
            // appears.
            ShowMessage(QStringLiteral("Ошибка подготовки данных для сохранения! Необходимо перезагрузить комплекс!"));
        } else if (!text.isEmpty()) {
            // Starts as a failure, so an exception in SaveElements, which leaves it untouched, is
            // reported as one.
            int result = -1;
            {
                TWaitScope wait;
                try {
                    result = SaveElements(text);
                } catch (const std::exception &e) {
                    qCWarning(lcObjActions) << "SaveElements failed:" << e.what();
                }
            }
            // Anything but 0 is a failure.
            ShowMessage(result == 0 ? QStringLiteral("Сохранение прошло успешно!")
                                    : QStringLiteral("Ошибка сохранения! Необходимо перезагрузить комплекс!"));
        }
        UpdateWindows();
    }
    SetPending(false);
}

// Undoes pending changes by loading the selected elements again, so what was changed in memory is
// overwritten with stored data. The selection at this moment decides what is reloaded.
void TObjActionsForm::CancelClick()
{
    if (ShowRequest(QStringLiteral("Отменить изменения?"))) {
        bool failed = false;
        {
            TWaitScope wait;
            try {
                // GetSelectingElems takes the types to leave out, not those to include. Leaving
                // out lines and texts gives the ordinary elements.
                TObjectTypesSet allBut{obLine, obTxt};
                TObjectTypesSet allButTexts, allButLines;
                for (int t = 0; t < ObjTypesCount; ++t) {
                    if (TObjType(t) != obTxt)
                        allButTexts.Include(TObjType(t));
                    if (TObjType(t) != obLine)
                        allButLines.Include(TObjType(t));
                }
                // Three passes, each with its own load mode: 0 for everything but lines and texts,
                // 1 for texts, reached by leaving out every other type, and 2 for lines in the
                // same way. A pass with no selected elements makes no request.
                const std::pair<TObjectTypesSet, int> steps[] = {{allBut, 0}, {allButTexts, 1}, {allButLines, 2}};
                for (const auto &[except, mode] : steps)
                    if (const QString list = IdList(ObjectsManadger->GetSelectingElems(except)); !list.isEmpty())
                        ObjectsManadger->LoadElementsGraphic(list, mode);
            } catch (const std::exception &e) {
                qCWarning(lcObjActions) << "reloading the elements failed:" << e.what();
                failed = true;
            }
        }
        if (failed)
            ShowMessage(QStringLiteral("Ошибка отмены изменений! Необходимо перезагрузить комплекс!"));
        UpdateWindows();
    }
    SetPending(false);
}

void TObjActionsForm::ChooseKonturClick()
{
    int id = -1;
    QString caption;
    // A cancelled choice keeps the contour chosen before.
    if (ObjActionsLinks.ChooseKontur && ObjActionsLinks.ChooseKontur(this, id, caption)) {
        fIdKontur = id;
        KonturEdit->setText(caption);
    }
}

// Refuses to run over unsaved changes, without a chosen contour (the id is -1 until one is picked)
// and into a view-only contour.
void TObjActionsForm::ToKonturClick()
{
    if (Pending()) {
        ShowMessage(QStringLiteral("Не закончена прошлая операция!"));
        return;
    }
    if (fIdKontur <= 0) {
        ShowMessage(QStringLiteral("Необходимо выбрать контур!"));
        return;
    }
    if (VeiwKonturs.Has(fIdKontur)) {
        ShowMessage(QStringLiteral("Выбранный контур закрыт для редактирования!"));
        return;
    }
    {
        TWaitScope wait;
        // The server first; the loaded elements change only when it stored the move.
        for (int t = 0; t < ObjTypesCount; ++t) {
            TSchemObjectsArr *a = ObjectsManadger->Objects(TObjType(t));
            // Selected elements that lie in view-only contours are left where they are; the check
            // above covers just the target.
            const QVector<TSchemObject *> objs = a ? SelectedOf(*a, true, false) : QVector<TSchemObject *>();
            if (objs.isEmpty())
                continue;
            // Types are sent one by one and the first failure stops the loop. Types moved before
            // it stay moved, on the server and in memory alike: if the third request fails, the
            // first two remain in the new contour.
            if (!MoveOnServer(fIdKontur, IdListOf(objs), 0))
                break;
            for (TSchemObject *o : objs)
                o->SetIdKontur(fIdKontur);
        }
    }
    if (KonturUnselectCB->isChecked())
        CallHook(ObjActionsLinks.Unselect);
    UpdateWindows();
}

void TObjActionsForm::ToNetworkClick()
{
    if (Pending()) {
        ShowMessage(QStringLiteral("Не закончена прошлая операция!"));
        return;
    }
    // 0 when the list has no current item. Ordinary elements are moved for a positive id alone,
    // lines and texts for 0 too.
    const int n = NetworksCB->currentIndex() >= 0 ? NetworksCB->currentData().toInt() : 0;
    {
        TWaitScope wait;
        auto move = [n](const QVector<TSchemObject *> &objs, int mode) {
            // An empty list counts as success without a request, so a selection without one kind
            // does not stop the next. A failed request returns false and leaves the objects'
            // network as it was.
            if (objs.isEmpty() || !MoveOnServer(n, IdListOf(objs), mode))
                return objs.isEmpty();
            for (TSchemObject *o : objs)
                o->SetIdNetwork(n);
            return true;
        };
        bool ok = true;
        // Elements of all ordinary types are gathered into one list and moved by a single request,
        // unlike the transfer to a contour. Types marked IsThrough are left out, and so are
        // elements that belong to no network yet.
        if (n > 0) {
            QVector<TSchemObject *> objs;
            for (int t = 0; t < ObjTypesCount; ++t) {
                const TObjType type = TObjType(t);
                if (type == obNil || type == obLine || type == obTxt || ObjTypes()[type].IsThrough)
                    continue;
                if (TSchemObjectsArr *a = ObjectsManadger->Objects(type))
                    objs << SelectedOf(*a, false, true);
            }
            ok = move(objs, 1);
        }
        // Lines and texts go separately with their own modes, 4 and 2, whether or not they are in
        // a network. After a failure ok stays false and the remaining requests are not made.
        for (const auto &[type, mode] : {std::pair{obLine, 4}, std::pair{obTxt, 2}})
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(type); ok && a)
                ok = move(SelectedOf(*a, false, false), mode);
    }
    if (NetworkUnselectCB->isChecked())
        CallHook(ObjActionsLinks.Unselect);
    UpdateWindows();
}

// Asks for confirmation and deletes without going through RunPending, so the save/cancel panel is
// not enabled and CancelClick does not bring the elements back.
void TObjActionsForm::DeleteClick()
{
    if (!ShowRequest(QStringLiteral("Удаление выделенных элементов! Продолжить?")))
        return;
    {
        TWaitScope wait;
        ObjectsManadger->ForEachArray([](TSchemObjectsArr &a) { a.DeleteSelected(); });
        // Called after all the arrays have dropped their selected elements, so it works on what is
        // left.
        ObjectsManadger->FillOperObj();
    }
    UpdateWindows();
}

// Has the server build zones of the given radius around the selected elements in the chosen layer,
// then adds the returned lines to the loaded ones. The zones are stored at once and cannot be
// cancelled from the panel.
void TObjActionsForm::BufferClick()
{
    if (Pending()) {
        ShowMessage(QStringLiteral("Не закончена прошлая операция!"));
        return;
    }
    const double radius = StrToFloatAnySep(RadiusEdit->text(), 0);
    // Written as a negation so that NaN is refused along with zero and negative radii.
    if (!(radius > 0) || LayerCB->currentIndex() < 0) {
        UpdateWindows();
        return;
    }
    const int layer = LayerCB->currentData().toInt();
    try {
        TWaitScope wait;
        // The empty set leaves out no type, so every selected element gets a place in the list.
        const QString list = IdList(ObjectsManadger->GetSelectingElems({}));
        if (!list.isEmpty()) {
            TClientDataSet &ds = DM->cdsDop;
            ds.Close();
            DM->AppServer(QStringLiteral("MoveSchemElems"), {radius, fBufferColor, layer, list, 3});
            ds.Open();
            TSchemObjectsArr *lines = ObjectsManadger->Objects(obLine);
            TField *id = ds.FindField(QStringLiteral("Id"));
            // Lines already loaded, recognised by id, are skipped so none appears twice. Without a
            // line array or an Id field the loop does not start.
            for (ds.First(); lines && id && !ds.Eof(); ds.Next()) {
                if (lines->Find(id->AsInteger()))
                    continue;
                // The order matters: the object is created empty, filled from the current record
                // and put into the tree only then, with its data in place.
                TSchemObject *o = lines->Add(-1);
                o->LoadFromBase(ds);
                lines->InsertInTree(o);
            }
            ds.Close();
        }
    } catch (const std::exception &e) {
        qCWarning(lcObjActions) << "buffer zones failed:" << e.what();
        ShowMessage(QStringLiteral("Ошибка построения буферных зон!\n") + QString::fromUtf8(e.what()));
    }
    UpdateWindows();
}

// Requests a page's lists once, at its first visit. Pages without lists fall to the default case
// and are just marked as filled. A disabled page is not marked, so it costs no request.
void TObjActionsForm::FillPage(int Page)
{
    if (Page < 0 || Page > pgBuffer || fFilled[Page] || !GroupElemsPG->isTabEnabled(Page))
        return;
    fFilled[Page] = true;
    try {
        switch (Page) {
        case pgStyle: {
            // Serves both style libraries, which need only a Styles collection whose entries have
            // Caption and Id. "Не задан" with id 0 is added before sorting, so it stays on top; a
            // stable sort keeps the library order among equal captions.
            auto fill = [](QComboBox *cb, auto &library) {
                cb->clear();
                cb->addItem(QStringLiteral("Не задан"), 0);
                std::vector<std::pair<QString, int>> items;
                for (const auto &s : library.Styles)
                    items.emplace_back(s->Caption, s->Id);
                std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
                for (const auto &[caption, id] : items)
                    cb->addItem(caption, id);
                cb->setCurrentIndex(0);
            };
            fill(LineStyleCB, LineStylesManadger);
            fill(FillStyleCB, FillStylesManadger);
            break;
        }
        case pgNetwork: {
            TClientDataSet &ds = DM->cdsDop;
            // cdsDop is also used by the layer page and by BufferClick, so each use closes it
            // before its request and again after reading.
            ds.Close();
            DM->AppServer(QStringLiteral("NetWorkTypes"), {0, 0});
            ds.Open();
            NetworksCB->clear();
            for (ds.First(); !ds.Eof(); ds.Next())
                NetworksCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
            ds.Close();
            // Preselects the second network when there is one: five entries give index 1, a single
            // entry 0, an empty list -1.
            NetworksCB->setCurrentIndex(NetworksCB->count() > 1 ? 1 : NetworksCB->count() - 1);
            break;
        }
        case pgSymbols:
            TypeCB->clear();
            // Symbols belong to point elements, so line and area types are not offered.
            for (int t = 0; t < ObjTypesCount; ++t)
                if (const TObjTypeParams &p = ObjTypes()[TObjType(t)]; p.GeomType == gPoint)
                    TypeCB->addItem(p.Cap, p.TypeInd);
            TypeCB->setCurrentIndex(TypeCB->count() > 0 ? 0 : -1);
            FillSymbols();
            break;
        case pgBuffer: {
            TClientDataSet &ds = DM->cdsDop;
            ds.Close();
            DM->AppServer(QStringLiteral("SchemLayers"), {ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0, 0, 0, 10});
            ds.Open();
            LayerCB->clear();
            for (ds.First(); !ds.Eof(); ds.Next())
                LayerCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
            ds.Close();
            if (LayerCB->count() > 0)
                LayerCB->setCurrentIndex(0);
            break;
        }
        default:
            break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcObjActions) << "filling page" << Page << "failed:" << e.what();
        // Clearing the mark lets the next visit to the tab ask the server again.
        fFilled[Page] = false;
        ShowMessage(QStringLiteral("Ошибка получения данных с сервера!\n") + QString::fromUtf8(e.what()));
    }
}

// Reloads the symbols of the chosen type. It uses cdsSpisok, not the cdsDop that FillPage works
// with. Without a current type the list holds "Не задан" alone.
void TObjActionsForm::FillSymbols()
{
    SymbolCB->clear();
    SymbolCB->addItem(QStringLiteral("Не задан"), 0);
    if (TypeCB->currentIndex() >= 0) {
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        DM->AppServer(QStringLiteral("Symbols"), {TypeCB->currentData().toInt(), 0, 0});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            SymbolCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
        ds.Close();
    }
    SymbolCB->setCurrentIndex(0);
}

// Every call makes a new window. It deletes itself on closing, so a caller must not keep the
// returned pointer past that.
TObjActionsForm *ShowObjActionsForm(QWidget *Owner)
{
    auto *f = new TObjActionsForm(Owner);
    f->show();
    return f;
}
