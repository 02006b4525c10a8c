/*
 * Builds the shared editor of a thematic map, saves the map and opens the right form for a kind.
 * The controls edit fWorkMap, a map without a manager, and SaveThemeMap writes it to the server. A
 * new network refills the element types, a new type refills the field tree and clears the chosen
 * fields, and the selected field or range decides what the setting controls show and change.
 * fLoading marks the moments when code fills the controls, so that guarded handlers ignore their
 * signals.
 */
#include "thememaps/forms/ThemeMapEditBase.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/WindowPlace.h"
#include "platform/core/TextError.h"
#include "labels/VLLabelObject.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/VLFormulaPage.h"
#include "schematic/VLMetaFieldsTree.h"
#include "schematic/VLQueryWhere.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"
#include "thememaps/VLThemeMapManadger.h"
#include "thememaps/forms/ThemeMapBarChartEdit.h"
#include "thememaps/forms/ThemeMapCircleChartEdit.h"
#include "thememaps/forms/ThemeMapStyleEdit.h"
#include "thememaps/forms/ThemeMapSymbolEdit.h"
#include "thememaps/forms/VLThemeMaps.h"
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the form is destroyed, so a closed editor is not returned
// later. Each new editor takes the place of the one before.
QPointer<TEditThemeMapForm> gOpenedEditor;

// Without a Hint the caption doubles as the tooltip. The colour swatches pass an empty caption and
// give the hint instead.
QToolButton *Button(QWidget *Parent, const char *Name, const QString &Caption, const QString &Hint = QString())
{
    auto *b = new QToolButton(Parent);
    b->setObjectName(QString::fromLatin1(Name));
    b->setText(Caption);
    b->setToolTip(Hint.isEmpty() ? Caption : Hint);
    return b;
}

QLineEdit *Edit(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QString::fromLatin1(Name));
    return e;
}

QCheckBox *Check(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *c = new QCheckBox(Caption, Parent);
    c->setObjectName(QString::fromLatin1(Name));
    return c;
}

// The style sheet carries the colour as a #rrggbb name, so another call replaces the previous
// colour. This changes the look alone; the value itself lives in the map.
void PaintSwatch(QToolButton *b, int Color)
{
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid gray; min-width: 40px; }").arg(ColorToQColor(Color).name()));
}

// "Не задан" (0), then every style of a library with its caption and id.
template <class Library>
void FillStyleList(QComboBox *CB, const Library &Lib)
{
    CB->clear();
    // Id 0 stands for no style and sits at index 0, which SelectId relies on as its fallback.
    CB->addItem(QStringLiteral("Не задан"), 0);
    for (const auto &s : Lib.Styles)
        CB->addItem(s->Caption, s->Id);
    CB->setCurrentIndex(0);
}

// findData gives -1 for an id that is not in the list, and index 0 is selected then. The handlers
// of these combos listen to activated, which setCurrentIndex does not raise, so the map keeps its
// own value.
void SelectId(QComboBox *CB, int Id)
{
    const int i = CB->findData(Id);
    CB->setCurrentIndex(i < 0 ? 0 : i);
}

// A number in the user's format, else Default.
double NumberOr(const QString &Text, double Default)
{
    return StrToFloatAnySep(Text, Default);
}

// Spaces around the number are accepted, but the rest must be a whole number that fits an int.
// With Default 8, " 12 " gives 12, while "1.5", "12px" and an empty text give 8.
int IntegerOr(const QString &Text, int Default)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    return ok ? v : Default;
}

// The six network kinds in order.
QStringList NetBaseNames()
{
    // The position in the list is the network number itself: NetBase() returns the combo's index,
    // and LoadMap accepts 0 to 5. A change of the count here has to be made there too.
    QStringList out;
    for (int i = 0; i < 6; ++i)
        out << TThemeMapsForm::NetBaseCaption(i);
    return out;
}

} // namespace

