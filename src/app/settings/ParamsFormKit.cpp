/*
 * Builds the controls of settings pages in Qt and moves values in and out of them. A kit is a thin
 * handle on a vertical layout: each builder call appends a row or widget below the previous ones,
 * so call order is screen order, and Group returns a second kit that fills a nested box. Widgets
 * are created without a parent and get one from the layout they join, so Qt owns them and the kit
 * can be dropped. Colours travel as 0x00BBGGRR integers through the swatch, preview and colour
 * list helpers.
 */
#include "app/settings/ParamsFormKit.h"
#include "platform/ColorPick.h"
#include "platform/NumberFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

TSwatch::TSwatch(QWidget *Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(40, 20);
    setAutoFillBackground(true);
}

// The base handler runs first and the callback last. OnPress may be empty, so it is tested before
// the call; other mouse buttons reach only the base class.
void TSwatch::mousePressEvent(QMouseEvent *Event)
{
    QFrame::mousePressEvent(Event);
    if (Event->button() == Qt::LeftButton && OnPress)
        OnPress();
}

void TSwatch::mouseReleaseEvent(QMouseEvent *Event)
{
    QFrame::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && OnRelease)
        OnRelease();
}

// The number is kept in a dynamic property beside the palette, so SwatchColor reads back the exact
// integer instead of converting a QColor.
void SetSwatch(QFrame *Swatch, int Color)
{
    Swatch->setProperty("Color", Color);
    QPalette p = Swatch->palette();
    p.setColor(QPalette::Window, ColorToQColor(Color));
    Swatch->setPalette(p);
}

// A swatch that was never given a colour has no such property, and the invalid variant converts to
// 0, which is black.
int SwatchColor(const QFrame *Swatch)
{
    return Swatch->property("Color").toInt();
}

void SetPreview(QLabel *Preview, const QFont &Font, int Color)
{
    Preview->setFont(Font);
    QPalette p = Preview->palette();
    p.setColor(QPalette::WindowText, ColorToQColor(Color));
    Preview->setPalette(p);
}

QString FloatText(double Value)
{
    // NaN and infinity would otherwise show as words in a numeric field.
    if (!std::isfinite(Value))
        return QStringLiteral("0");
    QString s = QLocale().toString(Value, 'g', QLocale::FloatingPointShortest);
    // Grouping is stripped so that the text stays plainly editable: with a comma locale 1234.5
    // becomes "1234,5", without a separator after the 1.
    s.remove(QLocale().groupSeparator());
    return s;
}

void SelectColorItem(QComboBox *List, int Color)
{
    // findData compares the item's user data, the integer stored by ColorList. With its 16 stock
    // items, 0x123456 is not found, so a custom item is appended at index 16 and selected; asking
    // for the same colour again finds that item.
    int i = List->findData(Color);
    if (i < 0) {
        List->addItem(QStringLiteral("Другой"), Color);
        List->setItemData(List->count() - 1, ColorToQColor(Color), Qt::DecorationRole);
        i = List->count() - 1;
    }
    List->setCurrentIndex(i);
}

TPageKit::TPageKit(QWidget *Page) : L(new QVBoxLayout(Page))
{
    L->setContentsMargins(6, 6, 6, 6);
    L->setSpacing(3);
}

// Adding the box to L gives it the page as parent. The returned kit holds the inner layout, so
// controls built through it land inside the box while this kit goes on below it.
TPageKit TPageKit::Group(const QString &Caption)
{
    auto *box = new QGroupBox(Caption);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(6, 4, 6, 4);
    l->setSpacing(2);
    L->addWidget(box);
    return TPageKit(box, l);
}

QHBoxLayout *TPageKit::Row(const QString &Caption)
{
    auto *row = new QHBoxLayout;
    if (!Caption.isEmpty()) {
        auto *lb = new QLabel(Caption);
        lb->setWordWrap(true);
        row->addWidget(lb, 1);
    }
    // The row joins the page before the caller fills it, so fields added to it later are parented
    // at once. An empty caption leaves out the label and the field starts the row.
    L->addLayout(row);
    return row;
}

QCheckBox *TPageKit::Check(const QString &Caption, const QString &Hint)
{
    auto *cb = new QCheckBox(Caption);
    if (!Hint.isEmpty())
        cb->setToolTip(Hint);
    L->addWidget(cb);
    return cb;
}

QLineEdit *TPageKit::Float(const QString &Caption, bool Filter, QLabel **Unit, const QString &UnitText)
{
    QHBoxLayout *row = Row(Caption);
    auto *e = new QLineEdit;
    e->setFixedWidth(90);
    if (Filter)
        MakeFloatField(e);
    row->addWidget(e);
    // Unit is an optional output: with null there is no label and UnitText is ignored.
    if (Unit) {
        *Unit = new QLabel(UnitText);
        row->addWidget(*Unit);
    }
    return e;
}

