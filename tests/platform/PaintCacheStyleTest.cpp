// The application's style draws line edits, group boxes, lists' boxes, plain frames, buttons,
// check indicators and plain texts from kept images: a window shows the pixels of the plain
// platform style, drawn the first time and again from what was kept, with edits enabled,
// read-only, grey, disabled and focused, group boxes with and without a title or a check box,
// lists chosen, empty, editable and grey, framed memos and list views, check boxes and radio
// buttons in each state, tool buttons raised and flat, push buttons default and disabled, texts
// wider than their labels and parts over a background of more than one colour (drawn directly);
// a part drawn again after its font or palette changed is drawn anew.
#include "platform/PaintCacheStyle.h"
#include "platform/RowRunTabs.h"
#include "StyleSwap.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A panel painted in a gradient: no part over it is one colour underneath.
class TGradientPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The gradient runs from corner to corner, so the colour under a child changes both along and
    // across it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(250, 230, 200));
        g.setColorAt(1, QColor(120, 160, 220));
        p.fillRect(rect(), g);
    }
};

QLineEdit *Edit(QWidget *Parent, const QString &Text)
{
    auto *e = new QLineEdit(Text, Parent);
    return e;
}

// A window of the parts the style keeps, in their states; Focused: the edit that takes the focus.
QWidget *PartsWindow(QLineEdit *&Focused)
{
    // The caller owns the window, and its children are deleted with it; widgets made without a
    // parent below are adopted through the layout or tab widget they are added to.
    auto *w = new QWidget;
    w->resize(620, 640);
    auto *top = new QVBoxLayout(w);
    auto *tabs = new TRowRunTabWidget(w);
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    // Handed out so that the test can focus this very edit; the pointer is good only as long as
    // the window lives.
    Focused = Edit(page, QStringLiteral("Наименование"));
    form->addRow(QStringLiteral("Наименование"), Focused);
    form->addRow(QStringLiteral("Абонентский №"), Edit(page, QStringLiteral("12-345")));
    auto *readOnly = Edit(page, QStringLiteral("Не указан"));
    readOnly->setReadOnly(true);
    form->addRow(QStringLiteral("Адрес"), readOnly);
    // Read-only like the edit above but with a Base colour of its own, so the same state is drawn
    // under two palettes.
    auto *grey = Edit(page, QStringLiteral("1,5"));
    grey->setReadOnly(true);
    QPalette pal = grey->palette();
    pal.setColor(QPalette::Base, QColor(235, 235, 235));
    grey->setPalette(pal);
    form->addRow(QStringLiteral("Высота, м"), grey);
    auto *off = Edit(page, QStringLiteral("3"));
    off->setEnabled(false);
    form->addRow(QStringLiteral("Количество насосов"), off);
    auto *narrow = new QLabel(QStringLiteral("Сопротивление рабочего колеса, м*ч²/т²"), page);
    // Far narrower than its text, which makes the label draw a text that does not fit.
    narrow->setFixedWidth(60);
    form->addRow(narrow, Edit(page, QString()));
    auto *box = new TRowRunGroupBox(QStringLiteral("Повысительный насос"), page);
    auto *inner = new QFormLayout(box);
    inner->addRow(QStringLiteral("Напор на холостом ходу, м"), Edit(box, QStringLiteral("12")));
    auto *combo = new QComboBox(box);
    // Adding items to an empty combo box makes the first one current, so this list shows a choice
    // while the next one has none.
    combo->addItems({QStringLiteral("ПАР"), QStringLiteral("ПОСЛ")});
    inner->addRow(QStringLiteral("Схема включения"), combo);
    inner->addRow(QStringLiteral("Пустой список"), new QComboBox(box));
    auto *editable = new QComboBox(box);
    editable->setEditable(true);
    editable->addItem(QStringLiteral("Свой текст"));
    inner->addRow(QStringLiteral("Правка"), editable);
    auto *greyList = new QComboBox(box);
    greyList->addItem(QStringLiteral("ПОСЛ"));
    QPalette greyPal = greyList->palette();
    greyPal.setColor(QPalette::Base, QColor(235, 235, 235));
    // setColor without a group writes the active, inactive and disabled colours alike, so the grey
    // still applies once the list is disabled below.
    greyPal.setColor(QPalette::Button, QColor(235, 235, 235));
    greyList->setPalette(greyPal);
    greyList->setEnabled(false);
    inner->addRow(QStringLiteral("Серый список"), greyList);
    inner->addRow(new QCheckBox(QStringLiteral("Изменение приходящего напора, м"), box));
    auto *ticked = new QCheckBox(QStringLiteral("Газовая колонка"), box);
    ticked->setChecked(true);
    inner->addRow(ticked);
    auto *partly = new QCheckBox(QStringLiteral("Частично"), box);
    partly->setTristate(true);
    partly->setCheckState(Qt::PartiallyChecked);
    inner->addRow(partly);
    auto *radio = new QRadioButton(QStringLiteral("ПАР"), box);
    // Radio buttons with the same parent exclude one another, so this gives one chosen and one
    // unchosen button.
    radio->setChecked(true);
    inner->addRow(radio, new QRadioButton(QStringLiteral("ПОСЛ"), box));
    form->addRow(box);
    auto *checkable = new QGroupBox(QStringLiteral("Газовая колонка"), page);
    // A checkable group box starts checked, so the edit inside it stays enabled.
    checkable->setCheckable(true);
    (new QVBoxLayout(checkable))->addWidget(Edit(checkable, QStringLiteral("7")));
    form->addRow(checkable);
    auto *untitled = new QGroupBox(page);
    (new QVBoxLayout(untitled))->addWidget(new QLabel(QStringLiteral("Размеры здания"), untitled));
    form->addRow(untitled);
    // Puts one edit over the gradient inside an otherwise plain window, so parts drawn directly
    // and parts drawn from kept images meet in the same grab.
    auto *gradient = new TGradientPanel(page);
    auto *over = new QFormLayout(gradient);
    over->addRow(QStringLiteral("Поверх"), Edit(gradient, QStringLiteral("градиента")));
    form->addRow(gradient);
    form->addRow(QStringLiteral("Дополнительная информация"), new QPlainTextEdit(QStringLiteral("Что требуется проверить"), page));
    auto *contacts = new QListWidget(page);
    contacts->addItems({QStringLiteral("Диспетчер"), QStringLiteral("Мастер участка")});
    contacts->setMaximumHeight(60);
    form->addRow(QStringLiteral("Контакты"), contacts);
    auto *tools = new QWidget(page);
    auto *toolRow = new QHBoxLayout(tools);
    // Buttons of one size and state apart from their texts.
    for (const QString &text : {QStringLiteral("Печать"), QStringLiteral("Контур")})
        for (const bool raised : {true, false}) {
            auto *tool = new QToolButton(tools);
            tool->setText(text);
            tool->setAutoRaise(raised);
            // With sizes left to the text, the two captions would give buttons of different
            // widths, and an image kept for one caption but wrongly used for the other would be
            // less likely to show.
            tool->setFixedSize(70, 26);
            toolRow->addWidget(tool);
        }
    for (const QString &text : {QStringLiteral("Готово"), QStringLiteral("Отмена")}) {
        auto *push = new QPushButton(text, tools);
        push->setFixedSize(80, 28);
        toolRow->addWidget(push);
    }
    auto *pushDefault = new QPushButton(QStringLiteral("Готово"), tools);
    pushDefault->setDefault(true);
    toolRow->addWidget(pushDefault);
    auto *pushOff = new QPushButton(QStringLiteral("Отмена"), tools);
    pushOff->setEnabled(false);
    toolRow->addWidget(pushOff);
    form->addRow(tools);
    // The first tab added becomes current, so this page is what the grabs show; of the second one
    // only the tab itself is drawn.
    tabs->addTab(page, QStringLiteral("Ввод"));
    tabs->addTab(new QLabel(QStringLiteral("Документы")), QStringLiteral("Документация"));
    top->addWidget(tabs);
    top->addWidget(new QCheckBox(QStringLiteral("Требуется проверка"), w));
    return w;
}

} // namespace