// fWorkMap has to exist before the pages are built, because BuildKindPage binds its controls to
// it, and the field tree has to exist before NetBaseChanged, which fills it. The result is an
// editor of a new, empty map; LoadMap then fills it for a stored one.
TEditThemeMapForm::TEditThemeMapForm(QWidget *Owner, TThemeMapType Kind) : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint), fKind(Kind)
{
    // close() leads to the destruction of the form, so a plain pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(595);
    resize(760, 640);
    // Stays set while the editor is open; closeEvent and the destructor both reset it.
    SchemDragElem.Active = true;
    // The kind is fixed here for the life of the form, and the static casts in BuildKindPage
    // depend on that.
    fWorkMap = NewThemeMap(Kind, nullptr);
    gOpenedEditor = this;
    auto *v = new QVBoxLayout(this);
    auto *head = new QWidget(this);
    BuildHead(head);
    v->addWidget(head);
    PagesPC = new QTabWidget(this);
    PagesPC->setObjectName(QStringLiteral("PagesPC"));
    auto *structure = new QWidget(PagesPC);
    BuildStructure(structure);
    PagesPC->addTab(structure, QStringLiteral("Структура"));
    BuildKindPage();
    v->addWidget(PagesPC, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OkBtn = Button(this, "OkBtn", QStringLiteral("Готово"));
    CancelBtn = Button(this, "CancelBtn", QStringLiteral("Отмена"));
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    v->addLayout(bottom);
    // A refused or failed save leaves the form open with the edits in place.
    connect(OkBtn, &QToolButton::clicked, this, [this] {
        if (SaveThemeMap())
            close();
    });
    connect(CancelBtn, &QToolButton::clicked, this, &QWidget::close);

    // Adding the first item makes a combo select it and raise currentIndexChanged. The flag holds
    // that back, so the type list and the field tree are filled once, by the direct call to
    // NetBaseChanged below.
    fLoading = true;
    BaseNetworkCB->addItems(NetBaseNames());
    BaseNetworkCB->setCurrentIndex(0);
    fLoading = false;
    NetBaseChanged();
    ShowKindSettings();
    CenterOnScreen(this);
}

// Covers a form destroyed without a close event, for example together with its owner.
TEditThemeMapForm::~TEditThemeMapForm()
{
    SchemDragElem.Active = false;
}

// Resets the flag at the moment of closing, since the deletion asked for by WA_DeleteOnClose comes
// after this event.
void TEditThemeMapForm::closeEvent(QCloseEvent *Event)
{
    SchemDragElem.Active = false;
    QWidget::closeEvent(Event);
}

// Makes a colour button that reaches its value through Get and Set. Get runs at the moment of the
// click, so one button serves whichever field or range is selected then; Set runs when the dialog
// returns true. The first colour is not painted here: ShowField, ShowRange or ShowKindSettings
// does that.
QToolButton *TEditThemeMapForm::Swatch(QWidget *Parent, const char *Name, const std::function<int()> &Get, const std::function<void(int)> &Set)
{
    auto *b = Button(Parent, Name, QString(), QStringLiteral("Цвет"));
    connect(b, &QToolButton::clicked, this, [this, b, Get, Set] {
        int c = Get();
        if (PickColorDialog(c, this)) {
            Set(c);
            PaintSwatch(b, c);
        }
    });
    return b;
}

void TEditThemeMapForm::BuildHead(QWidget *Host)
{
    auto *f = new QFormLayout(Host);
    f->setContentsMargins(0, 0, 0, 0);
    CapEdit = Edit(Host, "CapEdit");
    f->addRow(QStringLiteral("Наименование"), CapEdit);
    IsGlobalCB = Check(Host, "IsGlobalCB", QStringLiteral("Глобальная"));
    IsGlobalCB->setToolTip(QStringLiteral("Данная метка будет доступна всем пользователям"));
    f->addRow(QString(), IsGlobalCB);
    BaseNetworkCB = new QComboBox(Host);
    // The object name depends on the kind, so a lookup by name needs BaseNetworkCB for the style
    // editor and BaseLayerCB for the others.
    BaseNetworkCB->setObjectName(fKind == tmtStyle ? QStringLiteral("BaseNetworkCB") : QStringLiteral("BaseLayerCB"));
    f->addRow(QStringLiteral("Тип сетей"), BaseNetworkCB);
    ObjTypesCB = new QComboBox(Host);
    ObjTypesCB->setObjectName(QStringLiteral("ObjTypesCB"));
    f->addRow(QStringLiteral("Тип элементов"), ObjTypesCB);
    // Code that changes the index under fLoading has to refill the dependent lists itself, as the
    // constructor and LoadMap do.
    connect(BaseNetworkCB, &QComboBox::currentIndexChanged, this, [this] {
        if (!fLoading)
            NetBaseChanged();
    });
    connect(ObjTypesCB, &QComboBox::currentIndexChanged, this, [this] {
        if (!fLoading)
            ObjTypeChanged();
    });
}

// Puts the tree of available fields on the left, the chosen fields with their settings on the
// right and the query condition below. With MultiField the chosen fields form a list whose row
// number is the field's index in fWorkMap; otherwise a single caption box takes its place. Other
// methods therefore test TEFieldsVST and FieldEdit for null before using them.
void TEditThemeMapForm::BuildStructure(QWidget *Page)
{
    auto *v = new QVBoxLayout(Page);
    auto *split = new QSplitter(Qt::Horizontal, Page);
    auto *fieldsGB = new QGroupBox(QStringLiteral("Поля"), split);
    auto *fv = new QVBoxLayout(fieldsGB);
    AllFieldsVST = new TMetaFieldsTree(fieldsGB);
    AllFieldsVST->setObjectName(QStringLiteral("AllFieldsVST"));
    fv->addWidget(AllFieldsVST, 1);
    auto *fb = new QHBoxLayout;
    AddFieldBtn = Button(fieldsGB, "AddFieldBtn", QStringLiteral("+"), QStringLiteral("Добавить выбранный параметр"));
    FormulaFieldBtn = Button(fieldsGB, "FormulaFieldBtn", QStringLiteral("f(x)"), QStringLiteral("Добавить параметр - формулу"));
    AddFieldToQueryBtn = Button(fieldsGB, "AddFieldToQueryBtn", QStringLiteral("→"), QStringLiteral("Добавить выбранный параметр в условие"));
    fb->addWidget(AddFieldBtn);
    fb->addWidget(FormulaFieldBtn);
    fb->addWidget(AddFieldToQueryBtn);
    fb->addStretch(1);
    fv->addLayout(fb);
    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    if (MultiField()) {
        TEFieldsVST = new QListWidget(right);
        TEFieldsVST->setObjectName(QStringLiteral("TEFieldsVST"));
        TEFieldsVST->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        rv->addWidget(TEFieldsVST, 1);
        auto *lb = new QHBoxLayout;
        DelFieldBtn = Button(right, "DelFieldBtn", QStringLiteral("✗"), QStringLiteral("Удалить выбранный параметр"));
        MoveUpFieldBtn = Button(right, "MoveUpFieldBtn", QStringLiteral("▲"), QStringLiteral("Поднять выбранный параметр на одну позицию вверх"));
        MoveDownFieldBtn = Button(right, "MoveDownFieldBtn", QStringLiteral("▼"), QStringLiteral("Опустить выбранный параметр на одну позицию вниз"));
        lb->addWidget(DelFieldBtn);
        lb->addWidget(MoveUpFieldBtn);
        lb->addWidget(MoveDownFieldBtn);
        lb->addStretch(1);
        rv->addLayout(lb);
        connect(TEFieldsVST, &QListWidget::currentRowChanged, this, [this] { ShowField(); });
        // Renaming a row in place writes the field's caption. setFlags on an item raises the same
        // signal, so a row added outside fLoading stores its text as the caption too.
        connect(TEFieldsVST, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
            TThemeMapField *f = fWorkMap->GetField(TEFieldsVST->row(it));
            if (!f || fLoading)
                return;
            const QString t = it->text().trimmed();
            if (t.isEmpty()) {
                // A blank name is turned down by putting the old caption back; the blocker keeps
                // setText from calling this handler again.
                const QSignalBlocker b(TEFieldsVST);
                it->setText(f->Caption);
            } else {
                f->Caption = it->text();
            }
        });
        connect(DelFieldBtn, &QToolButton::clicked, this, [this] { DelFieldBtnClick(); });
        connect(MoveUpFieldBtn, &QToolButton::clicked, this, [this] { MoveField(true); });
        connect(MoveDownFieldBtn, &QToolButton::clicked, this, [this] { MoveField(false); });
    } else {
        auto *fl = new QFormLayout;
        FieldEdit = Edit(right, "FieldEdit");
        FieldEdit->setEnabled(false);
        fl->addRow(QStringLiteral("Выбранное"), FieldEdit);
        rv->addLayout(fl);
        // textEdited is raised by typing and not by setText, so ShowField can fill the box without
        // writing to the field.
        connect(FieldEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (TThemeMapField *f = CurrField())
                f->Caption = t;
        });
    }
    FieldPanel = new QWidget(right);
    FieldPanel->setObjectName(QStringLiteral("FieldPanel"));
    BuildFieldSettings(FieldPanel);
    rv->addWidget(FieldPanel, 2);
    split->addWidget(fieldsGB);
    split->addWidget(right);
    v->addWidget(split, 1);
    auto *qgb = new QGroupBox(QStringLiteral("Условие запроса"), Page);
    auto *qv = new QVBoxLayout(qgb);
    QueryWhereFrame = new TQueryWhereFrame(qgb);
    QueryWhereFrame->setObjectName(QStringLiteral("QueryWhereFrame"));
    qv->addWidget(QueryWhereFrame);
    v->addWidget(qgb);

    AllFieldsVST->OnFocusChanged = [this](TTreeNode *n) {
        // Clearing comes first, so a node that is not a field leaves the list of values empty
        // instead of showing those of the previous field.
        QueryWhereFrame->ClearDictionary();
        if (const TFieldNode *f = AllFieldsVST->FieldOf(n))
            MetaElements.GetField(f->ElemType, f->NetBase, f->Cod).FillComboBox(QueryWhereFrame->DictionaryCBox());
    };
    AllFieldsVST->OnDblClick = [this](const TTreeHitInfo &) { AddFieldBtnClick(); };
    connect(AddFieldBtn, &QToolButton::clicked, this, [this] { AddFieldBtnClick(); });
    connect(FormulaFieldBtn, &QToolButton::clicked, this, [this] { FormulaFieldBtnClick(); });
    connect(AddFieldToQueryBtn, &QToolButton::clicked, this, [this] {
        if (const TFieldNode *f = AllFieldsVST->FocusedField())
            QueryWhereFrame->AddField(f->Cod);
    });
}

