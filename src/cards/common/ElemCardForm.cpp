/*
 * Drives the passport card of a schema element: it reads the element's rows from the server, shows
 * them through a table of bound controls and writes back what changed. FormShow asks for the reads
 * ahead, sets up frames and access and runs LoadData, which fills each binding and remembers its
 * state. SaveData compares the controls with those states, reopens the rows, edits and applies
 * them dataset by dataset, then takes the current states as the loaded ones. The datasets belong
 * to the shared module DM, so a load or a save opens them and closes them again. The methods
 * ending in Own and the Options adapt these steps to a particular card.
 */
#include "cards/common/ElemCardForm.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "cards/common/PassImagesFrame.h"
#include "model/EdgeObject.h"
#include "model/Konturs.h"
#include "model/SchemObjects.h"
#include "platform/ClientDataSet.h"
#include "platform/KeptSizeCombo.h"
#include "platform/KeptSizeLabel.h"
#include "platform/MessageBox.h"
#include "platform/RowRunTabs.h"
#include "shell/AddressLinks.h"
#include "shell/MainHooks.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

const QColor kAccessGrey(235, 235, 235);
// Set by SetAccess at level 0 or below and not taken off there, so a later call with level 2
// doesn't enable a denied control again.
const char *const kDeniedProperty = "cardAccessDenied";
// An edit that shows and never takes typing (the address): level 2 leaves it read-only.
const char *const kShownOnlyProperty = "cardShownOnly";
// Nine asks for a digit and the part after the semicolon shows blanks as underscores. An empty
// edit therefore displays "__.__.____" and not an empty string, which is why emptiness is tested
// by digits.
const QString kDateMask = QStringLiteral("99.99.9999;_");

// A date edit's text holds no digit.
bool DateTextEmpty(const QString &Text)
{
    // "__.__.____" and ".." both count as empty, while "1_.__.____" doesn't, so a half-typed date
    // is refused by CardFieldValue instead of being stored as none.
    for (const QChar c : Text)
        if (c.isDigit())
            return false;
    return true;
}

QToolButton *CardToolButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QToolButton(Parent);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The raw state serves both for spotting changes and as the input of CardFieldValue. A list
// without a choice gives an invalid QVariant, which differs from an item whose id is 0. A control
// of any other kind gives an invalid QVariant too.
QVariant CardFieldState(const QWidget *Control)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(Control))
        return edit->text();
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(Control))
        return memo->toPlainText();
    if (auto *cb = qobject_cast<const QCheckBox *>(Control))
        return cb->isChecked();
    if (auto *combo = qobject_cast<const QComboBox *>(Control))
        return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
    return QVariant();
}

// Converts the control's state by the binding's kind. A blank number or date yields an invalid
// QVariant and not zero. When the text can't be converted, the user is told, the control gets the
// focus, Value stays untouched and the result is false.
bool CardFieldValue(const TCardField &F, QVariant &Value)
{
    const QVariant state = CardFieldState(F.Control);
    const QString text = state.toString();
    auto refuse = [&](const QString &shown, const QString &what) {
        ShowMessage(QStringLiteral("Значение \"%1\" поля \"%2\" не является %3.").arg(shown, F.Label, what));
        // The pages holding the control brought forward.
        for (QWidget *w = F.Control; w && !w->isWindow(); w = w->parentWidget())
            for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
                if (auto *tabs = qobject_cast<QTabWidget *>(up)) {
                    // QTabWidget keeps its pages in an inner stack, so a page isn't its direct
                    // child. Each ancestor w is checked against the nearest tab widget above it,
                    // and indexOf is -1 until w is the page itself. As the climb goes on, nested
                    // tab widgets are turned one after another, so the control can really be seen
                    // and focused.
                    if (tabs->indexOf(w) >= 0)
                        tabs->setCurrentWidget(w);
                    break;
                }
        F.Control->setFocus();
        return false;
    };
    switch (F.Kind) {
    case TCardFieldKind::Text:
        Value = text;
        return true;
    case TCardFieldKind::Float: {
        if (text.trimmed().isEmpty()) {
            Value = QVariant();
            return true;
        }
        bool ok = false;
        // The default locale decides the decimal sign: where it is a comma, "12,5" gives 12.5. The
        // finiteness test below refuses an infinity or NaN even if the parse reports success.
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            return refuse(text, QStringLiteral("числом"));
        Value = v;
        return true;
    }
    case TCardFieldKind::Integer: {
        if (text.trimmed().isEmpty()) {
            Value = QVariant();
            return true;
        }
        bool ok = false;
        // Unlike the float branch this parse ignores the locale: "1 000" and "5,0" are refused, as
        // is a number beyond 64 bits.
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (!ok)
            return refuse(text, QStringLiteral("целым числом"));
        Value = v;
        return true;
    }
    case TCardFieldKind::Date: {
        // The displayed text keeps the mask's blanks in place, so "1_.02.2024" reaches the parse
        // with its gap and is refused.
        auto *edit = qobject_cast<QLineEdit *>(F.Control);
        const QString shown = edit ? edit->displayText() : text;
        if (DateTextEmpty(shown)) {
            Value = QVariant();
            return true;
        }
        const QDate d = QDate::fromString(shown.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid())
            return refuse(shown, QStringLiteral("датой"));
        Value = QDateTime(d, QTime(0, 0));
        return true;
    }
    case TCardFieldKind::Check:
        Value = state.toBool() ? 1 : 0;
        return true;
    case TCardFieldKind::List:
        // No choice is stored as 0, the same id FillIdList gives its first item. SaveData gets
        // here only for a changed list, so a stored id the list lacks isn't overwritten: the state
        // was invalid at loading and still is.
        Value = state.isValid() ? state : QVariant(0);
        return true;
    }
    return false;
}