QLineEdit *TPageKit::Int(const QString &Caption, bool DigitsOnly)
{
    QHBoxLayout *row = Row(Caption);
    auto *e = new QLineEdit;
    e->setFixedWidth(90);
    if (DigitsOnly)
        MakeDigitsField(e);
    row->addWidget(e);
    return e;
}

QLineEdit *TPageKit::Text(const QString &Caption)
{
    QHBoxLayout *row = Row(Caption);
    auto *e = new QLineEdit;
    row->addWidget(e, 2);
    return e;
}

QComboBox *TPageKit::List(const QString &Caption, const QStringList &Items)
{
    QHBoxLayout *row = Row(Caption);
    auto *c = new QComboBox;
    c->addItems(Items);
    row->addWidget(c, 2);
    return c;
}

QComboBox *TPageKit::ColorList(const QString &Caption)
{
    QComboBox *c = List(Caption, {});
    // Red is in the low byte, so 0x0000FF is red and 0xFF0000 is blue. The integer goes into the
    // user data, where SelectColorItem looks for it, and the decoration role draws the colour
    // sample.
    static const std::pair<const char *, int> colors[] = {
        {"Черный", 0x000000},   {"Темно-бордовый", 0x000080}, {"Зеленый", 0x008000}, {"Оливковый", 0x008080},
        {"Темно-синий", 0x800000}, {"Фиолетовый", 0x800080}, {"Сине-зеленый", 0x808000}, {"Серый", 0x808080},
        {"Серебристый", 0xC0C0C0}, {"Красный", 0x0000FF},     {"Лайм", 0x00FF00},    {"Желтый", 0x00FFFF},
        {"Синий", 0xFF0000},    {"Фуксия", 0xFF00FF},         {"Голубой", 0xFFFF00}, {"Белый", 0xFFFFFF},
    };
    for (const auto &[name, color] : colors) {
        c->addItem(QString::fromUtf8(name), color);
        c->setItemData(c->count() - 1, ColorToQColor(color), Qt::DecorationRole);
    }
    return c;
}

TRadioGroup *TPageKit::Radio(const QString &Caption, const QStringList &Items)
{
    auto *g = new TRadioGroup(Caption, Items);
    L->addWidget(g);
    return g;
}

// The range is set before the caller can assign a value, and QSpinBox clamps later values to it:
// with 1 to 10, setting 50 gives 10.
QSpinBox *TPageKit::Spin(const QString &Caption, int Min, int Max)
{
    QHBoxLayout *row = Row(Caption);
    auto *s = new QSpinBox;
    s->setRange(Min, Max);
    row->addWidget(s);
    return s;
}

QLabel *TPageKit::Label(const QString &Caption)
{
    auto *lb = new QLabel(Caption);
    lb->setWordWrap(true);
    L->addWidget(lb);
    return lb;
}

QLabel *TPageKit::Preview()
{
    auto *lb = new QLabel(QStringLiteral("АаБбВвГгФф"));
    lb->setFrameShape(QFrame::Panel);
    lb->setAlignment(Qt::AlignCenter);
    lb->setMinimumHeight(40);
    L->addWidget(lb);
    return lb;
}

QToolButton *TPageKit::Tool(const QString &Hint)
{
    auto *b = new QToolButton;
    b->setToolTip(Hint);
    b->setText(QStringLiteral("0"));
    L->addWidget(b);
    return b;
}

TSwatch *TPageKit::Swatch(const QString &Caption, const QString &Hint, std::function<void()> OnPress)
{
    QHBoxLayout *row = Row(Caption);
    auto *s = new TSwatch(nullptr);
    s->setToolTip(Hint);
    s->OnPress = std::move(OnPress);
    row->addWidget(s);
    // Without a caption label to take the spare width, this stretch keeps the fixed-size swatch at
    // the start of the row.
    row->addStretch();
    return s;
}

// Button is a required output, unlike Unit in Float: it is written without a null test. The field
// takes no typing, so its text has to be set by code.
QLineEdit *TPageKit::ReadOnlyWithButton(const QString &Caption, QToolButton **Button, const QString &Hint)
{
    QHBoxLayout *row = Row(Caption);
    auto *e = new QLineEdit;
    e->setReadOnly(true);
    row->addWidget(e, 3);
    *Button = new QToolButton;
    (*Button)->setText(QStringLiteral("..."));
    (*Button)->setToolTip(Hint);
    row->addWidget(*Button);
    return e;
}

// Call it after the last control, since anything added later would land below the stretch.
void TPageKit::End()
{
    L->addStretch();
}
