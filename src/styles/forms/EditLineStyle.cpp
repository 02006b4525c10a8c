/*
 * Edits a line style made of layers, each holding a list of elements, in the working copy
 * LineStyle. The current rows of LayersListBox and ElementsLB tie the widgets to the data:
 * CurrentLayer and CurrentElement turn them into objects, the edit handlers write through these
 * and then repaint the previews. A change of layer refills the element list, and a change of
 * element switches the parameter page. Row numbers must therefore match the positions in Layers
 * and Elements. Caption and description stay in their widgets until OkBtnClick stores everything.
 */
#include "styles/forms/EditLineStyle.h"
#include "styles/StyleLibrary.h"
#include "styles/forms/ColorSwatch.h"
#include "schemcore/VLColors.h"
#include "shell/server/ClientDataModul.h"
#include "platform/ColorPick.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A layer row: its number, then the layer drawn alone (without its own offsets).
class TLayerRowDelegate : public QStyledItemDelegate
{
public:
    explicit TLayerRowDelegate(TEditLineStyleForm *Form) : QStyledItemDelegate(Form), fForm(Form) {}
    // The row number doubles as the layer index given to DrawLine, and the layer is read from the
    // form at paint time, so repainting the viewport is enough to show an edit. save and restore
    // keep the font and pen from leaking into the next row.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->save();
        p->fillRect(r, selected ? ColorToQColor(14155679) : QColor(Qt::white));
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(8);
        p->setFont(f);
        p->setPen(Qt::black);
        p->drawText(QRect(r.left() + 2, r.top(), r.width() - 2, r.height()), Qt::AlignLeft | Qt::AlignTop,
                    index.data().toString());
        // For a row 200 wide and 25 high at (0, 0) the sample runs from (20, 12) to (195, 12):
        // QRect::right() is 199, hence the + 1 before the margin of 5.
        const int mid = r.top() + r.height() / 2;
        fForm->LineStyle.DrawLine(p, 1, {r.left() + 20, mid}, {r.right() + 1 - 5, mid}, 0, false, index.row());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 25}; }

private:
    TEditLineStyleForm *fForm;
};

