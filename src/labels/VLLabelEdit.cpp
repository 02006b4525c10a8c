/*
 * Edits one label set in a dialog: its name, element type, ordered fields, look and, outside
 * internal schemes, a query condition. Load fills the controls and a working TLabelParams from the
 * server row, handlers write user changes into that object, and Save stores it as JSON with a
 * preview picture. FocusedField and FocusedRange turn the current grid row into the object being
 * edited, while fLoading marks controls being filled by code. A change of network refills the
 * types and a change of type clears the fields, so Load sets network, type and parameters in that
 * order.
 */
#include "labels/VLLabelEdit.h"
#include "labels/VLGostLabelObject.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/WindowPlace.h"
#include "schemcore/ObjTypeParams.h"
#include "schematic/VLFormulaPage.h"
#include "schematic/VLMetaFieldsTree.h"
#include "schematic/VLQueryWhere.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// The indent that marks, in the field list, a field printed on the same line as the one before it.
const QString kPrevPrefix = QStringLiteral("  ");

QCheckBox *Check(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    return c;
}

QLineEdit *Edit(QWidget *parent, const char *name, const QString &hint = {})
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    return e;
}

void ShowSwatch(QToolButton *b, int Color)
{
    QPixmap p(16, 16);
    p.fill(ColorToQColor(Color));
    b->setIcon(QIcon(p));
    // The colour is also kept as a property of the button, next to the icon that shows it.
    b->setProperty("color", Color);
}

} // namespace

QString LabelFieldListText(const TLabelField &F, int ObjType, int NetBase)
{
    // The field's own caption comes first, then the fixed word for a formula, then the caption
    // from the metadata. A field captioned "L" with IsToPrevious set is listed as "  L".
    QString t = F.Caption;
    if (t.isEmpty())
        t = F.fType == tpFormula ? QStringLiteral("Формула") : MetaElements.GetField(ObjType, NetBase, F.Cod).Cap;
    return F.IsToPrevious ? kPrevPrefix + t : t;
}