TEST(PaintCacheStyle, PartsDrawnFromWhatWasKeptAreThoseOfThePlainStyle)
{
    QLineEdit *focused = nullptr;
    std::unique_ptr<QWidget> w(PartsWindow(focused));
    w->show();
    QApplication::processEvents();
    for (const bool focus : {false, true}) {
        SCOPED_TRACE(focus ? "focused" : "unfocused");
        if (focus) {
            // A widget has focus only in the active window, so activation comes first, and events
            // are processed before the focus is asserted.
            w->activateWindow();
            focused->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(focused->hasFocus());
        }
        const TStyleGrabs grabs = GrabUnderBothStyles(*w);
        EXPECT_EQ(grabs.Kept, grabs.Plain);
        EXPECT_EQ(grabs.KeptAgain, grabs.Plain);
        // Guards the two comparisons above: if every part fell back to direct drawing, the images
        // would match as well and the kept path would go untested.
        EXPECT_GT(grabs.KeptDraws, 0);
    }
    // Disabled whole.
    w->setEnabled(false);
    QApplication::processEvents();
    const TStyleGrabs grabs = GrabUnderBothStyles(*w);
    EXPECT_EQ(grabs.Kept, grabs.Plain);
    EXPECT_EQ(grabs.KeptAgain, grabs.Plain);
}