// Builds the tabs with the settings of the selected field. The field colour exists for multi-field
// kinds and the range tab for the others, which is why ShowField tests FieldBarColorShape and
// RangesSG for null.
void TEditThemeMapForm::BuildFieldSettings(QWidget *Host)
{
    auto *v = new QVBoxLayout(Host);
    v->setContentsMargins(0, 0, 0, 0);
    FieldPC = new QTabWidget(Host);
    FieldPC->setObjectName(QStringLiteral("FieldPC"));
    v->addWidget(FieldPC);
    auto *params = new QWidget(FieldPC);
    params->setObjectName(QStringLiteral("FieldParamsTS"));
    auto *f = new QFormLayout(params);
    FieldPrefEdit = Edit(params, "FieldPrefEdit");
    FieldPostEdit = Edit(params, "FieldPostEdit");
    FieldKoefEdit = Edit(params, "FieldKoefEdit");
    MakeFloatField(FieldKoefEdit);
    FormatEdit = Edit(params, "FormatEdit");
    FormatEdit->setToolTip(QStringLiteral("Шаблон формата для выводимого значения"));
    f->addRow(QStringLiteral("Префикс"), FieldPrefEdit);
    f->addRow(QStringLiteral("Постфикс"), FieldPostEdit);
    f->addRow(QStringLiteral("Коэффициент"), FieldKoefEdit);
    f->addRow(QStringLiteral("Формат"), FormatEdit);
    if (MultiField()) {
        FieldBarColorShape = Swatch(
            params, "FieldBarColorShape", [this] { return CurrField() ? CurrField()->Color : 0; },
            [this](int c) {
                if (TThemeMapField *fl = CurrField())
                    fl->Color = c;
            });
        f->addRow(QStringLiteral("Цвет"), FieldBarColorShape);
    }
    auto *fontGB = new QGroupBox(QStringLiteral("Шрифт"), params);
    fontGB->setObjectName(QStringLiteral("FieldFontGB"));
    auto *ff = new QFormLayout(fontGB);
    FieldFontCB = new QFontComboBox(fontGB);
    FieldFontCB->setObjectName(QStringLiteral("FieldFontCB"));
    FieldFontSizeEdit = Edit(fontGB, "FieldFontSizeEdit");
    FieldColorShape = Swatch(
        fontGB, MultiField() ? "FieldFontColorShape" : "FieldColorShape", [this] { return CurrField() ? CurrField()->Font.Color : 0; },
        [this](int c) {
            if (TThemeMapField *fl = CurrField())
                fl->Font.Color = c;
        });
    FieldFontIsScaledCB = Check(fontGB, "FieldFontIsScaledCB", QStringLiteral("Масштабировать"));
    ff->addRow(FieldFontCB);
    ff->addRow(QStringLiteral("Размер"), FieldFontSizeEdit);
    ff->addRow(QStringLiteral("Цвет"), FieldColorShape);
    ff->addRow(FieldFontIsScaledCB);
    f->addRow(fontGB);
    ShowValueCB = Check(params, "ShowValueCB", MultiField() ? QStringLiteral("Отображать метку на схеме") : QStringLiteral("Отображать на схеме"));
    f->addRow(ShowValueCB);
    FieldPC->addTab(params, MultiField() ? QStringLiteral("Параметры") : QStringLiteral("Метка"));
    if (!MultiField()) {
        FieldRangesTS = new QWidget(FieldPC);
        FieldRangesTS->setObjectName(QStringLiteral("FieldRangesTS"));
        BuildRanges(FieldRangesTS);
        FieldPC->addTab(FieldRangesTS, QStringLiteral("Диапазоны"));
    }
    // The tab is added for both layouts; ShowField then hides it unless the selected field is of
    // type tpFormula.
    FormulaTS = new TFormulaPage(FieldPC);
    FormulaTS->setObjectName(QStringLiteral("FormulaTS"));
    FormulaTS->FormulaEdit->setObjectName(QStringLiteral("FormulaMemo"));
    FieldPC->addTab(FormulaTS, QStringLiteral("Формула"));
    // The formula page asks for the focused tree field through this callback; an empty string
    // means that no field is focused.
    FormulaTS->CurrentCod = [this] {
        const TFieldNode *f = AllFieldsVST->FocusedField();
        return f ? f->Cod : QString();
    };
    FormulaTS->Changed = [this](const QString &t) {
        if (TThemeMapField *fl = CurrField(); fl && !fLoading)
            fl->Formula = t;
    };

    // Wraps a setter so that it runs on the field selected when the signal arrives, and is skipped
    // when there is none or while ShowField fills the controls. toggled and currentFontChanged are
    // raised by code as well as by the user, so they need the fLoading test.
    auto store = [this](auto Apply) {
        return [this, Apply](auto... a) {
            if (TThemeMapField *fl = CurrField(); fl && !fLoading)
                Apply(*fl, a...);
        };
    };
    connect(FieldPrefEdit, &QLineEdit::textEdited, this, store([](TThemeMapField &fl, const QString &t) { fl.Pref = t; }));
    connect(FieldPostEdit, &QLineEdit::textEdited, this, store([](TThemeMapField &fl, const QString &t) { fl.Post = t; }));
    connect(FormatEdit, &QLineEdit::textEdited, this, store([](TThemeMapField &fl, const QString &t) { fl.Format = t; }));
    // Text that is not a number stores 1, the coefficient a new field starts with.
    connect(FieldKoefEdit, &QLineEdit::textEdited, this, store([](TThemeMapField &fl, const QString &t) { fl.Koef = NumberOr(t, 1); }));
    // Text that is not a whole number stores 8, while a new field starts with 14. The box keeps
    // what was typed until the field is shown again.
    connect(FieldFontSizeEdit, &QLineEdit::textEdited, this, store([](TThemeMapField &fl, const QString &t) { fl.Font.Size = IntegerOr(t, 8); }));
    connect(FieldFontCB, &QFontComboBox::currentFontChanged, this, store([](TThemeMapField &fl, const QFont &ft) { fl.Font.Name = ft.family(); }));
    connect(FieldFontIsScaledCB, &QCheckBox::toggled, this, store([](TThemeMapField &fl, bool on) { fl.Font.IsScaled = on; }));
    connect(ShowValueCB, &QCheckBox::toggled, this, store([](TThemeMapField &fl, bool on) { fl.ShowValue = on; }));
}