// Builds the controls, connects their handlers and only then loads the set. Filling the controls
// therefore runs the handlers, which is why many of them test fLoading or listen to signals that
// only typing raises.
TLabelEditForm::TLabelEditForm(QWidget *parent, int _Id, TLabelEditKind Kind, int _ObjType)
    : QDialog(parent), Id(_Id), fKind(Kind), fParams(std::make_unique<TLabelParams>())
{
    setWindowTitle(QStringLiteral("Метка"));
    setObjectName(QStringLiteral("LabelEditForm"));
    auto *v = new QVBoxLayout(this);

    auto *top = new QGridLayout;
    v->addLayout(top);
    NameEdit = Edit(this, "NameEdit");
    NetCB = new QComboBox(this);
    NetCB->setObjectName(QStringLiteral("NetCB"));
    TypeCB = new QComboBox(this);
    TypeCB->setObjectName(QStringLiteral("TypeCB"));
    GlobalCB = Check(this, "GlobalCB", QStringLiteral("Глобальная"), QStringLiteral("Данная метка будет доступна всем пользователям"));
    top->addWidget(new QLabel(QStringLiteral("Наименование"), this), 0, 0);
    top->addWidget(NameEdit, 0, 1, 1, 3);
    top->addWidget(GlobalCB, 0, 4);
    auto *netLabel = new QLabel(QStringLiteral("Тип сетей"), this);
    top->addWidget(netLabel, 1, 0);
    top->addWidget(NetCB, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Тип элементов"), this), 1, 2);
    top->addWidget(TypeCB, 1, 3);

    auto *split = new QSplitter(this);
    v->addWidget(split, 1);
    FieldsTree = new TMetaFieldsTree(split);
    FieldsTree->setObjectName(QStringLiteral("FieldsTree"));
    auto *mid = new QWidget(split);
    auto *mv = new QVBoxLayout(mid);
    mv->setContentsMargins(0, 0, 0, 0);
    AddFieldBtn = CaptionedToolButton(mid, "AddFieldBtn", QStringLiteral(">"), QStringLiteral("Добавить выбранный параметр"));
    AddFormulaBtn = CaptionedToolButton(mid, "AddFormulaBtn", QStringLiteral("f"), QStringLiteral("Добавить параметр - формулу"));
    DelFieldBtn = CaptionedToolButton(mid, "DelFieldBtn", QStringLiteral("<"), QStringLiteral("Удалить выбранный параметр"));
    UpBtn = CaptionedToolButton(mid, "UpBtn", QStringLiteral("↑"), QStringLiteral("Поднять выбранный параметр на одну позицию вверх"));
    DownBtn = CaptionedToolButton(mid, "DownBtn", QStringLiteral("↓"), QStringLiteral("Опустить выбранный параметр на одну позицию вниз"));
    AddToQueryBtn = CaptionedToolButton(mid, "AddToQueryBtn", QStringLiteral("?"), QStringLiteral("Добавить выбранный параметр в условие"));
    for (QToolButton *b : {AddFieldBtn, AddFormulaBtn, DelFieldBtn, UpBtn, DownBtn, AddToQueryBtn})
        mv->addWidget(b);
    mv->addStretch(1);
    auto *right = new QWidget(split);
    auto *rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    LabelFieldsVST = new TTreeGrid(right);
    LabelFieldsVST->setObjectName(QStringLiteral("LabelFieldsVST"));
    LabelFieldsVST->SetColumns({TGridColumn{QStringLiteral("Поля"), 200, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true}});
    LabelFieldsVST->HeaderSorting = false;
    rv->addWidget(LabelFieldsVST, 1);
    ToPreviousBtn = CaptionedToolButton(right, "ToPreviousBtn", QStringLiteral("В строку к предыдущему"),
                               QStringLiteral("Добавить текущий параметр в строку к предыдущему"));
    ToPreviousBtn->setCheckable(true);
    rv->addWidget(ToPreviousBtn);
    FieldPages = new QTabWidget(right);
    rv->addWidget(FieldPages, 1);

    SettingsPage = new QWidget(FieldPages);
    auto *sg = new QGridLayout(SettingsPage);
    PrefEdit = Edit(SettingsPage, "PrefEdit");
    PostEdit = Edit(SettingsPage, "PostEdit");
    KoefEdit = Edit(SettingsPage, "KoefEdit");
    MakeFloatField(KoefEdit);
    FormatEdit = Edit(SettingsPage, "FormatEdit", QStringLiteral("Шаблон формата для выводимого значения"));
    FontCB = new QFontComboBox(SettingsPage);
    FontCB->setObjectName(QStringLiteral("FontCB"));
    SizeEdit = Edit(SettingsPage, "SizeEdit");
    MakeDigitsField(SizeEdit);
    FontColorBtn = CaptionedToolButton(SettingsPage, "FontColorBtn", QStringLiteral("Цвет"), QStringLiteral("Цвет"));
    const std::pair<const char *, QWidget *> rows[] = {{"Префикс", PrefEdit}, {"Постфикс", PostEdit}, {"Коэффициент", KoefEdit},
                                                       {"Формат", FormatEdit}, {"Шрифт", FontCB},    {"Размер", SizeEdit}};
    int r = 0;
    // r grows with each row, so after the six rows it points at the free row where the colour
    // button goes.
    for (const auto &[cap, w] : rows) {
        sg->addWidget(new QLabel(QString::fromUtf8(cap), SettingsPage), r, 0);
        sg->addWidget(w, r++, 1);
    }
    sg->addWidget(FontColorBtn, r, 1);
    // The order of the addTab calls matters: FieldFocused shows and hides the ranges tab as index
    // 1 and the formula tab as index 2, and falls back to index 0.
    FieldPages->addTab(SettingsPage, QStringLiteral("Настройки"));

    RangesPage = new QWidget(FieldPages);
    auto *rg = new QVBoxLayout(RangesPage);
    RangesVST = new TTreeGrid(RangesPage);
    RangesVST->setObjectName(QStringLiteral("RangesVST"));
    RangesVST->SetColumns({TGridColumn{QStringLiteral("мин"), 80, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter, true},
                           TGridColumn{QStringLiteral("макс"), 80, TGridColumnType::Text, Qt::AlignRight | Qt::AlignVCenter, true}});
    RangesVST->HeaderSorting = false;
    rg->addWidget(RangesVST, 1);
    auto *rb = new QHBoxLayout;
    AddRangeBtn = CaptionedToolButton(RangesPage, "AddRangeBtn", QStringLiteral("+"), QStringLiteral("Добавить диапазон"));
    DelRangeBtn = CaptionedToolButton(RangesPage, "DelRangeBtn", QStringLiteral("-"), QStringLiteral("Удалить диапазон"));
    rb->addWidget(AddRangeBtn);
    rb->addWidget(DelRangeBtn);
    rb->addStretch(1);
    rg->addLayout(rb);
    RangeFontBox = new QWidget(RangesPage);
    RangeFontBox->setObjectName(QStringLiteral("RangeFontBox"));
    auto *rf = new QHBoxLayout(RangeFontBox);
    rf->setContentsMargins(0, 0, 0, 0);
    RangeFontCB = new QFontComboBox(RangeFontBox);
    RangeFontCB->setObjectName(QStringLiteral("RangeFontCB"));
    RangeSizeEdit = Edit(RangeFontBox, "RangeSizeEdit");
    MakeDigitsField(RangeSizeEdit);
    RangeColorBtn = CaptionedToolButton(RangeFontBox, "RangeColorBtn", QStringLiteral("Цвет"), QStringLiteral("Цвет"));
    rf->addWidget(new QLabel(QStringLiteral("Шрифт"), RangeFontBox));
    rf->addWidget(RangeFontCB, 1);
    rf->addWidget(new QLabel(QStringLiteral("Размер"), RangeFontBox));
    rf->addWidget(RangeSizeEdit);
    rf->addWidget(RangeColorBtn);
    // Stays hidden until RangeFocused finds a focused range to show in it.
    RangeFontBox->hide();
    rg->addWidget(RangeFontBox);
    FieldPages->addTab(RangesPage, QStringLiteral("Диапазоны"));
    FormulaPage = new TFormulaPage(FieldPages);
    FieldPages->addTab(FormulaPage, QStringLiteral("Формула"));

    auto *look = new QGroupBox(QStringLiteral("Вид"), this);
    v->addWidget(look);
    auto *lg = new QGridLayout(look);
    auto *pivots = new QGroupBox(QStringLiteral("Привязка"), look);
    auto *pg = new QGridLayout(pivots);
    // The button index is cast straight to TLabelPivot later, so the grid runs row by row in the
    // order of the enumeration. Button 5, for example, lands in row 1, column 2.
    for (int i = 0; i < 9; ++i) {
        PivotRB[i] = new QRadioButton(pivots);
        PivotRB[i]->setObjectName(QStringLiteral("PivotRB%1").arg(i));
        pg->addWidget(PivotRB[i], i / 3, i % 3);
    }
    lg->addWidget(pivots, 0, 0, 4, 1);
    ByPathCB = Check(look, "ByPathCB", QStringLiteral("Поворот"), QStringLiteral("Поворачивать метку согласно траектории линейного элемента"));
    IsScaleCB = Check(look, "IsScaleCB", QStringLiteral("Масштабируемая"), QStringLiteral("Изменять размеры метки согласно масштабу схемы"));
    BaseScaleEdit = Edit(look, "BaseScaleEdit", QStringLiteral("Масштаб схемы, при котором метка отображается без изменения размеров"));
    MakeDigitsField(BaseScaleEdit);
    MinLengthEdit = Edit(look, "MinLengthEdit", QStringLiteral("Минимальная длина элемента, при которой отображается метка"));
    MakeDigitsField(MinLengthEdit);
    LinesColorBtn = CaptionedToolButton(look, "LinesColorBtn", QStringLiteral("Цвет линий"), QStringLiteral("Цвет линий"));
    PivotLineCB = Check(look, "PivotLineCB", QStringLiteral("Линия связи"), QStringLiteral("Отображать линию связи метки с опорной точкой элемента"));
    LeftCB = Check(look, "LeftCB", QStringLiteral("Лево"), QStringLiteral("Отображать левую границу рамки метки"));
    RightCB = Check(look, "RightCB", QStringLiteral("Право"), QStringLiteral("Отображать правую границу рамки метки"));
    TopCB = Check(look, "TopCB", QStringLiteral("Верх"), QStringLiteral("Отображать верхнюю границу рамки метки"));
    BottomCB = Check(look, "BottomCB", QStringLiteral("Низ"), QStringLiteral("Отображать нижнюю границу рамки метки"));
    FloorCB = Check(look, "FloorCB", QStringLiteral("Полки"), QStringLiteral("Отрисовка линий под текстом"));
    FillCB = Check(look, "FillCB", QStringLiteral("Заливка"), QStringLiteral("Отрисовка метки с фоном выбранного цвета"));
    FillColorBtn = CaptionedToolButton(look, "FillColorBtn", QStringLiteral("Цвет заливки"), QStringLiteral("Цвет заливки"));
    const char *aligns[] = {"Лево", "Центр", "Право"};
    auto *alignBox = new QGroupBox(QStringLiteral("Выравнивание текста"), look);
    auto *ah = new QHBoxLayout(alignBox);
    // As with the pivots, the index is the TLabelTextAlign value. The separate group box makes
    // these buttons exclusive among themselves without touching the pivot choice.
    for (int i = 0; i < 3; ++i) {
        AlignRB[i] = new QRadioButton(QString::fromUtf8(aligns[i]), alignBox);
        AlignRB[i]->setObjectName(QStringLiteral("AlignRB%1").arg(i));
        ah->addWidget(AlignRB[i]);
    }
    lg->addWidget(ByPathCB, 0, 1);
    lg->addWidget(IsScaleCB, 1, 1);
    auto *baseScaleLabel = new QLabel(QStringLiteral("Масштаб 1:1"), look);
    lg->addWidget(baseScaleLabel, 2, 1);
    lg->addWidget(BaseScaleEdit, 2, 2);
    lg->addWidget(new QLabel(QStringLiteral("Мин. длина, м"), look), 3, 1);
    lg->addWidget(MinLengthEdit, 3, 2);
    lg->addWidget(LinesColorBtn, 0, 2);
    lg->addWidget(PivotLineCB, 1, 2);
    auto *frame = new QGroupBox(QStringLiteral("Рамка"), look);
    auto *fh = new QHBoxLayout(frame);
    for (QCheckBox *c : {LeftCB, RightCB, TopCB, BottomCB})
        fh->addWidget(c);
    lg->addWidget(frame, 0, 3, 1, 2);
    lg->addWidget(FloorCB, 1, 3);
    lg->addWidget(FillCB, 2, 3);
    lg->addWidget(FillColorBtn, 2, 4);
    lg->addWidget(alignBox, 3, 3, 1, 2);
    PreviewImage = new QLabel(look);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setFixedSize(100, 100);
    // QLabel has no double-click signal, so eventFilter watches for it.
    PreviewImage->installEventFilter(this);
    lg->addWidget(PreviewImage, 0, 5, 4, 1);

    QueryFrame = new TQueryWhereFrame(this);
    QueryFrame->setObjectName(QStringLiteral("QueryFrame"));
    v->addWidget(QueryFrame);

    auto *buttons = new QHBoxLayout;
    v->addLayout(buttons);
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    // The dialog closes only when Save succeeded; after a failure it stays open with the user's
    // input.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Every control stores its value at once.
    connect(NetCB, &QComboBox::currentIndexChanged, this, [this] { NetworkChanged(); });
    connect(TypeCB, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(); });
    FieldsTree->OnFocusChanged = [this](TTreeNode *n) {
        if (IsGost())
            return;
        // The value list is cleared first, so a tree node that is no field leaves it empty instead
        // of showing the values of the field focused before. Internal schemes hide the query frame
        // and skip this.
        QueryFrame->ClearDictionary();
        if (const TFieldNode *f = FieldsTree->FieldOf(n))
            MetaElements.GetField(f->ElemType, f->NetBase, f->Cod).FillComboBox(QueryFrame->DictionaryCBox());
    };
    FieldsTree->OnDblClick = [this](const TTreeHitInfo &) { AddSelectedField(); };
    connect(AddFieldBtn, &QToolButton::clicked, this, [this] { AddSelectedField(); });
    connect(AddFormulaBtn, &QToolButton::clicked, this, [this] {
        fParams->AddFormulaField();
        FieldsChanged = true;
        // The rebuild recreates the rows, so the focus can be set only after it. It goes to the
        // last row, which also opens that field's settings through FieldFocused.
        RebuildFieldList();
        LabelFieldsVST->SetFocusedNode(LabelFieldsVST->TopNode(LabelFieldsVST->TopCount() - 1));
        RedrawPreview();
    });
    connect(DelFieldBtn, &QToolButton::clicked, this, [this] {
        TTreeNode *n = LabelFieldsVST->FocusedNode();
        if (!n)
            return;
        // The list is flat and built in the order of fParams->Fields, so a row's index is also the
        // field's index.
        fParams->DeleteField(n->Index());
        FieldsChanged = true;
        RebuildFieldList();
        RedrawPreview();
    });
    // The connections below copy this lambda, because the local variable is gone once the
    // constructor returns.
    auto move = [this](bool Up) {
        TTreeNode *n = LabelFieldsVST->FocusedNode();
        if (!n)
            return;
        const int i = n->Index();
        // A refused move, such as the first field going up, leaves the list alone. After a
        // successful one the focus follows the field: from row 3, up goes to row 2 and down to row
        // 4.
        if (Up ? fParams->UpField(i) : fParams->DownField(i)) {
            RebuildFieldList();
            LabelFieldsVST->SetFocusedNode(LabelFieldsVST->TopNode(Up ? i - 1 : i + 1));
        }
        RedrawPreview();
    };
    connect(UpBtn, &QToolButton::clicked, this, [move] { move(true); });
    connect(DownBtn, &QToolButton::clicked, this, [move] { move(false); });
    connect(AddToQueryBtn, &QToolButton::clicked, this, [this] {
        if (const TFieldNode *f = FieldsTree->FocusedField())
            QueryFrame->AddField(f->Cod);
    });
    LabelFieldsVST->OnFocusChanged = [this](TTreeNode *) { FieldFocused(); };
    LabelFieldsVST->OnNewText = [this](TTreeNode *n, int, const QString &Text) {
        TLabelField *f = fParams->GetField(n->Index());
        // A blank text is ignored, so the field keeps its caption.
        if (!f || Text.trimmed().isEmpty())
            return;
        f->Caption = Text;
        // The cell text is composed again from the field, because the list shows more than the
        // bare caption.
        LabelFieldsVST->SetValue(n, 0, LabelFieldListText(*f, TypeCB->currentData().toInt(), NetBase()));
    };
    connect(ToPreviousBtn, &QToolButton::clicked, this, [this](bool on) {
        TLabelField *f = FocusedField();
        if (!f)
            return;
        // FieldFocused also triggers this when it sets the button. It then writes back the value
        // just read from the same field, and fLoading holds back the redraw.
        f->IsToPrevious = on;
        LabelFieldsVST->SetValue(LabelFieldsVST->FocusedNode(), 0, LabelFieldListText(*f, TypeCB->currentData().toInt(), NetBase()));
        RedrawPreview();
    });
    // Connects an edit with a function that stores its text in the focused field. textEdited is
    // raised by typing and not by setText, so no fLoading test is needed. The store function is
    // captured by value because it has to outlive the constructor.
    auto text = [this](QLineEdit *e, const std::function<void(TLabelField &, const QString &)> &store) {
        connect(e, &QLineEdit::textEdited, this, [this, store](const QString &t) {
            if (TLabelField *f = FocusedField()) {
                store(*f, t);
                RedrawPreview();
            }
        });
    };
    text(PrefEdit, [](TLabelField &f, const QString &t) { f.Pref = t; });
    text(PostEdit, [](TLabelField &f, const QString &t) { f.Post = t; });
    text(FormatEdit, [](TLabelField &f, const QString &t) { f.Format = t; });
    text(KoefEdit, [](TLabelField &f, const QString &t) {
        bool ok = false;
        // The number is read in the user's locale, matching how FieldFocused writes it: with a
        // decimal comma, "1,5" gives 1.5. An unfinished entry such as "-" does not parse and
        // leaves the last valid factor in place.
        const double k = QLocale().toDouble(t, &ok);
        if (ok)
            f.Koef = k;
    });
    text(SizeEdit, [](TLabelField &f, const QString &t) {
        bool ok = false;
        const int s = t.toInt(&ok);
        // An emptied edit does not parse, so the field keeps its last size and the preview stays
        // drawable while the user retypes.
        if (ok)
            f.Font.Size = s;
    });
    connect(FontCB, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        // setCurrentFont raises this signal too, so without the fLoading test showing a field
        // would store the font the box picked for it.
        if (TLabelField *f = FocusedField(); f && !fLoading) {
            f->Font.Name = font.family();
            RedrawPreview();
        }
    });
    connect(FontColorBtn, &QToolButton::clicked, this, [this] {
        TLabelField *f = FocusedField();
        int c = f ? f->Font.Color : 0;
        // The dialog changes c, a copy, so cancelling leaves the field's colour untouched. Without
        // a focused field it does not open at all.
        if (f && PickColorDialog(c, this)) {
            f->Font.Color = c;
            ShowSwatch(FontColorBtn, c);
            RedrawPreview();
        }
    });
    RangesVST->OnGetText = [this](TTreeNode *n, int c) {
        const TLabelField *f = FocusedField();
        // While the focus moves to another field the grid may still hold the rows of the former
        // one, so the index is checked against the current field's ranges.
        if (!f || n->Index() >= int(f->Ranges.size()))
            return QString();
        const TLabelRange &r = f->Ranges[size_t(n->Index())];
        // Fifteen significant digits show 0.1 as 0.1, where seventeen would show the rounding
        // noise of the binary value.
        return QLocale().toString(c == 0 ? r.min : r.max, 'g', 15);
    };
    RangesVST->OnNewText = [this](TTreeNode *n, int c, const QString &t) {
        TLabelField *f = FocusedField();
        bool ok = false;
        const double x = QLocale().toDouble(t.trimmed(), &ok);
        // This test comes before the number check, so an emptied cell is dropped silently and the
        // bound keeps its value; only real text that is no number brings the message.
        if (!f || n->Index() >= int(f->Ranges.size()) || t.trimmed().isEmpty())
            return;
        if (!ok) {
            ShowMessage(QStringLiteral("\"%1\" не является числом.").arg(t));
            return;
        }
        (c == 0 ? f->Ranges[size_t(n->Index())].min : f->Ranges[size_t(n->Index())].max) = x;
    };
    // The focused cell on a light background, the others white.
    RangesVST->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &st) {
        // Without a current cell the column is -1; it then counts as column 0, so the focused row
        // still has one marked cell.
        const bool focused = n == RangesVST->FocusedNode() && c == std::max(0, RangesVST->currentIndex().column());
        st.Background = focused ? QColor(0xE6, 0xF0, 0xFF) : QColor(Qt::white);
    };
    RangesVST->OnFocusChanged = [this](TTreeNode *) { RangeFocused(); };
    connect(RangeFontCB, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        // The same guard as for the field font: RangeFocused sets this box by code.
        if (TLabelRange *r = FocusedRange(); r && !fLoading)
            r->Font.Name = font.family();
    });
    connect(RangeSizeEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.toInt(&ok);
        // Text that does not parse leaves the size as it was; the handler for leaving the edit
        // deals with it.
        if (TLabelRange *r = FocusedRange(); r && ok)
            r->Font.Size = v;
    });
    // A size that is no integer (an emptied edit too) is refused when the edit is left.
    connect(RangeSizeEdit, &QLineEdit::editingFinished, this, [this] {
        TLabelRange *r = FocusedRange();
        bool ok = false;
        (void)RangeSizeEdit->text().toInt(&ok);
        if (!r || ok || fLoading)
            return;
        // The valid size is put back before the message opens. The message box takes the focus,
        // which can raise editingFinished again, and by then the text parses and the handler
        // returns at once. The typed text is saved first for the message.
        const QString typed = RangeSizeEdit->text();
        RangeSizeEdit->setText(QString::number(r->Font.Size));
        ShowMessage(QStringLiteral("\"%1\" не является целым числом.").arg(typed));
    });
    connect(RangeColorBtn, &QToolButton::clicked, this, [this] {
        TLabelRange *r = FocusedRange();
        int c = r ? r->Font.Color : 0;
        if (r && PickColorDialog(c, this)) {
            r->Font.Color = c;
            ShowSwatch(RangeColorBtn, c);
        }
    });
    // Refills the range rows from the focused field and updates the font box by hand, so that it
    // does not go on showing a range from before the rebuild.
    auto rebuildRanges = [this] {
        RangesVST->Clear();
        if (const TLabelField *f = FocusedField())
            for (size_t i = 0; i < f->Ranges.size(); ++i)
                RangesVST->AddChild(nullptr, int(i));
        RangeFocused();
    };
    connect(AddRangeBtn, &QToolButton::clicked, this, [this, rebuildRanges] {
        if (TLabelField *f = FocusedField()) {
            const int i = f->AddRange();
            rebuildRanges();
            // Set after the rebuild, since the rows are new; i is the position AddRange returned.
            RangesVST->SetFocusedNode(RangesVST->TopNode(i));
        }
    });
    connect(DelRangeBtn, &QToolButton::clicked, this, [this, rebuildRanges] {
        TLabelField *f = FocusedField();
        // Both tests are needed: the field may be gone, or it may have no focused range.
        if (TTreeNode *n = RangesVST->FocusedNode(); f && n) {
            f->DeleteRange(n->Index());
            rebuildRanges();
        }
    });
    // Lets the formula page ask for the code of the parameter focused in the fields tree; an empty
    // string means none is focused.
    FormulaPage->CurrentCod = [this] {
        const TFieldNode *f = FieldsTree->FocusedField();
        return f ? f->Cod : QString();
    };
    FormulaPage->Changed = [this](const QString &t) {
        // The type test keeps text from the formula page out of fields that are no formula.
        if (TLabelField *f = FocusedField(); f && f->fType == tpFormula)
            f->Formula = t;
    };
    for (int i = 0; i < 9; ++i)
        connect(PivotRB[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled is raised both for the button going off and for the one going on; only the
            // latter stores, so one choice makes one change and one redraw.
            if (on && !fLoading) {
                fParams->Pivot = TLabelPivot(i);
                RedrawPreview();
            }
        });
    for (int i = 0; i < 3; ++i)
        connect(AlignRB[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !fLoading) {
                fParams->TextAlign = TLabelTextAlign(i);
                RedrawPreview();
            }
        });
    // One handler serves the nine flags through a pointer to member. The raw pointer is taken with
    // get() because unique_ptr has no ->* operator. setChecked raises toggled as well, hence the
    // fLoading test.
    auto flag = [this](QCheckBox *c, bool TLabelParams::*m) {
        connect(c, &QCheckBox::toggled, this, [this, m](bool on) {
            if (fLoading)
                return;
            fParams.get()->*m = on;
            RedrawPreview();
        });
    };
    flag(ByPathCB, &TLabelParams::ByPath);
    flag(IsScaleCB, &TLabelParams::IsScale);
    flag(PivotLineCB, &TLabelParams::IsPivotLine);
    flag(LeftCB, &TLabelParams::LeftFrame);
    flag(RightCB, &TLabelParams::RightFrame);
    flag(TopCB, &TLabelParams::TopFrame);
    flag(BottomCB, &TLabelParams::BottomFrame);
    flag(FloorCB, &TLabelParams::IsFloor);
    flag(FillCB, &TLabelParams::IsFill);
    // BaseScale and MinLength are stored without a redraw of the preview; text that does not parse
    // keeps the last valid value.
    connect(BaseScaleEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const int v = t.toInt(&ok);
        if (ok)
            fParams->BaseScale = v;
    });
    connect(MinLengthEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double v = QLocale().toDouble(t, &ok);
        if (ok)
            fParams->MinLength = v;
    });
    auto colour = [this](QToolButton *b, int TLabelParams::*m) {
        connect(b, &QToolButton::clicked, this, [this, b, m] {
            // Works on a copy, so a cancelled dialog changes neither the parameters nor the
            // swatch.
            int c = fParams.get()->*m;
            if (PickColorDialog(c, this)) {
                fParams.get()->*m = c;
                ShowSwatch(b, c);
                RedrawPreview();
            }
        });
    };
    colour(LinesColorBtn, &TLabelParams::LinesColor);
    colour(FillColorBtn, &TLabelParams::FillColor);

    // An internal scheme has no network and no query condition here. NetCB stays empty, which
    // makes NetBase return -1, the value the metadata is asked with for internal-scheme types. The
    // type is fixed by the caller and cannot be changed by the user.
    if (IsGost()) {
        for (QWidget *w : std::initializer_list<QWidget *>{netLabel, NetCB, QueryFrame, AddToQueryBtn, baseScaleLabel, BaseScaleEdit})
            w->hide();
        TypeCB->setEnabled(false);
        SetObjType(_ObjType);
    }
    resize(900, IsGost() ? 600 : 760);
    CenterOnScreen(this);
    // Comes last, because it fills the controls created above and relies on the network and type
    // handlers being connected.
    Load();
}