QLineEdit *Edit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QCheckBox *ColorCB(QWidget *parent, const char *name)
{
    auto *c = new QCheckBox(QStringLiteral("Цвет"), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

TColorSwatch *Swatch(QWidget *parent, const char *name)
{
    auto *s = new TColorSwatch(parent);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

// Text and hint are decoded as UTF-8 because the hints are Cyrillic; the object name must stay
// within Latin-1.
QToolButton *ToolButton(QWidget *parent, const char *name, const char *text, const char *hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// A page of labelled fields, with a colour row when given.
QWidget *Page(const char *name, std::initializer_list<std::pair<const char *, QWidget *>> rows, QCheckBox *cb = nullptr,
              TColorSwatch *shape = nullptr)
{
    // The page has no parent until ParamsPC adopts it in BuildLayout. Its fields were created as
    // children of ParamsPC, and the form layout moves them onto the page.
    auto *page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto *form = new QFormLayout(page);
    for (const auto &[label, w] : rows)
        form->addRow(QString::fromUtf8(label), w);
    // The swatch is used only together with the box, so a caller that gives one must give both.
    if (cb) {
        auto *row = new QHBoxLayout;
        row->addWidget(cb);
        row->addWidget(shape);
        row->addStretch();
        form->addRow(row);
    }
    return page;
}

// Null for a null element as well as for one of another kind, so an edit whose page does not fit
// the current element changes nothing.
template <class T>
T *As(TStyleElement *e)
{
    return dynamic_cast<T *>(e);
}

} // namespace

TEditLineStyleForm::TEditLineStyleForm(QWidget *parent) : TStyleDialog(parent)
{
    setObjectName(QStringLiteral("EditLineStyleForm"));
    setWindowTitle(QStringLiteral("Стиль линии"));
    // ConnectEdits uses the widgets that BuildLayout creates, so the order is fixed.
    BuildLayout();
    ConnectEdits();
    PickColor = [this](int &Color) { return PickColorDialog(Color, this); };
}

void TEditLineStyleForm::BuildLayout()
{
    CaptionEdit = Edit(this, "CaptionEdit");
    DescriptMemo = new QPlainTextEdit(this);
    DescriptMemo->setObjectName(QStringLiteral("DescriptMemo"));
    DescriptMemo->setFixedHeight(48);

    auto *layersGB = new QGroupBox(QStringLiteral("Слои"), this);
    LayersListBox = new QListWidget(layersGB);
    LayersListBox->setObjectName(QStringLiteral("LayersListBox"));
    // The list does not take over its delegate; the form, passed as its parent, frees it.
    LayersListBox->setItemDelegate(new TLayerRowDelegate(this));
    AddLayerBtn = new QPushButton(QStringLiteral("Добавить"), layersGB);
    AddLayerBtn->setObjectName(QStringLiteral("AddLayerBtn"));
    DelLayer = new QPushButton(QStringLiteral("Удалить"), layersGB);
    DelLayer->setObjectName(QStringLiteral("DelLayer"));
    LayerParamsPanel = new QWidget(layersGB);
    LayerParamsPanel->setObjectName(QStringLiteral("LayerParamsPanel"));
    Layer_X_Edit = Edit(LayerParamsPanel, "Layer_X_Edit");
    Layer_Y_Edit = Edit(LayerParamsPanel, "Layer_Y_Edit");
    IsOneLineCB = new QCheckBox(QStringLiteral("Сплошная"), LayerParamsPanel);
    IsOneLineCB->setObjectName(QStringLiteral("IsOneLineCB"));
    IsOneLineCB->setToolTip(QStringLiteral("Отрисовка слоя всегда происходит в виде сплошной линии"));
    Layer_Width_Edit = Edit(LayerParamsPanel, "Layer_Width_Edit");
    Layer_Color_CB = ColorCB(LayerParamsPanel, "Layer_Color_CB");
    Layer_Color_Shape = Swatch(LayerParamsPanel, "Layer_Color_Shape");
    auto *layerForm = new QFormLayout(LayerParamsPanel);
    layerForm->setContentsMargins(0, 0, 0, 0);
    layerForm->addRow(QStringLiteral("Смещение по X"), Layer_X_Edit);
    layerForm->addRow(QStringLiteral("Смещение по Y"), Layer_Y_Edit);
    layerForm->addRow(IsOneLineCB);
    layerForm->addRow(QStringLiteral("Толщина"), Layer_Width_Edit);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(Layer_Color_CB);
    colorRow->addWidget(Layer_Color_Shape);
    colorRow->addStretch();
    layerForm->addRow(colorRow);
    auto *layerBtns = new QHBoxLayout;
    layerBtns->addWidget(AddLayerBtn);
    layerBtns->addWidget(DelLayer);
    auto *layersLay = new QVBoxLayout(layersGB);
    layersLay->addWidget(LayersListBox, 1);
    layersLay->addLayout(layerBtns);
    layersLay->addWidget(LayerParamsPanel);

    auto *elemsGB = new QGroupBox(QStringLiteral("Элементы слоя"), this);
    ElementsLB = new QListWidget(elemsGB);
    ElementsLB->setObjectName(QStringLiteral("ElementsLB"));
    AddDashBtn = ToolButton(elemsGB, "AddDashBtn", "-", "Добавить штрих");
    AddDotBtn = ToolButton(elemsGB, "AddDotBtn", ".", "Добавить точку");
    AddSpaceBtn = ToolButton(elemsGB, "AddSpaceBtn", "_", "Добавить пробел");
    AddLineBtn = ToolButton(elemsGB, "AddLineBtn", "/", "Добавить линию");
    AddTextBtn = ToolButton(elemsGB, "AddTextBtn", "A", "Добавить текст");
    DelElementBtn = ToolButton(elemsGB, "DelElementBtn", "x", "Удалить элемент");
    auto *elemBtns = new QHBoxLayout;
    for (QToolButton *b : {AddDashBtn, AddDotBtn, AddSpaceBtn, AddLineBtn, AddTextBtn, DelElementBtn})
        elemBtns->addWidget(b);
    elemBtns->addStretch();

    ParamsPC = new QStackedWidget(elemsGB);
    ParamsPC->setObjectName(QStringLiteral("ParamsPC"));
    // The fields of all element kinds exist from the start, so ConnectEdits binds each of them
    // once and ShowElementParams only refills the page in use.
    Dash_Length_Edit = Edit(ParamsPC, "Dash_Length_Edit");
    Dash_Width_Edit = Edit(ParamsPC, "Dash_Width_Edit");
    Dash_X_Edit = Edit(ParamsPC, "Dash_X_Edit");
    Dash_Y_Edit = Edit(ParamsPC, "Dash_Y_Edit");
    Dash_Color_CB = ColorCB(ParamsPC, "Dash_Color_CB");
    Dash_Color_Shape = Swatch(ParamsPC, "Dash_Color_Shape");
    Dot_X_Edit = Edit(ParamsPC, "Dot_X_Edit");
    Dot_Y_Edit = Edit(ParamsPC, "Dot_Y_Edit");
    Dot_Color_CB = ColorCB(ParamsPC, "Dot_Color_CB");
    Dot_Color_Shape = Swatch(ParamsPC, "Dot_Color_Shape");
    Space_Length_Edit = Edit(ParamsPC, "Space_Length_Edit");
    Line_Length_Edit = Edit(ParamsPC, "Line_Length_Edit");
    Line_Width_Edit = Edit(ParamsPC, "Line_Width_Edit");
    Line_X_Edit = Edit(ParamsPC, "Line_X_Edit");
    Line_Y_Edit = Edit(ParamsPC, "Line_Y_Edit");
    Line_Angle_Edit = Edit(ParamsPC, "Line_Angle_Edit");
    Line_Color_CB = ColorCB(ParamsPC, "Line_Color_CB");
    Line_Color_Shape = Swatch(ParamsPC, "Line_Color_Shape");
    Txt_Text_Edit = Edit(ParamsPC, "Txt_Text_Edit");
    Txt_Size_Edit = Edit(ParamsPC, "Txt_Size_Edit");
    Txt_X_Edit = Edit(ParamsPC, "Txt_X_Edit");
    Txt_Y_Edit = Edit(ParamsPC, "Txt_Y_Edit");
    Txt_Color_CB = ColorCB(ParamsPC, "Txt_Color_CB");
    Txt_Color_Shape = Swatch(ParamsPC, "Txt_Color_Shape");
    DashTS = Page("DashTS",
                  {{"Длина", Dash_Length_Edit}, {"Ширина", Dash_Width_Edit}, {"Смещение по X", Dash_X_Edit}, {"Смещение по Y", Dash_Y_Edit}},
                  Dash_Color_CB, Dash_Color_Shape);
    DotTS = Page("DotTS", {{"Смещение по X", Dot_X_Edit}, {"Смещение по Y", Dot_Y_Edit}}, Dot_Color_CB, Dot_Color_Shape);
    SpaceTS = Page("SpaceTS", {{"Длина", Space_Length_Edit}});
    LineTS = Page("LineTS",
                  {{"Длина", Line_Length_Edit}, {"Толщина", Line_Width_Edit}, {"Смещение по X", Line_X_Edit},
                   {"Смещение по Y", Line_Y_Edit}, {"Угол", Line_Angle_Edit}},
                  Line_Color_CB, Line_Color_Shape);
    TextTS = Page("TextTS",
                  {{"Текст", Txt_Text_Edit}, {"Размер", Txt_Size_Edit}, {"Смещение по X", Txt_X_Edit}, {"Смещение по Y", Txt_Y_Edit}},
                  Txt_Color_CB, Txt_Color_Shape);
    NoneTS = new QWidget;
    NoneTS->setObjectName(QStringLiteral("NoneTS"));
    auto *noneLay = new QVBoxLayout(NoneTS);
    noneLay->addWidget(new QLabel(QStringLiteral("Параметры элементов слоя"), NoneTS), 0, Qt::AlignCenter);
    // pages in the order of the element kinds, then the empty page
    for (QWidget *page : {DashTS, DotTS, SpaceTS, LineTS, TextTS, NoneTS})
        ParamsPC->addWidget(page);
    auto *elemsLay = new QVBoxLayout(elemsGB);
    elemsLay->addWidget(ElementsLB, 1);
    elemsLay->addLayout(elemBtns);
    elemsLay->addWidget(ParamsPC);

    PreviewPB = new QWidget(this);
    PreviewPB->setObjectName(QStringLiteral("PreviewPB"));
    PreviewPB->setFixedSize(446, 66);
    PreviewPB->installEventFilter(this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    left->addWidget(CaptionEdit);
    left->addWidget(new QLabel(QStringLiteral("Описание"), this));
    left->addWidget(DescriptMemo);
    left->addWidget(layersGB, 1);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(elemsGB, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CancelBtn);
    bottom->addWidget(OkBtn);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 4, 1, 4);
    lay->addLayout(top, 1);
    lay->addWidget(PreviewPB);
    lay->addLayout(bottom);
    // At least 448 x 432, and more when the fonts or captions need the room.
    setFixedSize(std::max(448, sizeHint().width()), std::max(432, sizeHint().height()));
}

void TEditLineStyleForm::ConnectEdits()
{
    // Integer edits: keys other than digits, "-" and backspace are refused; text that does not
    // convert leaves the field as it was.
    auto intEdit = [this](QLineEdit *e, std::function<void(int)> set) {
        // The property marks the edit for the key check in eventFilter, which also receives the
        // events of the preview.
        e->installEventFilter(this);
        e->setProperty("IntegerEdit", true);
        // textEdited reports changes by the user and not setText, so filling the fields in
        // ShowLayerParams or ShowElementParams does not write back into the style. set is captured
        // by copy because the parameter is gone once intEdit returns.
        connect(e, &QLineEdit::textEdited, this, [this, set](const QString &t) {
            bool ok = false;
            // The conversion is checked although keys are filtered: a lone "-" or an emptied edit
            // is a normal state while typing, and a paste from the context menu sends no key
            // events.
            const int v = t.trimmed().toInt(&ok);
            if (ok)
                set(v);
            RepaintPreviews();
        });
    };
    // Clamps before narrowing to 16 bits: -3 becomes 0 and 70000 becomes 65535, where a bare cast
    // would wrap them to 65533 and 4464.
    auto width16 = [](int v) { return std::uint16_t(std::clamp(v, 0, 65535)); };
    // The target is looked up at each edit, so one connection serves whichever layer or element is
    // current, and with none current the edit changes nothing.
    intEdit(Layer_X_Edit, [this](int v) { if (auto *l = CurrentLayer()) l->X = v; });
    intEdit(Layer_Y_Edit, [this](int v) { if (auto *l = CurrentLayer()) l->Y = v; });
    intEdit(Layer_Width_Edit, [this](int v) { if (auto *l = CurrentLayer()) l->width = v; });
    intEdit(Dash_Length_Edit, [this](int v) { if (auto *e = As<TDashStyleElement>(CurrentElement())) e->length = v; });
    intEdit(Dash_Width_Edit, [this, width16](int v) { if (auto *e = As<TDashStyleElement>(CurrentElement())) e->fWidth = width16(v); });
    intEdit(Dash_X_Edit, [this](int v) { if (auto *e = As<TDashStyleElement>(CurrentElement())) e->X = v; });
    intEdit(Dash_Y_Edit, [this](int v) { if (auto *e = As<TDashStyleElement>(CurrentElement())) e->Y = v; });
    intEdit(Dot_X_Edit, [this](int v) { if (auto *e = As<TDotStyleElement>(CurrentElement())) e->X = v; });
    intEdit(Dot_Y_Edit, [this](int v) { if (auto *e = As<TDotStyleElement>(CurrentElement())) e->Y = v; });
    intEdit(Space_Length_Edit, [this](int v) { if (auto *e = As<TSpaceStyleElement>(CurrentElement())) e->length = v; });
    intEdit(Line_Length_Edit, [this](int v) { if (auto *e = As<TLineStyleElement>(CurrentElement())) e->SetLength(v); });
    intEdit(Line_Width_Edit, [this, width16](int v) { if (auto *e = As<TLineStyleElement>(CurrentElement())) e->fWidth = width16(v); });
    intEdit(Line_X_Edit, [this](int v) { if (auto *e = As<TLineStyleElement>(CurrentElement())) e->X = v; });
    intEdit(Line_Y_Edit, [this](int v) { if (auto *e = As<TLineStyleElement>(CurrentElement())) e->Y = v; });
    intEdit(Txt_Size_Edit, [this](int v) { if (auto *e = As<TTextStyleElement>(CurrentElement())) e->fSize = v; });
    intEdit(Txt_X_Edit, [this](int v) { if (auto *e = As<TTextStyleElement>(CurrentElement())) e->X = v; });
    intEdit(Txt_Y_Edit, [this](int v) { if (auto *e = As<TTextStyleElement>(CurrentElement())) e->Y = v; });
    // The angle may be fractional, so it does not go through intEdit, whose key check would refuse
    // a decimal separator. The default locale is used here and for the formatting in
    // ShowElementParams; the two have to change together.
    connect(Line_Angle_Edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        bool ok = false;
        const double a = QLocale().toDouble(t.trimmed(), &ok);
        if (auto *e = As<TLineStyleElement>(CurrentElement()); e && ok)
            e->SetAngle(a);
        RepaintPreviews();
    });
    connect(Txt_Text_Edit, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (auto *e = As<TTextStyleElement>(CurrentElement()))
            e->fText = t;
        RepaintPreviews();
    });
    connect(IsOneLineCB, &QCheckBox::clicked, this, [this](bool on) {
        if (auto *l = CurrentLayer())
            l->isLine = on;
        RepaintPreviews();
    });
    // LayerColor() is called at click time. A pointer taken while connecting would not follow the
    // selection and could outlive its layer.
    connect(Layer_Color_CB, &QCheckBox::clicked, this, [this] { ColorCBClick(Layer_Color_CB, Layer_Color_Shape, LayerColor()); });
    connect(Layer_Color_Shape, &TColorSwatch::MouseDown, this,
            [this] { ColorShapeMouseDown(Layer_Color_CB, Layer_Color_Shape, LayerColor()); });
    for (auto [cb, shape] : {std::pair{Dash_Color_CB, Dash_Color_Shape}, std::pair{Dot_Color_CB, Dot_Color_Shape},
                             std::pair{Line_Color_CB, Line_Color_Shape}, std::pair{Txt_Color_CB, Txt_Color_Shape}}) {
        // The captures are spelled cb = cb because, before C++20, a lambda cannot capture a
        // structured binding by its plain name.
        connect(cb, &QCheckBox::clicked, this, [this, cb = cb, shape = shape] { ColorCBClick(cb, shape, ElementColor()); });
        connect(shape, &TColorSwatch::MouseDown, this, [this, cb = cb, shape = shape] { ColorShapeMouseDown(cb, shape, ElementColor()); });
    }

    // Code that rebuilds the list blocks this signal and calls the two functions itself, so both
    // paths end in the same refresh.
    connect(LayersListBox, &QListWidget::currentRowChanged, this, [this] {
        FillElementsList();
        ShowLayerParams();
    });
    connect(ElementsLB, &QListWidget::currentRowChanged, this, [this] { ShowElementParams(); });
    connect(AddLayerBtn, &QPushButton::clicked, this, [this] { AddLayerBtnClick(); });
    connect(DelLayer, &QPushButton::clicked, this, [this] { DelLayerClick(); });
    connect(AddDashBtn, &QToolButton::clicked, this, [this] { AddElement(lsDash); });
    connect(AddDotBtn, &QToolButton::clicked, this, [this] { AddElement(lsDot); });
    connect(AddSpaceBtn, &QToolButton::clicked, this, [this] { AddElement(lsSpace); });
    connect(AddLineBtn, &QToolButton::clicked, this, [this] { AddElement(lsLine); });
    connect(AddTextBtn, &QToolButton::clicked, this, [this] { AddElement(lsText); });
    connect(DelElementBtn, &QToolButton::clicked, this, [this] { DelElementBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}


// Handles two kinds of watched widget: the preview, which has to be painted while its paint event
// is delivered, and the marked integer edits, where returning true swallows an unwanted key.
bool TEditLineStyleForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PreviewPB) {
        if (event->type() == QEvent::Paint) {
            PreviewPBPaint();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick)
            PreviewPB->update();
    } else if (event->type() == QEvent::KeyPress && watched->property("IntegerEdit").toBool()) {
        // digits, "-" and backspace only
        const QString t = static_cast<QKeyEvent *>(event)->text();
        // Keys without text, such as the arrows, pass through. isDigit also accepts the digits of
        // other scripts, hence the limit to codes below 128.
        if (!t.isEmpty()) {
            const QChar c = t.at(0);
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QChar(8))
                return true;
        }
    }
    return TStyleDialog::eventFilter(watched, event);
}