// Shows the field in the control and then remembers what the control gives back, not the field's
// own value. Whatever the mask or the rounding does to the text is thus part of the loaded state
// and doesn't count as a change. A missing field is shown like a null one.
void CardFieldLoad(TCardField &F, const TField *Field)
{
    const bool null = !Field || Field->IsNull();
    QString text;
    switch (F.Kind) {
    case TCardFieldKind::Text:
        text = null ? QString() : Field->AsString();
        break;
    case TCardFieldKind::Float:
        // Fifteen significant digits hide the binary tail of a double: 0.30000000000000004 is
        // shown as 0.3. Because an untouched text isn't saved, the stored number keeps its full
        // precision.
        text = null ? QString() : QLocale().toString(Field->AsFloat(), 'g', 15);
        break;
    case TCardFieldKind::Integer:
        text = null ? QString() : QString::number(Field->AsLargeInt());
        break;
    case TCardFieldKind::Date:
        text = null ? QString() : Field->AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case TCardFieldKind::Check:
        // Any nonzero number ticks the box. A stored 2 stays 2 as long as the box is left alone,
        // since only a changed state is written, as 1 or 0.
        if (auto *cb = qobject_cast<QCheckBox *>(F.Control))
            cb->setChecked(!null && Field->AsInteger() != 0);
        break;
    case TCardFieldKind::List:
        if (auto *combo = qobject_cast<QComboBox *>(F.Control)) {
            const int id = null ? 0 : Field->AsInteger();
            // A stored id the list lacks selects nothing and stays stored.
            combo->setCurrentIndex(combo->findData(id));
        }
        break;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(F.Control))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(F.Control))
        memo->setPlainText(text);
    F.Loaded = CardFieldState(F.Control);
}

// Changed and Values run in parallel: Values[k] is the new value of Fields[Changed[k]]. Both are
// appended to and not cleared, so the caller passes them empty. After false they hold only the
// fields before the refused one and mustn't be used.
bool ChangedCardFields(const QVector<TCardField> &Fields, QVector<int> &Changed, QVector<QVariant> &Values)
{
    for (int i = 0; i < Fields.size(); ++i) {
        if (CardFieldState(Fields[i].Control) == Fields[i].Loaded)
            continue;
        QVariant v;
        if (!CardFieldValue(Fields[i], v))
            return false;
        Changed << i;
        Values << v;
    }
    return true;
}

// Loads captions with their ids from Rows and selects Wanted. FirstItem, when given, comes first
// with id 0. Without an "Id" field no row is taken; without the caption field the captions are
// blank. An id not in the list selects nothing, because findData then gives -1. The cursor of Rows
// is left at the end.
void FillIdList(QComboBox *List, TClientDataSet &Rows, const QString &CapField, const QString &FirstItem, int Wanted)
{
    List->clear();
    QStringList texts;
    QList<int> ids;
    if (!FirstItem.isEmpty()) {
        texts << FirstItem;
        ids << 0;
    }
    const TField *id = Rows.FindField(u"Id");
    const TField *cap = Rows.FindField(CapField);
    for (Rows.First(); id && !Rows.Eof(); Rows.Next()) {
        texts << (cap ? cap->AsString() : QString());
        ids << id->AsInteger();
    }
    // One insertion for the whole list.
    AppendComboItems(List, texts, ids);
    List->setCurrentIndex(List->findData(Wanted));
}

void CardDateEdit(QLineEdit *Edit)
{
    Edit->setInputMask(kDateMask);
    Edit->setMaxLength(10);
}