// Builds the table of ranges and, beside it, the panel with the style or symbol of the selected
// one. A row number is the index in the field's Ranges. The panel's handlers ask CurrRange when
// the signal arrives, so they do nothing without a selected range, and their edits go straight
// into fWorkMap.
void TEditThemeMapForm::BuildRanges(QWidget *Page)
{
    auto *h = new QHBoxLayout(Page);
    auto *left = new QVBoxLayout;
    RangesSG = new QTableWidget(0, 1, Page);
    RangesSG->setObjectName(QStringLiteral("RangesSG"));
    RangesSG->setHorizontalHeaderLabels({QStringLiteral("Значение")});
    RangesSG->horizontalHeader()->setStretchLastSection(true);
    RangesSG->setSelectionMode(QAbstractItemView::SingleSelection);
    RangesSG->setStyleSheet(QStringLiteral("QTableWidget { background: white; color: black; } "
                                           "QTableWidget::item:selected { background: #9FFFD7; color: black; }"));
    left->addWidget(RangesSG, 1);
    auto *rb = new QHBoxLayout;
    AddRangeBtn = Button(Page, "AddRangeBtn", QStringLiteral("+"), QStringLiteral("Добавить диапазон"));
    DelRangeBtn = Button(Page, "DelRangeBtn", QStringLiteral("✗"), QStringLiteral("Удалить диапазон"));
    rb->addWidget(AddRangeBtn);
    rb->addWidget(DelRangeBtn);
    rb->addStretch(1);
    left->addLayout(rb);
    h->addLayout(left, 1);
    RangePanel = new QGroupBox(fKind == tmtStyle ? QStringLiteral("Стиль") : QStringLiteral("Символ"), Page);
    RangePanel->setObjectName(QStringLiteral("RangePanel"));
    auto *f = new QFormLayout(RangePanel);
    if (fKind == tmtStyle) {
        RangeFillShape = Swatch(
            RangePanel, "RangeFillShape", [this] { return CurrRange() ? CurrRange()->style->ColFill() : 0; },
            [this](int c) {
                if (TThemeMapRange *r = CurrRange())
                    r->style->SetColFill(c);
            });
        RangeBorderShape = Swatch(
            RangePanel, "RangeBorderShape", [this] { return CurrRange() ? CurrRange()->style->ColBorder() : 0; },
            [this](int c) {
                if (TThemeMapRange *r = CurrRange())
                    r->style->SetColBorder(c);
            });
        RangeWidthEdit = Edit(RangePanel, "RangeWidthEdit");
        RangeLineCB = new QComboBox(RangePanel);
        RangeLineCB->setObjectName(QStringLiteral("RangeLineCB"));
        RangeFillCB = new QComboBox(RangePanel);
        RangeFillCB->setObjectName(QStringLiteral("RangeFillCB"));
        FillStyleList(RangeLineCB, LineStylesManadger);
        FillStyleList(RangeFillCB, FillStylesManadger);
        f->addRow(QStringLiteral("Заливка"), RangeFillShape);
        f->addRow(QStringLiteral("Граница"), RangeBorderShape);
        f->addRow(QStringLiteral("Толщина линии"), RangeWidthEdit);
        f->addRow(QStringLiteral("Линия"), RangeLineCB);
        f->addRow(QStringLiteral("Заливка"), RangeFillCB);
        connect(RangeWidthEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (TThemeMapRange *r = CurrRange())
                r->style->SetTol(NumberOr(t, 1));
        });
        // activated is raised by the user's choice and not by setCurrentIndex, so ShowRange can
        // select an entry without changing the range.
        connect(RangeLineCB, &QComboBox::activated, this, [this] {
            if (TThemeMapRange *r = CurrRange())
                r->style->SetLineStyle(LineStylesManadger.GetById(RangeLineCB->currentData().toInt()));
        });
        connect(RangeFillCB, &QComboBox::activated, this, [this] {
            if (TThemeMapRange *r = CurrRange())
                r->style->SetFillStyle(FillStylesManadger.GetById(RangeFillCB->currentData().toInt()));
        });
    } else {
        RangeSymbolCB = new QComboBox(RangePanel);
        RangeSymbolCB->setObjectName(QStringLiteral("RangeSymbolCB"));
        RangeSymbolCB->addItem(QStringLiteral("Не задан"), 0);
        for (TSymbol *s : SymbolsManadger.GetByType(0))
            RangeSymbolCB->addItem(s->Caption(), s->Id());
        RangeSymbolKoefEdit = Edit(RangePanel, "RangeSymbolKoefEdit");
        f->addRow(QStringLiteral("Символ"), RangeSymbolCB);
        f->addRow(QStringLiteral("Коэффициент"), RangeSymbolKoefEdit);
        connect(RangeSymbolCB, &QComboBox::activated, this, [this] {
            if (TThemeMapRange *r = CurrRange()) {
                // Id 0 is the entry for no symbol and becomes a null pointer without a lookup;
                // ShowRange turns null back into 0.
                const int id = RangeSymbolCB->currentData().toInt();
                r->symbol = id > 0 ? SymbolsManadger.GetById(id) : nullptr;
            }
        });
        connect(RangeSymbolKoefEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
            if (TThemeMapRange *r = CurrRange())
                r->symbolKoef = NumberOr(t, 1);
        });
    }
    h->addWidget(RangePanel, 1);
    connect(RangesSG, &QTableWidget::currentCellChanged, this, [this] { ShowRange(); });
    // Writes an edited cell into the value of its range. The tests skip cells filled by FillRanges
    // and fields whose ranges are fixed. The ranges are not sorted here, so a row keeps matching
    // its index even when the new value breaks the ascending order.
    connect(RangesSG, &QTableWidget::cellChanged, this, [this](int row, int) {
        TThemeMapField *fl = CurrField();
        if (fLoading || !fl || row < 0 || row >= int(fl->Ranges.size()) || !fl->AllowChangeRanges())
            return;
        const QString t = RangesSG->item(row, 0)->text();
        // Unreadable or empty text keeps the old value: with 10 stored, typing "abc" leaves 10.
        if (!t.isEmpty())
            fl->Ranges[size_t(row)].value = NumberOr(t, fl->Ranges[size_t(row)].value);
    });
    connect(AddRangeBtn, &QToolButton::clicked, this, [this] { AddRangeBtnClick(); });
    connect(DelRangeBtn, &QToolButton::clicked, this, [this] { DelRangeBtnClick(); });
}