void TLabelEditForm::SetObjType(int Value)
{
    {
        // Clearing and refilling the box would raise the change signal more than once. It is
        // blocked in this inner scope, and TypeChanged is then called once, even if the same type
        // is set again. That call also clears the fields, so parameters must be loaded after
        // SetObjType.
        const QSignalBlocker block(TypeCB);
        TypeCB->clear();
        TypeCB->addItem(GostLabelTypeCap(Value), Value);
        TypeCB->setCurrentIndex(0);
    }
    TypeChanged();
}

int TLabelEditForm::ObjType() const
{
    // Gives 0 when no type is chosen.
    return TypeCB->currentData().toInt();
}

TLabelEditForm::~TLabelEditForm() = default;

int TLabelEditForm::NetBase() const
{
    // Each network item carries two values: its id under the default role and its base under the
    // next one. -1 means that no network is chosen.
    return NetCB->currentIndex() < 0 ? -1 : NetCB->itemData(NetCB->currentIndex(), Qt::UserRole + 1).toInt();
}

void TLabelEditForm::FillNetworks(int IdNetwork)
{
    // The signal stays blocked while the box is filled, so the caller has to run NetworkChanged
    // itself, as Load does.
    const QSignalBlocker block(NetCB);
    NetCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit guard{ds};
    DM->AppServer(QStringLiteral("NetWorkTypes"), {0, 0});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        NetCB->addItem(ds.FieldByName(u"Caption").AsString(), ds.FieldByName(u"Id").AsInteger());
        NetCB->setItemData(NetCB->count() - 1, ds.FieldByName(u"IdBase").AsInteger(), Qt::UserRole + 1);
    }
    const int i = NetCB->findData(IdNetwork);
    // An unknown id selects the first network; Load uses this by passing -1. With no networks at
    // all nothing is selected.
    NetCB->setCurrentIndex(i >= 0 ? i : (NetCB->count() > 0 ? 0 : -1));
}

