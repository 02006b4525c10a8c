// Labels whose size hints are kept per distinct text: each hint is the one QLabel measures for
// the same text, font and settings, a second equal label takes the kept hints, a label a kept one
// cannot stand for is measured as usual, and a form's rows made with them show what rows with
// QFormLayout's own labels show.
#include "platform/KeptSizeLabel.h"
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

struct TLabelCase
{
    const char *name;
    QString text;
    std::function<void(QLabel &)> set;
    bool kept;   // its hints are kept
};

} // namespace

TEST(KeptSizeLabel, HintsAreQLabelsOwnForEveryLabelAndEqualLabelsAreMeasuredOnce)
{
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    QLineEdit buddy;
    const TLabelCase cases[] = {
        {"plain", QStringLiteral("Наименование"), [](QLabel &) {}, true},
        {"empty", QString(), [](QLabel &) {}, true},
        {"mnemonic with a buddy", QStringLiteral("&Адрес"), [&](QLabel &l) { l.setBuddy(&buddy); }, true},
        {"mnemonic alone", QStringLiteral("&Адрес"), [](QLabel &) {}, true},
        {"larger bold font", QStringLiteral("Сопротивление рабочего колеса, м*ч²/т²"), [&](QLabel &l) { l.setFont(big); }, true},
        {"margin, indent, right", QStringLiteral("Этажность"),
         [](QLabel &l) {
             l.setMargin(3);
             l.setIndent(7);
             l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         },
         true},
        {"framed", QStringLiteral("Высота, м"), [](QLabel &l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); }, true},
        {"contents margins", QStringLiteral("Высота, м"), [](QLabel &l) { l.setContentsMargins(4, 1, 9, 2); }, true},
        {"minimum width", QStringLiteral("-"), [](QLabel &l) { l.setMinimumWidth(40); }, true},
        {"selectable", QStringLiteral("Геодезия, м"), [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }, true},
        {"rich text", QStringLiteral("<b>Расход</b>, т/ч"), [](QLabel &) {}, false},
        {"word wrap", QStringLiteral("Изменение приходящего напора, м, очень длинная подпись строки"), [](QLabel &l) { l.setWordWrap(true); }, false},
        {"style sheet", QStringLiteral("Схема включения"), [](QLabel &l) { l.setStyleSheet(QStringLiteral("padding: 3px")); }, false},
        {"picture", QString(),
         [](QLabel &l) {
             QPixmap p(12, 7);
             p.fill(Qt::red);
             l.setPixmap(p);
         },
         false},
    };
    for (const TLabelCase &c : cases) {
        SCOPED_TRACE(c.name);
        QLabel plain(c.text);
        c.set(plain);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const int measured = TKeptSizeLabel::Measured(), reused = TKeptSizeLabel::Reused();
            TKeptSizeLabel kept(c.text);
            c.set(kept);
            EXPECT_EQ(kept.sizeHint(), plain.sizeHint());
            EXPECT_EQ(kept.minimumSizeHint(), plain.minimumSizeHint());
            // The first round's label was measured when its key was new; the second's never is.
            if (c.kept && round == 1) {
                EXPECT_EQ(TKeptSizeLabel::Measured(), measured);
                EXPECT_EQ(TKeptSizeLabel::Reused(), reused + 2);
            }
            if (!c.kept) {
                EXPECT_EQ(TKeptSizeLabel::Measured(), measured);
                EXPECT_EQ(TKeptSizeLabel::Reused(), reused);
            }
        }
    }
    // A label's text changed after its hints were asked for is measured for the new text.
    TKeptSizeLabel changing(QStringLiteral("Ввод"));
    (void)changing.sizeHint();
    changing.setText(QStringLiteral("Дополнительная информация"));
    EXPECT_EQ(changing.sizeHint(), QLabel(QStringLiteral("Дополнительная информация")).sizeHint());
}

TEST(KeptSizeLabel, FormRowsWithKeptLabelsShowWhatQFormLayoutsOwnRowsShow)
{
    const QStringList labels{QStringLiteral("Наименование"), QString(), QStringLiteral("Абонентский №"), QStringLiteral("&Период")};
    auto shown = [&](bool Kept) {
        QWidget window;
        auto *form = new QFormLayout(&window);
        QList<QLineEdit *> fields;
        for (const QString &l : labels) {
            auto *field = new QLineEdit(&window);
            fields << field;
            if (Kept)
                InsertKeptLabelRow(form, -1, l, field);
            else
                form->addRow(l, field);
        }
        // Inserted at a row, as insertRow.
        auto *first = new QLineEdit(&window);
        if (Kept)
            InsertKeptLabelRow(form, 1, QStringLiteral("Геодезия, м"), first);
        else
            form->insertRow(1, QStringLiteral("Геодезия, м"), first);
        for (QLineEdit *f : fields << first) {
            auto *label = qobject_cast<QLabel *>(form->labelForField(f));
            if (label)
                EXPECT_EQ(label->buddy(), f);
        }
        EXPECT_EQ(form->labelForField(fields[1]), nullptr) << "an empty text makes no label";
        EXPECT_EQ(form->rowCount(), labels.size() + 1);
        window.resize(420, 200);
        window.show();
        QCoreApplication::processEvents();
        return window.grab().toImage();
    };
    const QImage kept = shown(true);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept, shown(false));
}