// Adds the tab with the settings of the map as a whole, as opposed to those of a field. The casts
// hold because NewThemeMap made fWorkMap from the same kind.
void TEditThemeMapForm::BuildKindPage()
{
    auto *page = new QWidget(PagesPC);
    auto *f = new QFormLayout(page);
    switch (fKind) {
    case tmtStyle: {
        // The handlers keep this raw pointer, so fWorkMap must remain the same object while the
        // form lives. Its contents may be loaded anew, since defStyle is read through m at each
        // call.
        auto *m = static_cast<TThemeMap_Style *>(fWorkMap.get());
        DefStyleUseCB = Check(page, "DefStyleUseCB", QStringLiteral("Использовать"));
        DefFillShape = Swatch(page, "DefFillShape", [m] { return m->defStyle->ColFill(); }, [m](int c) { m->defStyle->SetColFill(c); });
        DefBorderShape = Swatch(page, "DefBorderShape", [m] { return m->defStyle->ColBorder(); }, [m](int c) { m->defStyle->SetColBorder(c); });
        DefWidthEdit = Edit(page, "DefWidthEdit");
        DefLineCB = new QComboBox(page);
        DefLineCB->setObjectName(QStringLiteral("DefLineCB"));
        DefFillCB = new QComboBox(page);
        DefFillCB->setObjectName(QStringLiteral("DefFillCB"));
        FillStyleList(DefLineCB, LineStylesManadger);
        FillStyleList(DefFillCB, FillStylesManadger);
        f->addRow(DefStyleUseCB);
        f->addRow(QStringLiteral("Цвет заливки"), DefFillShape);
        f->addRow(QStringLiteral("Цвет границы"), DefBorderShape);
        f->addRow(QStringLiteral("Толщина линии"), DefWidthEdit);
        f->addRow(QStringLiteral("Линия"), DefLineCB);
        f->addRow(QStringLiteral("Заливка"), DefFillCB);
        connect(DefStyleUseCB, &QCheckBox::toggled, this, [m](bool on) { m->useDefStyle = on; });
        connect(DefWidthEdit, &QLineEdit::textEdited, this, [m](const QString &t) { m->defStyle->SetTol(NumberOr(t, 1)); });
        connect(DefLineCB, &QComboBox::activated, this, [this, m] { m->defStyle->SetLineStyle(LineStylesManadger.GetById(DefLineCB->currentData().toInt())); });
        connect(DefFillCB, &QComboBox::activated, this, [this, m] { m->defStyle->SetFillStyle(FillStylesManadger.GetById(DefFillCB->currentData().toInt())); });
        PagesPC->addTab(page, QStringLiteral("Стиль по-умолчанию"));
        break;
    }
    case tmtBarChart: {
        auto *m = static_cast<TThemeMap_BarChart *>(fWorkMap.get());
        OrientationCB = new QComboBox(page);
        OrientationCB->setObjectName(QStringLiteral("OrientationCB"));
        // The order gives the stored number: 0 is vertical, 1 is horizontal.
        OrientationCB->addItems({QStringLiteral("вертикальный"), QStringLiteral("горизонтальный")});
        BarHeightEdit = Edit(page, "BarHeightEdit");
        BarWidthEdit = Edit(page, "BarWidthEdit");
        f->addRow(QStringLiteral("Ориентация графика"), OrientationCB);
        f->addRow(QStringLiteral("Высота столбиков"), BarHeightEdit);
        f->addRow(QStringLiteral("Ширина столбиков"), BarWidthEdit);
        connect(OrientationCB, &QComboBox::activated, this, [m](int i) { m->orientation = i; });
        // Text that is not a whole number, an empty box included, is stored as 0.
        connect(BarHeightEdit, &QLineEdit::textEdited, this, [m](const QString &t) { m->barHeight = IntegerOr(t, 0); });
        connect(BarWidthEdit, &QLineEdit::textEdited, this, [m](const QString &t) { m->barWidth = IntegerOr(t, 0); });
        PagesPC->addTab(page, QStringLiteral("Параметры"));
        break;
    }
    case tmtCircleChart: {
        auto *m = static_cast<TThemeMap_CircleChart *>(fWorkMap.get());
        RadiusEdit = Edit(page, "RadiusEdit");
        PenWidthEdit = Edit(page, "PenWidthEdit");
        PenColorShape = Swatch(page, "PenColorShape", [m] { return m->penColor; }, [m](int c) { m->penColor = c; });
        IsPercentCB = Check(page, "IsPercentCB", QStringLiteral("Выводить значения в процентах"));
        f->addRow(QStringLiteral("Радиус круга"), RadiusEdit);
        f->addRow(QStringLiteral("Толщина контура"), PenWidthEdit);
        f->addRow(QStringLiteral("Цвет контура"), PenColorShape);
        f->addRow(IsPercentCB);
        connect(RadiusEdit, &QLineEdit::textEdited, this, [m](const QString &t) { m->radius = IntegerOr(t, 0); });
        connect(PenWidthEdit, &QLineEdit::textEdited, this, [m](const QString &t) { m->penWidth = IntegerOr(t, 0); });
        connect(IsPercentCB, &QCheckBox::toggled, this, [m](bool on) { m->isPercent = on; });
        PagesPC->addTab(page, QStringLiteral("Параметры"));
        break;
    }
    default:
        // The symbol kind has no settings of its own. No tab was added for the page yet, and
        // deleting it takes its layout along.
        delete page;
        break;
    }
}