void TLabelEditForm::NetworkChanged()
{
    // Refills the type list for the chosen network. The box is silent meanwhile, so the fields are
    // cleared once, by the explicit TypeChanged at the end, which also runs when the list comes
    // out empty.
    const QSignalBlocker block(TypeCB);
    TypeCB->clear();
    const int base = NetBase();
    if (NetCB->currentIndex() >= 0 && base != -1)
        for (TObjType t : ObjTypes().TypesInNet(base)) {
            const TObjTypeParams &p = ObjTypes()[t];
            // Types with other kinds of geometry are not offered for labels.
            if (p.GeomType == gPoint || p.GeomType == gPolygon || p.GeomType == gPolyline)
                TypeCB->addItem(p.Cap, p.TypeInd);
        }
    TypeCB->setCurrentIndex(TypeCB->count() > 0 ? 0 : -1);
    TypeChanged();
}

// Fields belong to one element type, so a new type means a new fields tree and an empty field
// list. The look settings in fParams are kept.
void TLabelEditForm::TypeChanged()
{
    if (IsGost())
        FieldsTree->Fill(ObjType(), -1, {gtIsh, gtResult});
    else
        FieldsTree->Fill(ObjType(), NetBase());
    // Tested before the clearing: the change is noted only if there were fields to lose.
    if (!fParams->Fields.empty())
        FieldsChanged = true;
    fParams->ClearFields();
    RebuildFieldList();
    RedrawPreview();
}