double CardDateToDays(const QString &Text)
{
    if (DateTextEmpty(Text))
        return 0;
    const QDate d = QDate::fromString(Text.trimmed().left(10), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? double(QDate(1899, 12, 30).daysTo(d)) : 0;
}

// Builds the controls all cards share and connects them. The order in which they are created is
// also their default tab order. The name and the period are bound here; a card adds its own
// controls with Bind before the load. The handlers are lambdas calling the methods at click time,
// so overrides of virtual ones are honoured.
TElemCardForm::TElemCardForm(QWidget *Owner, const QString &MainCaption, const QString &NotesCaption) : TVLPassportForm(Owner)
{
    auto *top = new QVBoxLayout(this);
    // The tool row: print, apply, contour, show, source.
    auto *tools = new QHBoxLayout;
    PrintBtn = CardToolButton(this, QStringLiteral("Печать"), QStringLiteral("Распечатать"));
    ApplyBtn = CardToolButton(this, QStringLiteral("Применить"), QStringLiteral("Сохранить изменения"));
    GoToPlaceKonturSB = CardToolButton(this, QStringLiteral("Контур"), QStringLiteral("Перейти в контур, где расположен данный элемент"));
    ShowBtn = CardToolButton(this, QStringLiteral("На схеме"), QStringLiteral("Показать на схеме"));
    IstBtn = CardToolButton(this, QStringLiteral("Источник"), QStringLiteral("Показать родительский элемент"));
    for (QToolButton *b : {PrintBtn, ApplyBtn, GoToPlaceKonturSB, ShowBtn, IstBtn})
        tools->addWidget(b);
    tools->addStretch();
    top->addLayout(tools);

    PageControl = new TRowRunTabWidget(this);
    MainPage = new QWidget(PageControl);
    // Added while empty: the first page is shown as it is added, which lays out its rows.
    PageControl->addTab(MainPage, MainCaption);
    MainLayout = new QFormLayout(MainPage);
    NameEdit = new QLineEdit(MainPage);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Наименование"), NameEdit);
    // The address row (shown by cards with an address).
    auto *addrRow = new QWidget(MainPage);
    auto *addrLayout = new QHBoxLayout(addrRow);
    addrLayout->setContentsMargins(0, 0, 0, 0);
    AddressEdit = new QLineEdit(addrRow);
    AddressEdit->setReadOnly(true);
    AddressEdit->setProperty(kShownOnlyProperty, true);
    AddressEdit->setText(QStringLiteral("Не указан"));
    AddressBtn = CardToolButton(addrRow, QStringLiteral("..."), QStringLiteral("Открыть форму выбора адреса"));
    DelAddressSB = CardToolButton(addrRow, QStringLiteral("X"), QStringLiteral("Присвоить текущему строению пустой адрес"));
    addrLayout->addWidget(AddressEdit);
    addrLayout->addWidget(AddressBtn);
    addrLayout->addWidget(DelAddressSB);
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Адрес"), addrRow);
    // The period.
    PeriodPanel = new QWidget(MainPage);
    auto *period = new QHBoxLayout(PeriodPanel);
    period->setContentsMargins(0, 0, 0, 0);
    DateBEdit = new QLineEdit(PeriodPanel);
    DateEEdit = new QLineEdit(PeriodPanel);
    for (QLineEdit *e : {DateBEdit, DateEEdit})
        CardDateEdit(e);
    period->addWidget(DateBEdit);
    period->addWidget(new TKeptSizeLabel(QStringLiteral("-"), PeriodPanel));
    period->addWidget(DateEEdit);
    period->addStretch();
    InsertKeptLabelRow(MainLayout, -1, QStringLiteral("Период"), PeriodPanel);

    UtochnenieTS = new QWidget(PageControl);
    new QVBoxLayout(UtochnenieTS);
    PageControl->addTab(UtochnenieTS, NotesCaption);
    // The note's tab appears only through NeedCheckCBClick, when the mark is ticked.
    PageControl->setTabVisible(PageControl->indexOf(UtochnenieTS), false);
    AddLazyPage(UtochnenieTS, [this] { MakeCheckInfoPage(); });
    PassImagesFrame1 = new TPassImagesFrame(PageControl);
    PageControl->addTab(PassImagesFrame1, QStringLiteral("Документация"));
    ElemDopParamsFrame1 = new TElemDopParamsFrame(PageControl);
    PageControl->addTab(ElemDopParamsFrame1, QStringLiteral("Пользовательские"));
    top->addWidget(PageControl, 1);

    auto *bottom = new QHBoxLayout;
    NeedCheckCB = new QCheckBox(QStringLiteral("Требуется проверка"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setToolTip(QStringLiteral("Закрыть форму без сохранения изменений"));
    // Inside a QDialog push buttons are auto-default, so plain Enter could press one of them. The
    // keys of the card go through eventFilter instead.
    for (QPushButton *b : {OkBtn, CancelBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom->addWidget(NeedCheckCB);
    bottom->addStretch();
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    top->addLayout(bottom);

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ApplyBtn, &QToolButton::clicked, this, [this] { ApplyBtnClick(); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowBtnClick(); });
    connect(IstBtn, &QToolButton::clicked, this, [this] { IstBtnClick(); });
    connect(GoToPlaceKonturSB, &QToolButton::clicked, this, [this] { GoToPlaceKonturSBClick(); });
    connect(NeedCheckCB, &QCheckBox::clicked, this, [this] { NeedCheckCBClick(); });
    connect(AddressBtn, &QToolButton::clicked, this, [this] { AddressBtnClick(); });
    connect(DelAddressSB, &QToolButton::clicked, this, [this] { DelAddressSBClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
    // Connected after the tabs were added, so adding them builds nothing. Without a current tab
    // the index is -1 and the widget null, for which MakePage finds no maker.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) { MakePage(PageControl->widget(Index)); });

    Bind(NameEdit, TCardData::Schema, QStringLiteral("Cod"), TCardFieldKind::Text, QStringLiteral("Наименование"));
    Bind(DateBEdit, TCardData::Schema, QStringLiteral("DateB"), TCardFieldKind::Date, QStringLiteral("Период (начало)"));
    Bind(DateEEdit, TCardData::Schema, QStringLiteral("DateE"), TCardFieldKind::Date, QStringLiteral("Период (конец)"));
    // The card sees its keys before its controls.
    qApp->installEventFilter(this);
}

TElemCardForm::~TElemCardForm()
{
    // The filter is taken off while the card is still whole: destroying the children afterwards
    // may send further events through the application.
    qApp->removeEventFilter(this);
}

// Builds the note page when it is first needed. Until then the text waits in fCheckInfo and the
// access limit in fCheckInfoGrey; both are carried over to the new memo here.
void TElemCardForm::MakeCheckInfoPage()
{
    if (fCheckInfoMemo)
        return;
    auto *label = new QLabel(QStringLiteral("Что требуется проверить"), UtochnenieTS);
    fCheckInfoMemo = new QPlainTextEdit(UtochnenieTS);
    // Focused where the constructor would have made it: after the period, before the mark.
    QWidget::setTabOrder(DateEEdit, fCheckInfoMemo);
    fCheckInfoMemo->setPlainText(fCheckInfo);
    fCheckInfo.clear();
    if (fCheckInfoGrey) {
        fCheckInfoMemo->setReadOnly(true);
        SetAccess({fCheckInfoMemo}, 1);
    }
    auto *utoch = static_cast<QVBoxLayout *>(UtochnenieTS->layout());
    utoch->addWidget(label);
    utoch->addWidget(fCheckInfoMemo);
    // On a page already on screen the new controls are shown at once, so that the memo can take
    // the focus below.
    if (UtochnenieTS->isVisible()) {
        label->show();
        fCheckInfoMemo->show();
    }
    // The focus the page took when shown without a control goes on to the note, as a shown page
    // gives it to its first control.
    if (UtochnenieTS->hasFocus())
        fCheckInfoMemo->setFocus();
}

// Builds the page if that hasn't happened yet, so the memo exists on return. To read or set only
// the text, CheckInfoText and SetCheckInfoText do without building it.
QPlainTextEdit *TElemCardForm::CheckInfoMemo()
{
    MakePage(UtochnenieTS);
    return fCheckInfoMemo;
}

// The memo is the source once it exists, the waiting copy before that. SetCheckInfoText makes the
// same choice, so the two agree whether or not the page was ever opened.
QString TElemCardForm::CheckInfoText() const
{
    return fCheckInfoMemo ? fCheckInfoMemo->toPlainText() : fCheckInfo;
}

void TElemCardForm::SetCheckInfoText(const QString &Text)
{
    if (fCheckInfoMemo)
        fCheckInfoMemo->setPlainText(Text);
    else
        fCheckInfo = Text;
}

QString TElemCardForm::KindCaption() const
{
    return ObjTypes()[ObjType].Cap;
}

// Registers what fills Page on its first showing. A page that is already current would get no
// change signal, so it is built right away. Registering the same page again replaces a maker that
// hasn't run yet, and arms a page already built once more, as a second InitFrames does.
void TElemCardForm::AddLazyPage(QWidget *Page, std::function<void()> Make)
{
    fLazyPages.insert(Page, std::move(Make));
    if (PageControl->currentWidget() == Page)
        MakePage(Page);
}

// Runs the page's maker at most once per registration; a page without one is left as it is.
void TElemCardForm::MakePage(QWidget *Page)
{
    const auto it = fLazyPages.find(Page);
    if (it == fLazyPages.end())
        return;
    // Taken out first: the maker may show other pages.
    const std::function<void()> make = std::move(it.value());
    fLazyPages.erase(it);
    make();
}

// Covers hidden tabs too, so even the note page of an unmarked element gets built.
void TElemCardForm::MakeAllPages()
{
    // In the order of the tabs.
    for (int i = 0; i < PageControl->count(); ++i)
        MakePage(PageControl->widget(i));
}

// Climbs from the control, itself included, to the nearest card; null when it sits in none.
TElemCardForm *TElemCardForm::CardOf(QWidget *Control)
{
    for (QWidget *w = Control; w; w = w->parentWidget())
        if (auto *card = dynamic_cast<TElemCardForm *>(w))
            return card;
    return nullptr;
}

// The loaded state starts unset and is filled by LoadField, so bindings belong before LoadData.
// One made later needs MarkLoaded, or its untouched control can look changed at the next save.
void TElemCardForm::Bind(QWidget *Control, TCardData Data, const QString &Field, TCardFieldKind Kind, const QString &Label)
{
    Fields.append({Control, Data, Field, Kind, Label, QVariant()});
}

// The order matters: reads are sent before anything waits for them, the frames and access follow,
// and the focus comes last, because only the access step settles whether the name can be edited.
void TElemCardForm::FormShow()
{
    if (windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("Паспорт: ") + KindCaption());
    AddressEdit->parentWidget()->setVisible(Options.HasAddress);
    if (QWidget *label = MainLayout->labelForField(AddressEdit->parentWidget()))
        label->setVisible(Options.HasAddress);
    // The documents, the user parameters and the element's rows asked for at once; the access
    // step before the load may ask the server things of its own.
    DM->SendAhead(OpeningReads(Ids(), Options, [this](QVector<TAheadRead> &r) { OpeningReadsAhead(r); }));
    // Showing polishes every control: done while the server answers.
    ensurePolished();
    // With FramesByAccessStep the frames are set up inside ApplyAccessRules, so they aren't
    // initialised twice.
    if (!Options.FramesByAccessStep)
        InitFrames();
    if (Options.AccessBeforeLoad)
        ApplyAccessRules();
    LoadData();
    if (!Options.AccessBeforeLoad)
        ApplyAccessRules();
    if (Options.FocusName && NameEdit->isEnabled() && !NameEdit->isReadOnly())
        NameEdit->setFocus();
}

// Turns the logical row of a binding into a dataset of DM. With InfoInUchInfo the kinds Info and
// EdgeInfo lead to the same dataset, cdsUchInfo.
TClientDataSet &TElemCardForm::DataSetOf(TCardData Data) const
{
    switch (Data) {
    case TCardData::Schema:
        return DM->cdsSchema;
    case TCardData::Edge:
        return DM->cdsUchastki;
    case TCardData::EdgeInfo:
        return DM->cdsUchInfo;
    case TCardData::System:
        return DM->cdsPotrSystem;
    default:
        return Options.InfoInUchInfo ? DM->cdsUchInfo : DM->cdsPotrInfo;
    }
}

// Takes the control's present state as the loaded one, so a value the card itself put there isn't
// saved as a change by the user.
void TElemCardForm::MarkLoaded(QWidget *Control)
{
    for (TCardField &f : Fields)
        if (f.Control == Control)
            f.Loaded = ControlState(f);
}

// Leaves cdsDop alone; whoever used that one closes it separately.
void TElemCardForm::CloseRows()
{
    DM->cdsSchema.Close();
    DM->cdsPotrInfo.Close();
    DM->cdsUchastki.Close();
    DM->cdsUchInfo.Close();
    DM->cdsPotrSystem.Close();
}

// Looks for the text from the particular to the general: the card's own method, the option for
// this row, the option for the whole card, then the message set. Sets A and Own have no case text
// and end at the last return. Saving matters only to the card's own method.
QString TElemCardForm::NotFound(TCardData Data, bool Saving) const
{
    const QString mine = NotFoundOwn(Data, Saving);
    if (!mine.isEmpty())
        return mine;
    const bool info = Data == TCardData::Info;
    const bool edge = Data == TCardData::Edge || Data == TCardData::EdgeInfo;
    // An edge row has its own option text only with OutletRow; otherwise the empty string lets the
    // search go on.
    const QString own = Data == TCardData::System ? Options.NotFoundSystemText
                        : edge                    ? (Options.OutletRow ? Options.NotFoundEdgeText : QString())
                        : info                    ? Options.NotFoundInfoText
                                                  : Options.NotFoundSchemaText;
    if (!own.isEmpty())
        return own;
    if (!Options.NotFoundText.isEmpty())
        return Options.NotFoundText;
    // A missing System row counts as schema from here on and gets the schema wording.
    const bool schema = !info && !edge;
    switch (Options.Messages) {
    case TCardMessageSet::A:
        break;
    case TCardMessageSet::B:
        return QStringLiteral("Не удалось найти данные по \"%1\" %2").arg(KindCaption(), schema ? QStringLiteral("(Схема)") : QStringLiteral("(Инфо)"));
    case TCardMessageSet::C:
        return schema ? QStringLiteral("Не удалось найти данные (Схема)") : QStringLiteral("Не удалось найти данные (Инфо)");
    case TCardMessageSet::D:
        return (schema ? QStringLiteral("Данные по схеме ") : QStringLiteral("Данные по потребителю (инфо) ")) + windowTitle() +
               QStringLiteral(" не найдены!");
    case TCardMessageSet::Own:
        break;
    }
    return QStringLiteral("Не удалось найти данные по объекту \"%1\" %2")
        .arg(KindCaption(), edge ? QStringLiteral("[Основные]") : info ? QStringLiteral("[Инфо]") : QStringLiteral("[Схема]"));
}

// Searches in the same order as NotFound, but each row other than Schema counts as info in the
// message sets, and set B gives an empty text.
QString TElemCardForm::ApplyTextOf(TCardData Data) const
{
    const QString own = Data == TCardData::Info ? Options.ApplyInfoText : Data == TCardData::Schema ? Options.ApplySchemaText : QString();
    if (!own.isEmpty())
        return own;
    if (!Options.ApplyText.isEmpty())
        return Options.ApplyText;
    const bool info = Data != TCardData::Schema;
    switch (Options.Messages) {
    case TCardMessageSet::A:
        return QStringLiteral("Ошибка записи данных объекта\n%1\n%2").arg(NameEdit->text(), info ? QStringLiteral("(инфо)") : QStringLiteral("(схема)"));
    case TCardMessageSet::B:
        return QString();
    case TCardMessageSet::C:
        return info ? QStringLiteral("Ошибка записи данных (Инфо)") : QStringLiteral("Ошибка записи данных (Схема)");
    case TCardMessageSet::D:
        return info ? QStringLiteral("Проблемы с записью данных по потребителю (Доп. Инфо)")
                    : QStringLiteral("Проблемы с записью данных по потребителю (Схема)");
    case TCardMessageSet::Own:
        break;
    }
    return QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(KindCaption());
}

// Opens the rows for a load (Abort set) or a save. When one is missing, all are closed again, then
// Abort throws the text as EAbort, while a save shows it and returns false. After true the rows
// stay open, and the caller has to close them.
bool TElemCardForm::OpenRows(bool Abort)
{
    TSchemBusyCursor wait;
    CloseRows();
    DM->cdsDop.Close();
    DM->AppServerThenOpen(QStringLiteral("Passport"), {fId, IdObject, IdNetwork, ObjTypes()[ObjType].TypeInd}, PassportRows(Abort));
    // The rows in the card's order of testing (an edge's own rows before its card row): the
    // first missing one is told.
    const auto absent = [](TClientDataSet &ds) {
        ds.Open();
        return ds.IsEmpty();
    };
    std::optional<TCardData> missing;
    // Two turns, one for each kind of row: with InfoTestedFirst the values are true, false, so
    // info comes before schema; without it false, true. The first missing row ends the loop and
    // decides the message.
    for (bool isInfo : {Options.InfoTestedFirst, !Options.InfoTestedFirst}) {
        if (!isInfo) {
            if (absent(DataSetOf(TCardData::Schema)))
                missing = TCardData::Schema;
        } else if (Options.EdgeRows && !Options.EdgeTestedAfterInfo && (absent(DM->cdsUchastki) || absent(DM->cdsUchInfo))) {
            // The condition stops at the first empty dataset, so an empty cdsUchastki means the
            // edge row is missing; otherwise it was cdsUchInfo.
            missing = DM->cdsUchastki.IsEmpty() ? TCardData::Edge : TCardData::EdgeInfo;
        } else if (absent(DataSetOf(TCardData::Info))) {
            missing = TCardData::Info;
        }
        if (missing)
            break;
    }
    // The other place for the edge's rows: they are looked at only once both schema and info were
    // found.
    if (!missing && Options.EdgeRows && Options.EdgeTestedAfterInfo) {
        if (absent(DM->cdsUchastki))
            missing = TCardData::Edge;
        else if (absent(DM->cdsUchInfo))
            missing = TCardData::EdgeInfo;
    }
    // A card with an outlet row needs cdsUchastki alone, without cdsUchInfo.
    if (!missing && Options.OutletRow && absent(DM->cdsUchastki))
        missing = TCardData::Edge;
    // The system row isn't among the Passport rows. It is opened by its own call, and only when
    // all the others are there.
    if (!missing && Options.SystemRow) {
        DM->cdsPotrSystem.Close();
        OpenSystemRow();
        if (absent(DM->cdsPotrSystem))
            missing = TCardData::System;
    }
    if (!missing)
        return true;
    CloseRows();
    DM->cdsDop.Close();
    if (Abort)
        throw EAbort(NotFound(*missing, false));
    ShowMessage(NotFound(*missing, true));
    return false;
}

namespace {
// The rows Passport opens: the element and card rows, at opening the element's source and
// contour too.
QVector<TClientDataSet *> PassportRowsOf(const TCardOptions &Options, bool Opening)
{
    QVector<TClientDataSet *> rows{&DM->cdsSchema, Options.InfoInUchInfo ? &DM->cdsUchInfo : &DM->cdsPotrInfo};
    // A save leaves cdsDop out, since the source and contour it brings serve only LoadData.
    if (Opening)
        rows << &DM->cdsDop;
    return rows;
}
} // namespace

QVector<TClientDataSet *> TElemCardForm::PassportRows(bool Opening) const
{
    return PassportRowsOf(Options, Opening);
}

// Lists the reads that can be sent before the card asks for them, using only the arguments and no
// state of the card. With AccessBeforeLoad the list stays empty, because the access step, which
// may question the server itself, then comes before Passport.
QVector<TAheadRead> TElemCardForm::OpeningReads(const TCardIds &Ids, const TCardOptions &Options,
                                                const std::function<void(QVector<TAheadRead> &)> &Own)
{
    QVector<TAheadRead> reads;
    if (!Options.AccessBeforeLoad) {
        // Name, parameters and datasets have to stay in step with the call in OpenRows(true),
        // which is the one being anticipated.
        reads << TAheadRead{QStringLiteral("Passport"), {Ids.Id, Ids.IdObject, Ids.IdNetwork, ObjTypes()[Ids.ObjType].TypeInd},
                            PassportRowsOf(Options, true)};
        if (Own)
            Own(reads);
    }
    return reads;
}

// Does nothing while there is no data module.
void TElemCardForm::SendOpeningReads(const TCardIds &Ids, const TCardOptions &Options, const std::function<void(QVector<TAheadRead> &)> &Own)
{
    if (DM)
        DM->SendAhead(OpeningReads(Ids, Options, Own));
}

// Adds the reads in the order LoadData makes them: address, address pages, check mark, then those
// of the shown card. cdsSchema must still be open, as the address id comes from it. False from the
// address step means that the whole list isn't sent.
bool TElemCardForm::LoadedReadsAhead(QVector<TAheadRead> &Reads)
{
    // The address, its pages, the needs-checking mark and what the card's FormShow reads then.
    if (Options.HasAddress) {
        const TField *addr = DM->cdsSchema.FindField("IdAddr");
        const int id = addr ? addr->AsInteger() : 0;
        // The same limit as in SetIdAddress, which asks the server nothing for ids below 1.
        if (id >= 1)
            Reads << TAheadRead{QStringLiteral("Addresses"), {id, 6}, {&DM->cdsDop}};
        if (!AddressReadsAhead(Reads, id))
            return false;
    }
    // isHidden reports only an explicit hide. isVisible would also be false while the card itself
    // isn't on screen yet.
    if (!NeedCheckCB->isHidden())
        Reads << TAheadRead{QStringLiteral("Utochnenie"), {fId, IdObject, 0, 0, 10}, {&DM->cdsDop}};
    ShownReadsAhead(Reads);
    return true;
}

void TElemCardForm::SendLoadedReadsAhead()
{
    QVector<TAheadRead> ahead;
    if (LoadedReadsAhead(ahead))
        DM->SendAhead(ahead);
}

// Fills the card from the server. A missing row leaves by the exception of OpenRows, so the steps
// below can rely on the rows. They stay open until the fields, the card's own data and the address
// have been read. Tag becomes 1 only when all steps have passed.
void TElemCardForm::LoadData()
{
    OpenRows(true);
    if (!DM->cdsDop.IsEmpty()) {
        TClientDataSet &dop = DM->cdsDop;
        // Without a positive source id Istok stays as it was, and IstBtnClick does nothing while
        // its id isn't positive.
        if (dop.FieldByName("SourceId").AsInteger() > 0) {
            Istok.Id = dop.FieldByName("SourceId").AsInteger();
            Istok.ObjType = ObjTypes().GetObjTypeByTypeInd(dop.FieldByName("SourceTip").AsInteger());
            Istok.Cap = dop.FieldByName("SourceCap").AsString();
            IstBtn->setToolTip(QStringLiteral("Показать источник: ") + Istok.Cap);
        }
        GoToPlaceKonturSB->setToolTip(QStringLiteral("Перейти в контур: ") + dop.FieldByName("KonturCap").AsString());
    }
    // cdsDop is shared by the source, the address and the check mark, so each use closes it before
    // the next one opens it.
    DM->cdsDop.Close();
    // With LoadReadsFirst the later reads go out before the fields are filled, so the server can
    // work meanwhile. Otherwise they wait until LoadOwn has run.
    if (Options.LoadReadsFirst)
        SendLoadedReadsAhead();
    for (TCardField &f : Fields)
        LoadField(f);
    OldName = NameEdit->text();
    LoadOwn();
    if (!Options.LoadReadsFirst)
        SendLoadedReadsAhead();
    LayOutWhileReading();
    if (Options.HasAddress) {
        TField *addr = DM->cdsSchema.FindField("IdAddr");
        // SetIdAddress skips a positive id equal to the current one. On a reload with address 15
        // still set it would return early, and the caption and its pages would stay old; -2
        // prevents that.
        FIdAddress = -2;   // always read
        SetIdAddress(addr ? addr->AsInteger() : 0);
        LoadedIdAddress = FIdAddress;
        // Again for the pages the address shows.
        LayOutWhileReading();
    }
    CloseRows();
    if (!NeedCheckCB->isHidden()) {
        DM->AppServerThenOpen(QStringLiteral("Utochnenie"), {fId, IdObject, 0, 0, 10}, {&DM->cdsDop});
        // The presence of a row is the mark itself; its CheckInfo is only the note.
        OldNeedCheck = !DM->cdsDop.IsEmpty();
        SetCheckInfoText(OldNeedCheck ? DM->cdsDop.FieldByName("CheckInfo").AsString() : QString());
        DM->cdsDop.Close();
    } else {
        OldNeedCheck = false;
    }
    // setChecked doesn't emit clicked, so the handler is called by hand to bring the tab in line
    // with the mark.
    NeedCheckCB->setChecked(OldNeedCheck);
    NeedCheckCBClick();
    Tag = 1;
}

void TElemCardForm::LayOutWhileReading()
{
    // Showing then finds its layouts done, or lays out again only what a later step changed.
    if (DM->AheadWaiting() > 0 && layout())
        layout()->activate();
}

void TElemCardForm::LoadField(TCardField &F)
{
    CardFieldLoad(F, DataSetOf(F.Data).FindField(F.Field));
}

// First checks and collects everything without opening a row, so a refusal there leaves the server
// untouched. Then the datasets are applied one by one: if a later one is refused, the earlier ones
// are already stored. In that case the loaded states aren't renewed, and the next attempt sends
// all the changes again.
bool TElemCardForm::SaveData()
{
    if (Options.CheckName && !CheckElemName(NameEdit->text())) {
        NameEdit->setFocus();
        return false;
    }
    if (!CheckOwn())
        return false;
    // Every changed control's value first: a text its field cannot take stops the save here.
    QVector<int> changed;
    QVector<QVariant> values;
    if (!ChangedCardFields(Fields, changed, values))
        return false;
    const bool addressChanged = Options.HasAddress && FIdAddress != LoadedIdAddress;
    QVector<TCardWrite> own;
    OwnWrites(own);
    if (!OpenRows(false))
        return false;
    bool stored = true;
    auto saveParams = [&] {
        if (ElemDopParamsFrame1)
            ElemDopParamsFrame1->SaveValues();
    };
    // Saved here, the user parameters are stored even if a row is refused afterwards; in the later
    // place they follow only a complete success.
    if (Options.ParamsBeforePost)
        saveParams();
    const TCardData first = Options.InfoAppliedFirst ? TCardData::Info : TCardData::Schema;
    const TCardData second = Options.InfoAppliedFirst ? TCardData::Schema : TCardData::Info;
    // An empty ApplyOrder means edge, edge info, system, then schema and info in the order set by
    // InfoAppliedFirst. A given order must name each dataset to be written, as the loop visits no
    // others.
    QVector<TCardData> order = Options.ApplyOrder;
    if (order.isEmpty())
        order = {TCardData::Edge, TCardData::EdgeInfo, TCardData::System, first, second};
    for (TCardData data : order) {
        // Rows the card doesn't have weren't opened by OpenRows, so the loop must pass over them
        // before any edit.
        if (!Options.EdgeRows && data == TCardData::EdgeInfo)
            continue;
        if (!Options.EdgeRows && !Options.OutletRow && data == TCardData::Edge)
            continue;
        if (!Options.SystemRow && data == TCardData::System)
            continue;
        TClientDataSet &ds = DataSetOf(data);
        bool edited = false;
        // Puts the dataset into editing at the first real write only. If nobody calls it, nothing
        // is posted or applied. WriteOwn receives it too and has to call it before setting a
        // field.
        auto edit = [&] {
            if (!edited)
                ds.Edit();
            edited = true;
        };
        for (int k = 0; k < changed.size(); ++k) {
            const TCardField &f = Fields[changed[k]];
            if (f.Data != data || !ds.FindField(f.Field))
                continue;
            edit();
            ds.FieldByName(f.Field).SetValue(values[k]);
        }
        // These come after the bound controls, so an own write to the same field prevails.
        for (const TCardWrite &w : own) {
            if (w.Data != data || !ds.FindField(w.Field))
                continue;
            edit();
            ds.FieldByName(w.Field).SetValue(w.Value);
        }
        if (data == TCardData::Schema && addressChanged && ds.FindField("IdAddr")) {
            edit();
            ds.FieldByName("IdAddr").SetAsInteger(FIdAddress);
        }
        // A refusal by the card drops the pending edit and ends the loop, whatever
        // GoOnAfterRefusal says.
        if (!WriteOwn(data, ds, edit)) {
            if (edited)
                ds.Cancel();
            stored = false;
            break;
        }
        if (!edited)
            continue;
        ds.Post();
        // With GoOnAfterRefusal or message set D the remaining datasets are still applied, but the
        // save as a whole counts as failed.
        if (!ApplyUpdatesOrShow(ds, ApplyTextOf(data))) {
            stored = false;
            if (!Options.GoOnAfterRefusal && Options.Messages != TCardMessageSet::D)
                break;
        }
    }
    if (stored)
        SaveOwn();
    // Runs only after the rows are applied; a refusal here makes the save fail although those rows
    // are already stored.
    if (stored && !SaveLinked())
        stored = false;
    if (stored && !Options.ParamsBeforePost)
        saveParams();
    CloseRows();
    if (!stored)
        return false;
    SaveNeedCheck(NeedCheckCB->isChecked(), CheckInfoText());
    if (Options.RefreshOnSave)
        RefreshElement();
    // From now on the bound fields count as unchanged, so a second save doesn't write them again.
    for (TCardField &f : Fields)
        f.Loaded = ControlState(f);
    LoadedIdAddress = FIdAddress;
    OldName = NameEdit->text();
    return true;
}

// Carries the stored name and period over to the loaded element. A blank date arrives as 0, see
// CardDateToDays. EndElementRefresh runs even when no element is loaded.
void TElemCardForm::RefreshElement()
{
    if (Element) {
        Element->BeginUpdate(true);
        if (Element->Caption() != NameEdit->text())
            Element->SetCaption(NameEdit->text());
        Element->SetDateB(CardDateToDays(DateBEdit->displayText()));
        Element->SetDateE(CardDateToDays(DateEEdit->displayText()));
        RefreshOwn();
    }
    EndElementRefresh();
}

// Gives both frames their access level for the contour. Above 0 the tab is shown and its contents
// are fetched on the first visit; otherwise the tab is hidden and no maker is registered.
void TElemCardForm::InitFrames()
{
    if (PassImagesFrame1) {
        const int acc = GetAccType(QStringLiteral("Dat_Images"), IdKontur);
        TPassImagesFrame *frame = PassImagesFrame1;
        frame->InitImagesFrame(fId, acc, true);
        PageControl->setTabVisible(PageControl->indexOf(frame), acc > 0);
        // The maker may wait in fLazyPages for a long time, so it holds the frame weakly and does
        // nothing once the frame is gone.
        if (acc > 0)
            AddLazyPage(frame, [frame = QPointer(frame)] {
                if (frame)
                    frame->LoadImages();
            });
    }
    if (ElemDopParamsFrame1) {
        const int acc = GetAccType(QStringLiteral("Dat_UsersParams"), IdKontur);
        TElemDopParamsFrame *frame = ElemDopParamsFrame1;
        frame->InitFrame(fId, acc, true);
        PageControl->setTabVisible(PageControl->indexOf(frame), acc > 0);
        if (acc > 0)
            AddLazyPage(frame, [frame = QPointer(frame)] {
                if (frame)
                    frame->FillParams();
            });
    }
}

void TElemCardForm::ApplyAccessRules()
{
    PeriodPanel->show();
    // Below level 2 the mark can't be changed and the note can only be read. The flag is kept
    // because the memo may not exist yet; MakeCheckInfoPage applies it then.
    if (GetAccType(QStringLiteral("Dat_Passp_Utoch"), IdKontur) < 2) {
        NeedCheckCB->setEnabled(false);
        fCheckInfoGrey = true;
        if (fCheckInfoMemo) {
            fCheckInfoMemo->setReadOnly(true);
            SetAccess({fCheckInfoMemo}, 1);
        }
    }
    if (Options.FramesByAccessStep)
        InitFrames();
    ApplyAccessOwn();
}

// Puts all bound controls and the two address buttons under the card's access key. The address
// edit isn't in the list and stays read-only.
void TElemCardForm::ApplyAccessOwn()
{
    QList<QWidget *> own;
    for (const TCardField &f : Fields)
        own << f.Control;
    own << AddressBtn << DelAddressSB;
    SetAccess(own, GetAccType(Options.AccessKey, IdKontur));
}

// Level 2 and above allows editing. Level 1 greys the control and makes texts read-only, so they
// can still be selected and copied. Lower levels disable it and mark it as denied. Null entries
// are skipped.
void TElemCardForm::SetAccess(const QList<QWidget *> &Controls, int Level)
{
    for (QWidget *w : Controls) {
        if (!w)
            continue;
        QPalette pal = w->palette();
        if (Level >= 2) {
            // A control denied earlier stays disabled and grey here, whichever order the access
            // calls come in.
            if (!AccessDenied(w)) {
                w->setEnabled(true);
                w->setPalette(QApplication::palette(w));
            }
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->setReadOnly(e->property(kShownOnlyProperty).toBool());
            if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                m->setReadOnly(false);
            continue;
        }
        pal.setColor(QPalette::Base, kAccessGrey);
        pal.setColor(QPalette::Button, kAccessGrey);
        w->setPalette(pal);
        auto *edit = qobject_cast<QLineEdit *>(w);
        auto *memo = qobject_cast<QPlainTextEdit *>(w);
        if (Level == 1 && (edit || memo)) {
            if (edit)
                edit->setReadOnly(true);
            if (memo)
                memo->setReadOnly(true);
            continue;
        }
        // At level 1 this is reached by lists, check boxes and buttons, which have no read-only
        // state here; at lower levels by every control.
        w->setEnabled(false);
        if (Level <= 0)
            w->setProperty(kDeniedProperty, true);
    }
}

bool TElemCardForm::AccessDenied(const QWidget *Control)
{
    return Control && Control->property(kDeniedProperty).toBool();
}

// Sets the address and rebuilds its caption. Ids below 1 show the text for no address without
// asking the server, as does an id without a row. AddressChanged runs in every case but the early
// return. cdsDop is used for the read, so the caller mustn't need its contents afterwards.
void TElemCardForm::SetIdAddress(int Value)
{
    if (Value == FIdAddress && FIdAddress > 0)
        return;
    FIdAddress = Value;
    AddressEdit->setText(QStringLiteral("Не указан"));
    if (Value >= 1) {
        TClientDataSet &dop = DM->cdsDop;
        dop.Close();
        DM->AppServerThenOpen(QStringLiteral("Addresses"), {FIdAddress, 6}, {&dop});
        TCloseOnExit closer{dop};
        auto text = [&](const char *name) { return dop.FieldByName(name).AsString().trimmed(); };
        if (!dop.IsEmpty())
            AddressEdit->setText(MakeAddressCaption(text("StreetCap"), text("ShortCap"), text("Number"), text("Block"), text("Structure"),
                                                    QString(), QString()));
    }
    AddressChanged();
}

// Closes the card only after a complete save; otherwise it stays open with the user's input.
void TElemCardForm::OkBtnClick()
{
    if (SaveData())
        close();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TElemCardForm::ApplyBtnClick()
{
    if (SaveData())
        return;
    if (Options.WarningDialog)
        QMessageBox::warning(this, QApplication::applicationName(), QStringLiteral("Ошибка сохранения"));
    else
        ShowMessage(QStringLiteral("Ошибка сохранения"));
}

void TElemCardForm::CancelBtnClick()
{
    close();
}

void TElemCardForm::NameEditDblClick()
{
    QString name;
    GetKonturFullName(IdKontur, name);
    ShowMessage(name);
}

void TElemCardForm::ShowBtnClick()
{
    if (TSchemFormBase *schem = ActiveSchemForm())
        schem->ShowObject(fId, ObjType);
}

void TElemCardForm::IstBtnClick()
{
    if (Istok.Id <= 0)
        return;
    if (TSchemFormBase *schem = ActiveSchemForm())
        schem->ShowObject(Istok.Id, Istok.ObjType);
}

void TElemCardForm::GoToPlaceKonturSBClick()
{
    GoToKontur(IdKontur);
}

// Unticking only hides the note's tab; its text stays and still goes to SaveNeedCheck. The index
// is below 0 if the page is no longer among the tabs.
void TElemCardForm::NeedCheckCBClick()
{
    const int page = PageControl->indexOf(UtochnenieTS);
    if (page < 0)
        return;
    PageControl->setTabVisible(page, NeedCheckCB->isChecked());
    PageControl->setTabEnabled(page, NeedCheckCB->isChecked());
}

void TElemCardForm::AddressBtnClick()
{
    // The address book is a hook that may be unset; the button then does nothing.
    if (!AddressLinks.Pick)
        return;
    int item = FIdAddress;
    QString cap;
    // item goes in as the current id and comes back as the chosen one; -1 counts as no choice, so
    // the address isn't cleared this way.
    if (AddressLinks.Pick(this, 1, item, cap) && item != -1)
        SetIdAddress(item);
}

void TElemCardForm::DelAddressSBClick()
{
    // An id below 1, so nothing is read; SaveData stores it when the loaded id was a different
    // one.
    SetIdAddress(-1);
}

bool TElemCardForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Every event of the application passes here: only key presses and double clicks matter.
    if (Event->type() != QEvent::KeyPress && Event->type() != QEvent::MouseButtonDblClick)
        return false;
    // Objects that aren't widgets get key events too, so the type is checked before the cast.
    // Dialogs opened from the card are windows of their own and keep their keys.
    if (!Watched->isWidgetType() || static_cast<QWidget *>(Watched)->window() != this)
        return false;
    // KonturInfoControl, when set, takes the place of the name edit. Returning true keeps the
    // double click from the control, so it selects no word.
    if (Event->type() == QEvent::MouseButtonDblClick && Watched == (KonturInfoControl ? KonturInfoControl : NameEdit)) {
        NameEditDblClick();
        return true;
    }
    // Plain Enter presses no default button of the card (a memo takes it).
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); },
                      !qobject_cast<QPlainTextEdit *>(Watched));
}

// True means the key is used up and mustn't reach the control. Plain Enter is swallowed without
// any action unless SwallowEnter is off, as for a memo, which needs it for a new line.
bool RunCardKey(TCardKey Key, const std::function<void()> &Save, const std::function<void()> &Cancel, bool SwallowEnter)
{
    switch (Key) {
    case TCardKey::Save:
        Save();
        return true;
    case TCardKey::Cancel:
        Cancel();
        return true;
    case TCardKey::Enter:
        return SwallowEnter;
    default:
        return false;
    }
}

// Ctrl+Enter saves and Esc without modifiers cancels; Enter with any other modifiers, such as
// Shift, counts as plain Enter. The search for a grid starts at the parent, and its viewport is
// exempt, so only editors inside a grid keep their keys, while a focused grid itself still obeys
// the card.
TCardKey CardKeyOf(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return TCardKey::None;
    auto *key = static_cast<QKeyEvent *>(Event);
    // An in-place editor of a grid takes its own Enter and Esc.
    for (QObject *o = Watched->parent(); o; o = o->parent())
        if (auto *view = qobject_cast<QAbstractItemView *>(o); view && Watched != view->viewport())
            return TCardKey::None;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the number pad carries the keypad modifier; without masking it, Ctrl with that key
    // wouldn't save.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::ControlModifier)
        return TCardKey::Save;
    if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier)
        return TCardKey::Cancel;
    return enter ? TCardKey::Enter : TCardKey::None;
}

// Box and Btn are handed back through the references but belong to the returned row widget and are
// deleted with it.
QWidget *CardListRow(QWidget *Parent, QComboBox *&Box, QToolButton *&Btn, const QString &Hint)
{
    auto *w = new QWidget(Parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    Box = new TKeptSizeComboBox(w);
    Btn = new QToolButton(w);
    Btn->setText(QStringLiteral("..."));
    Btn->setToolTip(Hint);
    h->addWidget(Box, 1);
    h->addWidget(Btn);
    return w;
}