// With an empty list currentData is an invalid variant and the result is 0, which matches no
// listed type, since FillObjTypes accepts those above 0.
int TEditThemeMapForm::ElemType() const
{
    return ObjTypesCB->currentData().toInt();
}

// Gives -1 when nothing is selected; FillObjTypes then offers no types.
int TEditThemeMapForm::NetBase() const
{
    return BaseNetworkCB->currentIndex();
}

// Offers the element types that suit the kind and are allowed in the selected network. Style maps
// take lines and polygons, the other kinds take points as well, so a point type is listed for a
// bar chart but not for a style map. The first entry is selected silently, so the caller has to
// run ObjTypeChanged itself, as NetBaseChanged and LoadMap do.
void TEditThemeMapForm::FillObjTypes()
{
    fLoading = true;
    ObjTypesCB->clear();
    const int base = NetBase();
    if (base >= 0) {
        for (int t = 0; t < TObjTypesRegistry::Count(); ++t) {
            const TObjTypeParams &p = ObjTypes().GetObjsArray(t);
            const bool geomOk = fKind == tmtStyle ? (p.GeomType == gPolygon || p.GeomType == gPolyline)
                                                  : (p.GeomType == gPoint || p.GeomType == gPolygon || p.GeomType == gPolyline);
            if (t != obNil && geomOk && p.AllowInNet(base) && p.TypeInd > 0)
                ObjTypesCB->addItem(p.Cap, p.TypeInd);
        }
    }
    ObjTypesCB->setCurrentIndex(ObjTypesCB->count() > 0 ? 0 : -1);
    // The flag is cleared, not put back to its earlier state, so a caller that is still loading
    // has to set it again.
    fLoading = false;
}

void TEditThemeMapForm::NetBaseChanged()
{
    // The order matters: ObjTypeChanged reads the type that FillObjTypes has just selected.
    FillObjTypes();
    ObjTypeChanged();
}

// Fields are chosen for one element type and network, so a change of either drops them with their
// ranges, without a question. LoadMap calls this too, and for that reason reads the stored fields
// afterwards.
void TEditThemeMapForm::ObjTypeChanged()
{
    AllFieldsVST->Fill(ElemType(), NetBase(), {gtIsh, gtResult, gtUser, gtMoscow}, MultiField());
    fWorkMap->ClearFields();
    fWorkMap->fObjType = ElemType();
    fWorkMap->fNetBase = NetBase();
    RebuildFieldList();
    ShowField();
}

// The target of the field edits: the map's first field, or with MultiField the one at the selected
// row. Callers must test for null. The pointer holds until that field is deleted or the fields are
// cleared; a change of the selection needs a new call.
TThemeMapField *TEditThemeMapForm::CurrField() const
{
    if (!MultiField())
        return fWorkMap->Field();
    return TEFieldsVST ? fWorkMap->GetField(TEFieldsVST->currentRow()) : nullptr;
}

// Makes one row per field in the map's order, so that row and field index agree. It ends with no
// row selected, which leaves no field to edit until the user picks one.
void TEditThemeMapForm::RebuildFieldList()
{
    if (!TEFieldsVST)
        return;
    // setFlags raises itemChanged. Without the flag its handler would store the fallback text
    // shown for a field without a caption as the field's own caption.
    fLoading = true;
    TEFieldsVST->clear();
    for (int i = 0; i < fWorkMap->FieldsCount(); ++i) {
        const TThemeMapField *f = fWorkMap->GetField(i);
        QString text = f->Caption;
        if (text.isEmpty())
            text = f->fType == tpFormula ? QStringLiteral("Формула") : f->MetaField.Cap;
        auto *it = new QListWidgetItem(text, TEFieldsVST);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
    }
    fLoading = false;
    TEFieldsVST->setCurrentRow(-1);
}

void TEditThemeMapForm::AddFieldBtnClick()
{
    const TFieldNode *focused = AllFieldsVST->FocusedField();
    if (!focused)
        return;
    // The node is copied, so what follows the question below does not depend on a pointer into the
    // tree.
    const TFieldNode n = *focused;
    if (MultiField()) {
        // The field goes into the map before its row is made: setFlags raises itemChanged, whose
        // handler looks the field up by the new row, and selecting the row shows that field.
        fWorkMap->AddField(n.ElemType, n.NetBase, n.Cod);
        auto *it = new QListWidgetItem(n.Caption, TEFieldsVST);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        TEFieldsVST->setCurrentItem(it);
        ShowField();
        return;
    }
    // A single-field map replaces its field and loses the ranges, font and other settings made for
    // it, hence the question. With no field yet, nothing is asked.
    if (fWorkMap->FieldsCount() > 0 && !ShowRequest(QStringLiteral("Все настройки для текущего поля будут утеряны. Продолжить?")))
        return;
    fWorkMap->ClearFields();
    fWorkMap->AddField(n.ElemType, n.NetBase, n.Cod);
    ShowField();
}

// Adds a field computed by a formula, so no tree field has to be focused. A multi-field map gains
// another row; the other kinds get the formula in place of the current field.
void TEditThemeMapForm::FormulaFieldBtnClick()
{
    if (MultiField()) {
        fWorkMap->AddFormulaField();
        auto *it = new QListWidgetItem(QStringLiteral("Формула"), TEFieldsVST);
        it->setFlags(it->flags() | Qt::ItemIsEditable);
        TEFieldsVST->setCurrentItem(it);
        ShowField();
        return;
    }
    fWorkMap->ClearFields();
    fWorkMap->AddFormulaField();
    ShowField();
}

void TEditThemeMapForm::DelFieldBtnClick()
{
    const int i = TEFieldsVST ? TEFieldsVST->currentRow() : -1;
    if (i < 0)
        return;
    // Field and row are removed together to keep the indexes equal. takeItem hands the item over
    // to the caller, so it is deleted here.
    fWorkMap->DeleteField(i);
    delete TEFieldsVST->takeItem(i);
    TEFieldsVST->setCurrentRow(-1);
    ShowField();
}

// Moves the field in the map first and repeats the move in the list if the map agreed. From row 2,
// a move up takes the item out and inserts it at 1, and a move down inserts it at 3; the item is
// already out of the list by then, so 3 is its final row.
void TEditThemeMapForm::MoveField(bool Up)
{
    const int i = TEFieldsVST ? TEFieldsVST->currentRow() : -1;
    if (i < 0)
        return;
    if (!(Up ? fWorkMap->UpField(i) : fWorkMap->DownField(i)))
        return;
    const int to = Up ? i - 1 : i + 1;
    fLoading = true;
    QListWidgetItem *it = TEFieldsVST->takeItem(i);
    TEFieldsVST->insertItem(to, it);
    fLoading = false;
    // Selecting the row again shows the settings of the moved field, not those of the neighbour
    // that took its old place.
    TEFieldsVST->setCurrentRow(to);
}