// Builds the list anew from fParams->Fields, keeping row index and field index equal. The rows are
// recreated, so node pointers from before are no longer valid and callers restore the focus by
// index.
void TLabelEditForm::RebuildFieldList()
{
    LabelFieldsVST->BeginUpdate();
    LabelFieldsVST->Clear();
    const int type = TypeCB->currentData().toInt(), base = NetBase();
    for (const auto &f : fParams->Fields) {
        TTreeNode *n = LabelFieldsVST->AddChild(nullptr);
        LabelFieldsVST->SetValue(n, 0, LabelFieldListText(*f, type, base));
    }
    LabelFieldsVST->EndUpdate();
    // The callback holds type and base by value, so it is set again on each rebuild to match the
    // current type.
    LabelFieldsVST->OnGetCellStyle = [this, type, base](TTreeNode *n, int, TTreeCellStyle &st) {
        const TLabelField *f = fParams->GetField(n->Index());
        // A row without a matching field keeps the default colour; this guards painting between a
        // change of the fields and the rebuild.
        if (f)
            st.TextColor = FieldGroupColor(f->fType == tpFormula ? gtFormula : MetaElements.GetField(type, base, f->Cod).Group);
    };
    // Called by hand, so the settings pages follow the new list even when the grid reports no
    // change of focus.
    FieldFocused();
}