TEST(PaintCacheStyle, APartOverMoreThanOneColourIsDrawnDirectly)
{
    TGradientPanel panel;
    panel.resize(200, 60);
    auto *edit = new QLineEdit(QStringLiteral("градиент"), &panel);
    edit->setGeometry(10, 10, 150, 24);
    panel.show();
    QApplication::processEvents();
    // The counters belong to the class, not to a window, so they are read after the panel's first
    // painting has been processed and only the difference from here on counts.
    const qint64 kept = TPaintCacheStyle::KeptDraws();
    const qint64 direct = TPaintCacheStyle::DirectDraws();
    // grab() paints the panel and its edit before it returns, so the two readings below cover
    // exactly this drawing.
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(TPaintCacheStyle::KeptDraws(), kept);
    EXPECT_GT(TPaintCacheStyle::DirectDraws(), direct);
    EXPECT_FALSE(image.isNull());
}

TEST(PaintCacheStyle, APartWhoseFontOrPaletteChangedIsDrawnAnew)
{
    QWidget w;
    w.resize(280, 128);
    auto *label = new QLabel(QStringLiteral("Расход, т/ч"), &w);
    label->setGeometry(10, 10, 240, 28);
    auto *edit = new QLineEdit(QStringLiteral("12,5"), &w);
    edit->setGeometry(10, 48, 240, 28);
    auto *list = new QComboBox(&w);
    list->addItem(QStringLiteral("ПАР"));
    list->setGeometry(10, 86, 240, 28);
    w.show();
    QApplication::processEvents();
    // The label and the edit take the same changed font; the list is left out, so it stays as it
    // was in the font rows.
    const auto font = [&](const std::function<void(QFont &)> &Change) {
        QFont f = label->font();
        Change(f);
        label->setFont(f);
        edit->setFont(f);
    };
    const auto colour = [](QWidget *W, QPalette::ColorRole Role, const QColor &C) {
        QPalette p = W->palette();
        p.setColor(Role, C);
        W->setPalette(p);
    };
    // Rows build on one another, as nothing is undone between them: italic is applied to a text
    // already bold and three points larger, and the edit is white again before the list turns
    // grey. Reordering them changes what each step starts from.
    const struct
    {
        const char *Name;
        std::function<void()> Apply;
    } changes[] = {
        {"bold", [&] { font([](QFont &f) { f.setBold(true); }); }},
        {"larger", [&] { font([](QFont &f) { f.setPointSize(f.pointSize() + 3); }); }},
        {"italic", [&] { font([](QFont &f) { f.setItalic(true); }); }},
        {"text colour", [&] { colour(label, QPalette::WindowText, QColor(150, 20, 20)); }},
        {"edit grey", [&] { colour(edit, QPalette::Base, QColor(235, 235, 235)); }},
        {"edit white again", [&] { colour(edit, QPalette::Base, Qt::white); }},
        {"list grey", [&] { colour(list, QPalette::Button, QColor(235, 235, 235)); }},
    };
    QImage before = GrabUnderBothStyles(w).Plain;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.Name);
        c.Apply();
        const TStyleGrabs grabs = GrabUnderBothStyles(w);
        // Proves that the change is visible in the plain style; otherwise a stale kept image would
        // equal the new picture and the checks below would pass without showing anything.
        EXPECT_NE(grabs.Plain, before);
        EXPECT_EQ(grabs.Kept, grabs.Plain);
        EXPECT_EQ(grabs.KeptAgain, grabs.Plain);
        EXPECT_GT(grabs.KeptDraws, 0);
        // Each step is compared with the one just before it. Against the starting picture, a step
        // that changed nothing could pass on the strength of the earlier ones.
        before = grabs.Plain;
    }
}