// Fills the setting controls from the selected field, or hides their panel when there is none. The
// caption box is handled before the early return, so it is emptied and disabled once the field is
// gone.
void TEditThemeMapForm::ShowField()
{
    TThemeMapField *f = CurrField();
    FieldPanel->setVisible(f != nullptr);
    if (FieldEdit) {
        FieldEdit->setEnabled(f != nullptr);
        FieldEdit->setText(f ? f->Caption : QString());
    }
    if (!f)
        return;
    fLoading = true;
    FieldPrefEdit->setText(f->Pref);
    FieldPostEdit->setText(f->Post);
    FieldKoefEdit->setText(LabelFloatText(f->Koef));
    FormatEdit->setText(f->Format);
    FieldFontCB->setCurrentFont(QFont(f->Font.Name));
    FieldFontSizeEdit->setText(QString::number(f->Font.Size));
    PaintSwatch(FieldColorShape, f->Font.Color);
    if (FieldBarColorShape)
        PaintSwatch(FieldBarColorShape, f->Color);
    FieldFontIsScaledCB->setChecked(f->Font.IsScaled);
    ShowValueCB->setChecked(f->ShowValue);
    FormulaTS->SetFormula(f->Formula);
    fLoading = false;
    FieldPC->setTabVisible(FieldPC->indexOf(FormulaTS), f->fType == tpFormula);
    if (RangesSG) {
        // FillRanges sets and clears fLoading itself, so it runs after the guarded block above;
        // inside that block it would end the guard early.
        FillRanges();
        // Booleans and lists have a fixed set of ranges, so the buttons to add and delete are
        // hidden for them.
        AddRangeBtn->setVisible(f->AllowChangeRanges());
        DelRangeBtn->setVisible(f->AllowChangeRanges());
    }
}

// Rebuilds the table from the field's ranges and selects the first one. The closing call to
// ShowRange covers the empty table, where no cell can be selected, and hides the panel then.
void TEditThemeMapForm::FillRanges()
{
    TThemeMapField *f = CurrField();
    fLoading = true;
    RangesSG->setRowCount(0);
    if (f) {
        RangesSG->setRowCount(int(f->Ranges.size()));
        for (int i = 0; i < int(f->Ranges.size()); ++i) {
            auto *it = new QTableWidgetItem(f->Ranges[size_t(i)].Caption());
            // Fixed ranges are read-only in the table; the cellChanged handler tests the same
            // condition.
            if (!f->AllowChangeRanges())
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            RangesSG->setItem(i, 0, it);
        }
    }
    fLoading = false;
    if (RangesSG->rowCount() > 0)
        RangesSG->setCurrentCell(0, 0);
    ShowRange();
}

// Points into the field's vector, so adding, deleting or clearing ranges can leave the pointer
// stale, and callers ask again in each handler. The bounds test covers the moment when table and
// vector differ: after the last of three ranges is deleted, row 2 is still current while the size
// is 2, and the result is null.
TThemeMapRange *TEditThemeMapForm::CurrRange() const
{
    TThemeMapField *f = CurrField();
    const int row = RangesSG ? RangesSG->currentRow() : -1;
    return f && row >= 0 && row < int(f->Ranges.size()) ? &f->Ranges[size_t(row)] : nullptr;
}

// Shows the style or symbol of the selected range, or hides the panel. setText and setCurrentIndex
// raise neither textEdited nor activated, so nothing is written back and fLoading is not needed.
void TEditThemeMapForm::ShowRange()
{
    TThemeMapRange *r = CurrRange();
    RangePanel->setVisible(r != nullptr);
    if (!r)
        return;
    if (fKind == tmtStyle) {
        PaintSwatch(RangeFillShape, r->style->ColFill());
        PaintSwatch(RangeBorderShape, r->style->ColBorder());
        RangeWidthEdit->setText(LabelFloatText(r->style->Tol()));
        // A style without a line style is shown as id 0, the entry for none; the fill style below
        // is treated alike.
        SelectId(RangeLineCB, r->style->LineStyle() ? r->style->LineStyle()->Id : 0);
        SelectId(RangeFillCB, r->style->FillStyle() ? r->style->FillStyle()->Id : 0);
    } else {
        SelectId(RangeSymbolCB, r->symbol ? r->symbol->Id() : 0);
        RangeSymbolKoefEdit->setText(LabelFloatText(r->symbolKoef));
    }
}

void TEditThemeMapForm::AddRangeBtnClick()
{
    TThemeMapField *f = CurrField();
    if (!f || !f->AllowChangeRanges())
        return;
    // A new range starts at 0, and the user types its value in the cell. For a reference-book
    // field the picker runs inside this call and the result is -1, so the table is refilled below
    // but no new row is selected.
    const int i = f->AddRange(0);
    FillRanges();
    if (i >= 0)
        RangesSG->setCurrentCell(i, 0);
}

void TEditThemeMapForm::DelRangeBtnClick()
{
    TThemeMapField *f = CurrField();
    if (!f || RangesSG->currentRow() < 0)
        return;
    // The row number is the range's index. The refill then selects the first range that is left.
    f->DeleteRange(RangesSG->currentRow());
    FillRanges();
}

// Copies the map-wide settings into the tab of the kind; a symbol map matches none of the casts
// and has nothing to copy. It runs after building and again after loading. The check box handlers
// of that tab do not test fLoading, but they write back the value just read from the map.
void TEditThemeMapForm::ShowKindSettings()
{
    fLoading = true;
    if (auto *m = dynamic_cast<TThemeMap_Style *>(fWorkMap.get())) {
        DefStyleUseCB->setChecked(m->useDefStyle);
        PaintSwatch(DefFillShape, m->defStyle->ColFill());
        PaintSwatch(DefBorderShape, m->defStyle->ColBorder());
        DefWidthEdit->setText(LabelFloatText(m->defStyle->Tol()));
        SelectId(DefLineCB, m->defStyle->LineStyle() ? m->defStyle->LineStyle()->Id : 0);
        SelectId(DefFillCB, m->defStyle->FillStyle() ? m->defStyle->FillStyle()->Id : 0);
    } else if (auto *b = dynamic_cast<TThemeMap_BarChart *>(fWorkMap.get())) {
        // A stored number other than 1 is shown as vertical.
        OrientationCB->setCurrentIndex(b->orientation == 1 ? 1 : 0);
        BarHeightEdit->setText(QString::number(b->barHeight));
        BarWidthEdit->setText(QString::number(b->barWidth));
    } else if (auto *c = dynamic_cast<TThemeMap_CircleChart *>(fWorkMap.get())) {
        RadiusEdit->setText(QString::number(c->radius));
        PenWidthEdit->setText(QString::number(c->penWidth));
        PaintSwatch(PenColorShape, c->penColor);
        IsPercentCB->setChecked(c->isPercent);
    }
    fLoading = false;
}