void TLabelEditForm::AddSelectedField()
{
    const TFieldNode *f = FieldsTree->FocusedField();
    if (!f)
        return;
    // AddField returns nothing that is used here, so a refused field shows by the unchanged count;
    // the list and FieldsChanged then stay as they are.
    const size_t before = fParams->Fields.size();
    fParams->AddField(f->ElemType, f->NetBase, f->Cod);
    if (fParams->Fields.size() == before)
        return;
    FieldsChanged = true;
    // The internal-scheme editor keeps the focus where it was.
    TTreeNode *focused = LabelFieldsVST->FocusedNode();
    // The index is saved, not the node, since the rebuild deletes the node. -1 means that nothing
    // had the focus.
    const int keep = focused ? focused->Index() : -1;
    RebuildFieldList();
    if (!IsGost())
        LabelFieldsVST->SetFocusedNode(LabelFieldsVST->TopNode(LabelFieldsVST->TopCount() - 1));
    else if (keep >= 0)
        LabelFieldsVST->SetFocusedNode(LabelFieldsVST->TopNode(keep));
    RedrawPreview();
}

TLabelField *TLabelEditForm::FocusedField() const
{
    const TTreeNode *n = LabelFieldsVST->FocusedNode();
    // The pointer goes into fParams, so fetch it again after adding, deleting or moving fields
    // instead of keeping it.
    return n ? fParams->GetField(n->Index()) : nullptr;
}