void TEditLineStyleForm::FormShow()
{
    // The page without fields stays up until FillLayersList finds an element to show.
    ParamsPC->setCurrentWidget(NoneTS);
    LineStyle.Clear();
    // An Id below 1 means a new style. The answer is taken before any save, because OkBtnClick
    // needs it afterwards to choose between adding and updating.
    fWasNew = Id < 1;
    if (!fWasNew) {
        const bool read = StyleGuarded([this] {
            TWaitScope wait;
            TClientDataSet &ds = OpenLineStylesRows(Id, TLineStyle::OneMode);
            // Closes the dataset on leaving the block, also when the throw below or a failed field
            // read ends it early.
            TCloseOnExit closer{ds};
            ds.First();
            if (ds.Eof())
                throw EDatabaseError(QStringLiteral("Стиль линии %1 не найден").arg(Id));
            // The layers arrive as one JSON text and become objects in LineStyle; caption and
            // description go straight to their widgets, from which OkBtnClick reads them back.
            LineStyle.LoadFromJSON(ds.FieldByName(QStringLiteral("Layers")).AsString());
            CaptionEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
            DescriptMemo->setPlainText(ds.FieldByName(QStringLiteral("DopInfo")).AsString());
        });
        // nothing to edit: the editor closes without storing anything
        if (!read) {
            // Posted to the event loop, so the dialog is rejected after FormShow has returned and
            // not in the middle of it.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
    }
    FillLayersList();
}

// Null when no row is current (row -1) or the row lies beyond Layers. The layer stays owned by
// LineStyle, so the pointer must not be kept across a deletion.
TLineStyleLayer *TEditLineStyleForm::CurrentLayer() const
{
    const int row = LayersListBox->currentRow();
    return row >= 0 && row < int(LineStyle.Layers.size()) ? LineStyle.Layers[size_t(row)].get() : nullptr;
}

// Depends on both lists: the element row is looked up within the current layer, so without a layer
// the result is null whatever ElementsLB shows.
TStyleElement *TEditLineStyleForm::CurrentElement() const
{
    TLineStyleLayer *l = CurrentLayer();
    const int row = ElementsLB->currentRow();
    return l && row >= 0 && row < int(l->Elements.size()) ? l->Elements[size_t(row)].get() : nullptr;
}

// Rebuilds the rows from LineStyle.Layers and makes layer 0 current, whichever was current before.
// Rows are captioned by position, so three layers give 0, 1 and 2.
void TEditLineStyleForm::FillLayersList()
{
    {
        // Without the blocker, clear and setCurrentRow would run the row handler on a half-built
        // list. The block ends before the dependent views are refreshed once below.
        const QSignalBlocker block(LayersListBox);
        LayersListBox->clear();
        for (size_t i = 0; i < LineStyle.Layers.size(); ++i)
            LayersListBox->addItem(QString::number(i));
        if (LayersListBox->count() > 0)
            LayersListBox->setCurrentRow(0);
    }
    FillElementsList();
    ShowLayerParams();
}

// Shows the elements of the current layer and makes the first one current. Without a layer the
// list stays empty, and ShowElementParams then puts up the page without fields.
void TEditLineStyleForm::FillElementsList()
{
    {
        const QSignalBlocker block(ElementsLB);
        ElementsLB->clear();
        if (TLineStyleLayer *l = CurrentLayer()) {
            for (const auto &e : l->Elements)
                ElementsLB->addItem(e->GetName());
            if (ElementsLB->count() > 0)
                ElementsLB->setCurrentRow(0);
        }
    }
    ShowElementParams();
}

// A negative colour means that none is set: -1 clears the box and shows the swatch as 0. A stored
// 0 gives the same swatch with the box ticked, so only the box tells the two apart.
void TEditLineStyleForm::ShowColor(QCheckBox *CB, TColorSwatch *Shape, int Color)
{
    CB->setChecked(Color >= 0);
    Shape->SetColor(Color >= 0 ? Color : 0);
}

void TEditLineStyleForm::ShowLayerParams()
{
    TLineStyleLayer *l = CurrentLayer();
    // With no layer the whole panel is hidden, so its fields cannot be edited without a target.
    LayerParamsPanel->setVisible(l != nullptr);
    if (!l)
        return;
    Layer_Width_Edit->setText(QString::number(l->width));
    Layer_X_Edit->setText(QString::number(l->X));
    Layer_Y_Edit->setText(QString::number(l->Y));
    IsOneLineCB->setChecked(l->isLine);
    ShowColor(Layer_Color_CB, Layer_Color_Shape, l->Color);
}

void TEditLineStyleForm::ShowElementParams()
{
    TStyleElement *e = CurrentElement();
    if (!e) {
        ParamsPC->setCurrentWidget(NoneTS);
        return;
    }
    // The element kind is used directly as the page index. The pages in BuildLayout must stay in
    // the order of the kinds, and a page for a new kind belongs before NoneTS.
    ParamsPC->setCurrentIndex(int(e->aType));
    auto number = [](QLineEdit *edit, int v) { edit->setText(QString::number(v)); };
    if (auto *d = As<TDashStyleElement>(e)) {
        number(Dash_Length_Edit, d->length);
        // A stored width of 0 is shown as 1; the element itself keeps 0 until the field is edited.
        number(Dash_Width_Edit, std::max(1, int(d->fWidth)));
        number(Dash_X_Edit, d->X);
        number(Dash_Y_Edit, d->Y);
        ShowColor(Dash_Color_CB, Dash_Color_Shape, d->Color);
    } else if (auto *o = As<TDotStyleElement>(e)) {
        number(Dot_X_Edit, o->X);
        number(Dot_Y_Edit, o->Y);
        ShowColor(Dot_Color_CB, Dot_Color_Shape, o->Color);
    } else if (auto *s = As<TSpaceStyleElement>(e)) {
        number(Space_Length_Edit, s->length);
    } else if (auto *l = As<TLineStyleElement>(e)) {
        number(Line_Length_Edit, l->Length());
        number(Line_Width_Edit, std::max(1, int(l->fWidth)));
        number(Line_X_Edit, l->X);
        number(Line_Y_Edit, l->Y);
        Line_Angle_Edit->setText(QLocale().toString(l->Angle()));
        ShowColor(Line_Color_CB, Line_Color_Shape, l->Color);
    } else if (auto *t = As<TTextStyleElement>(e)) {
        Txt_Text_Edit->setText(t->fText);
        number(Txt_Size_Edit, t->fSize);
        number(Txt_X_Edit, t->X);
        number(Txt_Y_Edit, t->Y);
        ShowColor(Txt_Color_CB, Txt_Color_Shape, t->Color);
    }
}

// Gives the address of the layer's own field, so ColorCBClick and ColorShapeMouseDown can serve
// layers and elements alike. Null without a layer.
int *TEditLineStyleForm::LayerColor() const
{
    TLineStyleLayer *l = CurrentLayer();
    return l ? &l->Color : nullptr;
}

int *TEditLineStyleForm::ElementColor() const
{
    TStyleElement *e = CurrentElement();
    if (auto *d = As<TDashStyleElement>(e))
        return &d->Color;
    if (auto *o = As<TDotStyleElement>(e))
        return &o->Color;
    if (auto *l = As<TLineStyleElement>(e))
        return &l->Color;
    if (auto *t = As<TTextStyleElement>(e))
        return &t->Color;
    // Reached for a space, which offers no colour here, and without an element, since the casts
    // above then all give null.
    return nullptr;
}

// Ticking the box takes over the colour the swatch already shows. Unticking stores -1 but leaves
// the swatch alone, so ticking again brings the same colour back.
void TEditLineStyleForm::ColorCBClick(QCheckBox *CB, TColorSwatch *Shape, int *Color)
{
    if (!Color)
        return;
    *Color = CB->isChecked() ? Shape->Color() : -1;
    RepaintPreviews();
}

void TEditLineStyleForm::ColorShapeMouseDown(QCheckBox *CB, TColorSwatch *Shape, int *Color)
{
    if (!Color || !PickColor)
        return;
    // The dialog starts from the stored colour, or from the swatch when none is set. It works on a
    // copy, so cancelling changes nothing.
    int c = *Color >= 0 ? *Color : Shape->Color();
    if (!PickColor(c))
        return;
    // With the box unticked a pick changes only the swatch: the stored value stays -1 until
    // ColorCBClick takes the colour over.
    Shape->SetColor(c);
    *Color = CB->isChecked() ? c : -1;
    RepaintPreviews();
}

void TEditLineStyleForm::AddLayerBtnClick()
{
    LineStyle.AddLayer();
    // The full rebuild also moves the selection back to layer 0.
    FillLayersList();
    RepaintPreviews();
}

void TEditLineStyleForm::DelLayerClick()
{
    const int row = LayersListBox->currentRow();
    if (!CurrentLayer())
        return;
    // The row was read before either list changes, so the same index removes the layer here and
    // its list row below.
    LineStyle.DeleteLayer(row);
    {
        const QSignalBlocker block(LayersListBox);
        // takeItem hands the item over to the caller, hence the delete. Qt picks another current
        // row itself, but silently under the blocker, so the element list and layer fields are
        // refreshed by hand afterwards. Deleting layer 1 of 0, 1, 2 leaves captions 0 and 2, which
        // are renumbered to 0 and 1.
        delete LayersListBox->takeItem(row);
        // the rows name their layers by number
        for (int i = 0; i < LayersListBox->count(); ++i)
            LayersListBox->item(i)->setText(QString::number(i));
    }
    FillElementsList();
    ShowLayerParams();
    RepaintPreviews();
}

// Kind is one of the ls constants passed by the tool buttons. The element goes to the current
// layer, and the refill makes the first element current again.
void TEditLineStyleForm::AddElement(int Kind)
{
    TLineStyleLayer *l = CurrentLayer();
    if (!l)
        return;
    l->AddElement(Kind);
    FillElementsList();
    RepaintPreviews();
}

void TEditLineStyleForm::DelElementBtnClick()
{
    TLineStyleLayer *l = CurrentLayer();
    const int row = ElementsLB->currentRow();
    if (!l || !CurrentElement())
        return;
    // The element is removed from the layer before its row, with the index read above. Only that
    // row is taken out, so the list is not reset to its first element, and rows show names, so
    // none needs renumbering.
    l->DeleteElement(row);
    {
        const QSignalBlocker block(ElementsLB);
        delete ElementsLB->takeItem(row);
    }
    ShowElementParams();
    RepaintPreviews();
}

// Called after each edit, since the large preview and the layer rows draw from the same LineStyle.
// update only schedules a repaint, so several calls in a row cost one drawing.
void TEditLineStyleForm::RepaintPreviews()
{
    PreviewPB->update();
    // Item views draw their rows on the viewport, so it is the viewport that has to be updated and
    // not the list widget.
    LayersListBox->viewport()->update();
}

void TEditLineStyleForm::PreviewPBPaint()
{
    QPainter p(PreviewPB);
    const int w = PreviewPB->width(), h = PreviewPB->height();
    p.fillRect(0, 0, w, h, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    // At the fixed size of 446 x 66 the sample runs diagonally from (5, 61) to (441, 5). The last
    // argument is -1 here, where the row delegate passes the index of the one layer to draw.
    LineStyle.DrawLine(&p, 1, {5, h - 5}, {w - 5, 5}, 0, false, -1);
}

void TEditLineStyleForm::OkBtnClick()
{
    bool saved = false;
    StyleGuarded([this, &saved] {
        TWaitScope wait;
        // The callback fills the row from three sources: the two text widgets and the layers
        // turned back into JSON, the counterpart of the read in FormShow.
        saved = SaveStyleRow(DM->cdsDop, QStringLiteral("LineStyles"), Id, 0, TLineStyle::NewMode, TLineStyle::OneMode,
                             [this](TClientDataSet &ds) {
                                 ds.FieldByName(QStringLiteral("Caption")).SetAsString(CaptionEdit->text());
                                 ds.FieldByName(QStringLiteral("DopInfo")).SetAsString(DescriptMemo->toPlainText());
                                 ds.FieldByName(QStringLiteral("Layers")).SetAsString(LineStyle.AsJSONString());
                             });
        // Leaves only the lambda; saved is still false, so the library is not told and the dialog
        // stays open.
        if (!saved)
            return;
        // fWasNew decides and not Id, which has to name the stored row by now for AddStyle to find
        // it.
        if (fWasNew)
            LineStylesManadger.AddStyle(Id);
        else
            LineStylesManadger.UpdateStyle(Id);
    });
    // A refused save keeps the editor open with the user's edits.
    if (saved)
        accept();
}

void TEditLineStyleForm::CancelBtnClick()
{
    reject();
}