// Fills the form from the stored map; an id of 0 or less means a new map and keeps the state left
// by the constructor. The steps depend on each other: the network decides which types are offered,
// the type decides the field tree, and ObjTypeChanged clears the fields of the working map, so
// LoadFromBase has to come last.
void TEditThemeMapForm::LoadMap()
{
    if (fMapId <= 0)
        return;
    {
        TWaitScope wait;
        RunShowingErrors([this] {
            TClientDataSet &ds = DM->cdsSpisok;
            ds.Close();
            TCloseOnExit guard{ds};
            // The call gets a local copy by reference, so it cannot change fMapId.
            int id = fMapId;
            DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(id), QString(), 2});
            ds.Open();
            if (ds.Eof())
                throw ETextError(QStringLiteral("Тематическая карта не найдена"));
            // Throwing above leaves the form's fields untouched; the refresh at the end of the
            // method still runs, on whatever fWorkMap holds.
            CapEdit->setText(ds.FieldByName(u"Caption").AsString());
            IsGlobalCB->setChecked(ds.FieldByName(u"IsGlobal").AsBoolean());
            const int base = ds.FieldByName(u"NetBase").AsInteger();
            // The handler is held back because the dependent lists are filled step by step below.
            // A network outside 0 to 5 selects the first one.
            fLoading = true;
            BaseNetworkCB->setCurrentIndex(base >= 0 && base < 6 ? base : 0);
            fLoading = false;
            FillObjTypes();
            // Gives -1 when the stored type is not offered for this kind and network; the first
            // type then stays selected.
            const int t = ObjTypesCB->findData(ds.FieldByName(u"ObjType").AsInteger());
            if (t >= 0) {
                // FillObjTypes has cleared the flag, so it is set again; otherwise the change of
                // index would run ObjTypeChanged here and once more below.
                fLoading = true;
                ObjTypesCB->setCurrentIndex(t);
                fLoading = false;
            }
            ObjTypeChanged();
            QueryWhereFrame->SetQuery(ds.FieldByName(u"Query").AsString());
            // Handing over the open row lets the map read it as it is instead of asking for it
            // again.
            fWorkMap->LoadFromBase(&ds);
        });
    }
    RebuildFieldList();
    ShowField();
    ShowKindSettings();
}

// Writes the edited map to its row and tells whether the form may close. Mode 1 takes the kind and
// is used for a new map, mode 2 takes the id of a stored one; from there both follow the same
// path. The result is false for a blank name, a missing row, an exception or a refused update.
bool TEditThemeMapForm::SaveThemeMap()
{
    if (CapEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        CapEdit->setFocus();
        return false;
    }
    bool saved = false;
    try {
        TClientDataSet &ds = DM->cdsSpisok;
        // LoadMap uses the same data set, so whatever it held is closed before the new request.
        ds.Close();
        TCloseOnExit guard{ds};
        if (fMapId < 1)
            DM->AppServer(QStringLiteral("ThemeMaps"), {int(fKind), QString(), 1});
        else {
            int id = fMapId;
            DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(id), QString(), 2});
        }
        ds.Open();
        if (ds.Eof())
            throw ETextError(QStringLiteral("Тематическая карта не найдена"));
        ds.Edit();
        // A new map learns its id from the row here, and the refresh after saving needs it.
        fMapId = ds.FieldByName(u"Id").AsInteger();
        ds.FieldByName(u"Caption").SetAsString(CapEdit->text());
        ds.FieldByName(u"IsGlobal").SetAsBoolean(IsGlobalCB->isChecked());
        ds.FieldByName(u"NetBase").SetAsInteger(NetBase());
        ds.FieldByName(u"ObjType").SetAsInteger(ElemType());
        ds.FieldByName(u"Query").SetAsString(QueryWhereFrame->Query());
        // Set before ToJSON, so the map and the row's own columns name the same type and network.
        fWorkMap->fObjType = ElemType();
        fWorkMap->fNetBase = NetBase();
        ds.FieldByName(u"Params").SetAsString(fWorkMap->ToJSON());
        ds.Post();
        // A refused row keeps the editor open; nothing is announced as saved.
        saved = ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении!"));
    } catch (const std::exception &e) {
        // The exception's text goes to the log, and the user sees a general message.
        qWarning("thematic map not saved: %s", e.what());
        ShowMessage(QStringLiteral("Проблемы при сохранении!"));
        return false;
    }
    if (!saved)
        return false;
    // The row is stored by now, so an error while updating the main manager is shown but does not
    // turn the result into false. Without a main manager the step is skipped.
    if (TThemeMapManadger *m = MainThemeMapManadger())
        RunShowingErrors([m, this] { m->Update(fMapId, fKind); });
    // An open list of maps is refilled, since this save may have added or renamed one.
    if (TThemeMapsForm *list = TThemeMapsForm::Opened())
        list->FillTable();
    return true;
}

// Opens the editor of the given kind without waiting for it to close; an unknown kind opens
// nothing. A MapId of 0 or less starts a new map. The pointer is not kept, because the form
// deletes itself on closing.
void OpenThemeMapEditor(int Tip, int MapId)
{
    QWidget *owner = QApplication::activeWindow();
    TEditThemeMapForm *f = nullptr;
    switch (Tip) {
    case tmtStyle: f = new TEditThemeMapStyleForm(owner); break;
    case tmtSymbol: f = new TEditThemeMapSymbolForm(owner); break;
    case tmtBarChart: f = new TEditThemeMapBarChartForm(owner); break;
    case tmtCircleChart: f = new TEditThemeMapCircleChartForm(owner); break;
    default: return;
    }
    // LoadMap reads the id, so it is set first; loading before show() means the window appears
    // already filled.
    f->fMapId = MapId;
    f->LoadMap();
    f->show();
    f->activateWindow();
}

// Gives the editor built last, or null once that one has been destroyed.
TEditThemeMapForm *OpenedThemeMapEditor()
{
    return gOpenedEditor.data();
}