// Shows the focused field in the settings pages, or hides them when there is none. The connected
// handlers write into that same field, so fLoading is on while the controls are filled.
void TLabelEditForm::FieldFocused()
{
    TLabelField *f = FocusedField();
    FieldPages->setVisible(f);
    ToPreviousBtn->setVisible(f);
    if (!f)
        return;
    fLoading = true;
    ToPreviousBtn->setChecked(f->IsToPrevious);
    PrefEdit->setText(f->Pref);
    PostEdit->setText(f->Post);
    KoefEdit->setText(QLocale().toString(f->Koef, 'g', 15));
    FormatEdit->setText(f->Format);
    FontCB->setCurrentFont(QFont(f->Font.Name));
    SizeEdit->setText(QString::number(f->Font.Size));
    ShowSwatch(FontColorBtn, f->Font.Color);
    // Ranges make sense for numbers: integer and float fields have them, and formulas have them
    // outside internal schemes. A text field gets neither the ranges nor the formula tab.
    const bool numeric = f->fType == tpInt || f->fType == tpFloat || (f->fType == tpFormula && !IsGost());
    FieldPages->setTabVisible(1, numeric);
    FieldPages->setTabVisible(2, f->fType == tpFormula);
    if (f->fType == tpFormula)
        FormulaPage->SetFormula(f->Formula);
    // Moving from a formula with its tab open to a text field hides that tab, so the settings tab,
    // which is never hidden, takes its place.
    if (!FieldPages->isTabVisible(FieldPages->currentIndex()))
        FieldPages->setCurrentIndex(0);
    RangesVST->Clear();
    for (size_t i = 0; i < f->Ranges.size(); ++i)
        RangesVST->AddChild(nullptr, int(i));
    fLoading = false;
    // Runs after the range rows are refilled, so the range font box shows a range of this field or
    // disappears.
    RangeFocused();
}

TLabelRange *TLabelEditForm::FocusedRange() const
{
    TLabelField *f = FocusedField();
    const TTreeNode *n = RangesVST->FocusedNode();
    // The address points into the field's list of ranges and may become invalid once a range is
    // added or deleted.
    return f && n && n->Index() < int(f->Ranges.size()) ? &f->Ranges[size_t(n->Index())] : nullptr;
}

void TLabelEditForm::RangeFocused()
{
    const TLabelRange *r = FocusedRange();
    RangeFontBox->setVisible(r);
    if (!r)
        return;
    // The former value is restored at the end instead of plain false, so a call made while a
    // caller is still loading does not end that caller's loading early.
    const bool loading = fLoading;
    fLoading = true;
    RangeFontCB->setCurrentFont(QFont(r->Font.Name));
    RangeSizeEdit->setText(QString::number(r->Font.Size));
    ShowSwatch(RangeColorBtn, r->Font.Color);
    fLoading = loading;
}

// Copies the look settings from fParams to the controls. With fLoading on, the handlers store
// nothing back and the preview is not drawn for each control; Load draws it once afterwards.
void TLabelEditForm::ShowAppearance()
{
    fLoading = true;
    const TLabelParams &p = *fParams;
    // A value outside the buttons is shown as the nearest one: 12 checks button 8. The stored
    // parameter itself stays 12, since the handler ignores changes during loading.
    PivotRB[std::clamp(int(p.Pivot), 0, 8)]->setChecked(true);
    AlignRB[std::clamp(int(p.TextAlign), 0, 2)]->setChecked(true);
    ByPathCB->setChecked(p.ByPath);
    IsScaleCB->setChecked(p.IsScale);
    PivotLineCB->setChecked(p.IsPivotLine);
    LeftCB->setChecked(p.LeftFrame);
    RightCB->setChecked(p.RightFrame);
    TopCB->setChecked(p.TopFrame);
    BottomCB->setChecked(p.BottomFrame);
    FloorCB->setChecked(p.IsFloor);
    FillCB->setChecked(p.IsFill);
    BaseScaleEdit->setText(QString::number(p.BaseScale));
    MinLengthEdit->setText(QLocale().toString(p.MinLength, 'g', 15));
    ShowSwatch(LinesColorBtn, p.LinesColor);
    ShowSwatch(FillColorBtn, p.FillColor);
    fLoading = false;
}

void TLabelEditForm::RedrawPreview()
{
    // Filling the controls may call this many times, so it does nothing until the loading is over.
    if (fLoading)
        return;
    PreviewImage->setPixmap(QPixmap::fromImage(fParams->MakePreview()));
}

// Sets the starting state: the default network and type first, then the stored row when Id is
// above 0. A new set keeps those defaults and the parameters of a fresh TLabelParams.
void TLabelEditForm::Load()
{
    if (!IsGost()) {
        FillNetworks(-1);
        NetworkChanged();
    }
    if (Id > 0) {
        const TWaitScope wait;
        try {
            TClientDataSet &ds = DM->cdsSpisok;
            ds.Close();
            TCloseOnExit guard{ds};
            // The server gets a local copy by reference, so the dialog's own Id cannot change
            // while reading.
            int id = Id;
            DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), IsGost() ? 32 : 2});
            ds.Open();
            if (!ds.Eof()) {
                NameEdit->setText(ds.FieldByName(u"Caption").AsString());
                GlobalCB->setChecked(ds.FieldByName(u"IsGlobal").AsBoolean());
                if (IsGost()) {
                    // Clears the fields on its way, so it has to stay ahead of FromJSON.
                    SetObjType(ds.FieldByName(u"ObjType").AsInteger());
                } else {
                    const int net = NetCB->findData(ds.FieldByName(u"IdNetwork").AsInteger());
                    // A changed network refills the type list through NetworkChanged, so the type
                    // is looked up only after this line. A network that is no longer known falls
                    // back to the first one.
                    NetCB->setCurrentIndex(net >= 0 ? net : 0);
                    // A type missing from the list is skipped, and the first type of the network
                    // stays chosen.
                    if (const int t = TypeCB->findData(ds.FieldByName(u"ObjType").AsInteger()); t >= 0)
                        TypeCB->setCurrentIndex(t);
                    QueryFrame->SetQuery(ds.FieldByName(u"Query").AsString());
                }
                // Comes after the network and type, because each change of those clears the fields
                // this line brings in.
                fParams->FromJSON(ds.FieldByName(u"Params").AsString());
                fStoredPic = ds.FieldByName(u"Pic").AsBytes();
            }
        } catch (const std::exception &e) {
            qWarning("label set %d not read: %s", Id, e.what());
            // After a failed read the dialog still opens, with whatever was set before the error.
            ShowMessage(QStringLiteral("Не удалось прочитать метку."));
        }
        // Loading goes through the same handlers as the user's edits, so the mark is reset here
        // and later shows only changes made in the dialog.
        FieldsChanged = false;
    }
    RebuildFieldList();
    ShowAppearance();
    QImage stored;
    // The stored picture is shown as it was saved. When it is missing or cannot be decoded, the
    // preview is drawn from the parameters.
    if (!fStoredPic.isEmpty() && stored.loadFromData(fStoredPic))
        PreviewImage->setPixmap(QPixmap::fromImage(stored));
    else
        RedrawPreview();
}

bool TLabelEditForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // A double click replaces a stored picture with one drawn from the current parameters. The
    // event is still passed on, so the label behaves as usual.
    if (Watched == PreviewImage && Event->type() == QEvent::MouseButtonDblClick)
        RedrawPreview();
    return QDialog::eventFilter(Watched, Event);
}

// Writes the set to the server and returns true only when the update was applied. Each failure
// shows a message and leaves the dialog's contents for another try.
bool TLabelEditForm::Save()
{
    // Checked before the server is called, so a nameless set does not create a row.
    if (NameEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        NameEdit->setFocus();
        return false;
    }
    TClientDataSet &ds = DM->cdsSpisok;
    try {
        ds.Close();
        TCloseOnExit guard{ds};
        // A new set is asked for with id 0; the server hands its id back in the row.
        int id = Id < 1 ? 0 : Id;
        // Internal schemes use 31 for a new set and 32 for an existing one, the others 1 and 2. So
        // a new internal set asks with 31, and set 17 of a network with 2.
        const int mode = IsGost() ? (Id < 1 ? 31 : 32) : (Id < 1 ? 1 : 2);
        DM->AppServer(QStringLiteral("Labels"), {VarRef(id), QString(), mode});
        ds.Open();
        // Caught below in this function, so a missing row ends in the same message as a server
        // error.
        if (ds.Eof())
            throw std::runtime_error("label set row missing");
        ds.Edit();
        // A new row exists from here on: saving again edits it.
        Id = ds.FieldByName(u"Id").AsInteger();
        ds.FieldByName(u"Caption").SetAsString(NameEdit->text());
        ds.FieldByName(u"IsGlobal").SetAsBoolean(GlobalCB->isChecked());
        ds.FieldByName(u"ObjType").SetAsInteger(ObjType());
        // The network and the query have no visible controls for internal schemes, so these
        // columns are left as the server gave them.
        if (!IsGost()) {
            ds.FieldByName(u"IdNetwork").SetAsInteger(NetCB->currentData().toInt());
            ds.FieldByName(u"Query").SetAsString(QueryFrame->Query());
        }
        QString params;
        fParams->ToJSON(params);
        ds.FieldByName(u"Params").SetAsString(params);
        QByteArray pic;
        // The buffer writes straight into pic, so pic holds the whole picture once save returns.
        // It is drawn from the current parameters, not taken from the label, which may still show
        // the stored one.
        QBuffer buf(&pic);
        buf.open(QIODevice::WriteOnly);
        fParams->MakePreview().save(&buf, "BMP");
        ds.FieldByName(u"Pic").SetAsBytes(pic);
        ds.Post();
        // Post alone does not finish the save; the row counts as saved only when this step
        // succeeds. On false the dialog stays open.
        if (!ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении!")))
            return false;
    } catch (const std::exception &e) {
        qWarning("label set not saved: %s", e.what());
        ShowMessage(QStringLiteral("Проблемы при сохранении!"));
        return false;
    }
    return true;
}
