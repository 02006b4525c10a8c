// Lists whose size hints are kept per distinct list: each hint is the one QComboBox measures for
// the same items, font and settings, a second equal list takes the kept hints, and a list filled
// in one insertion holds what addItem would have added one by one.
#include "platform/KeptSizeCombo.h"
#include <QApplication>
#include <QPixmap>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Gives the same list for the same arguments, with texts of uneven width: i = 12 yields 95028
// followed by twelve W, i = 13 yields 2944 and none. The widest text is therefore not simply the
// first or last. The numbers stay distinct for N up to 100003, as the multiplier shares no factor
// with that modulus.
QStringList Plots(int N, const QString &Prefix)
{
    QStringList out;
    for (int i = 0; i < N; ++i)
        out << Prefix + QString::number(i * 7919 % 100003) + QString(i % 13, QLatin1Char('W'));
    return out;
}

// Ids run from 1 to N, one for each text, so an id is never equal to its row.
QList<int> Ids(int N)
{
    QList<int> out;
    for (int i = 0; i < N; ++i)
        out << i + 1;
    return out;
}

} // namespace

TEST(KeptSizeCombo, HintsAreQComboBoxsOwnForEveryListAndEqualListsAreMeasuredOnce)
{
    QFont big = QApplication::font();
    big.setPointSize(big.pointSize() + 5);
    // Each row varies something a hint can depend on: the texts, the font, the size policy, the
    // minimum length or whether the box is editable. No two rows share a list, so one case cannot
    // take hints kept by another.
    const struct
    {
        const char *name;
        QStringList texts;
        QComboBox::SizeAdjustPolicy policy;
        int minimumLength;
        bool editable;
        QFont font;
    } cases[] = {
        {"empty", {}, QComboBox::AdjustToContentsOnFirstShow, 0, false, QApplication::font()},
        {"short", {QStringLiteral("Нет"), QStringLiteral("ПАР")}, QComboBox::AdjustToContentsOnFirstShow, 0, false, QApplication::font()},
        {"long list", Plots(3000, QStringLiteral("26:01:")), QComboBox::AdjustToContentsOnFirstShow, 0, false, QApplication::font()},
        {"larger font", Plots(300, QStringLiteral("Участок ")), QComboBox::AdjustToContentsOnFirstShow, 0, false, big},
        {"editable", Plots(50, QStringLiteral("x")), QComboBox::AdjustToContentsOnFirstShow, 0, true, QApplication::font()},
        {"to contents", Plots(50, QStringLiteral("y")), QComboBox::AdjustToContents, 0, false, QApplication::font()},
        {"minimum length", Plots(50, QStringLiteral("z")), QComboBox::AdjustToMinimumContentsLengthWithIcon, 12, false, QApplication::font()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the base class, so the plain box and the kept ones go through identical calls and
        // any difference in hints comes from the class alone.
        auto prepare = [&](QComboBox &b) {
            b.setFont(c.font);
            b.setSizeAdjustPolicy(c.policy);
            b.setMinimumContentsLength(c.minimumLength);
            b.setEditable(c.editable);
            AppendComboItems(&b, c.texts, Ids(c.texts.size()));
        };
        QComboBox plain;
        prepare(plain);
        TKeptSizeComboBox first;
        prepare(first);
        EXPECT_EQ(first.sizeHint(), plain.sizeHint());
        EXPECT_EQ(first.minimumSizeHint(), plain.minimumSizeHint());
        // The second list takes both hints kept from the first.
        const int measured = TKeptSizeComboBox::Measured(), reused = TKeptSizeComboBox::Reused();
        // The counters are static and run on across cases, so only their change is compared. They
        // are read before this box exists, which means that a hint asked for while it is being
        // filled would count too.
        TKeptSizeComboBox second;
        prepare(second);
        EXPECT_EQ(second.sizeHint(), plain.sizeHint());
        EXPECT_EQ(second.minimumSizeHint(), plain.minimumSizeHint());
        EXPECT_EQ(TKeptSizeComboBox::Measured(), measured);
        // One reuse for sizeHint and one for minimumSizeHint.
        EXPECT_EQ(TKeptSizeComboBox::Reused() - reused, 2);
    }
}

TEST(KeptSizeCombo, AListWithAnotherItemOrFontOrAPictureIsMeasuredAgain)
{
    const QStringList texts = Plots(200, QStringLiteral("Кадастр "));
    TKeptSizeComboBox a;
    AppendComboItems(&a, texts, Ids(texts.size()));
    const QSize hint = a.sizeHint();

    // One text longer: measured, and as QComboBox measures it.
    QStringList longer = texts;
    // Item 123 already ends in six W (123 % 13), so it now has 26 against at most 12 elsewhere and
    // must widen the box. The count and both end items stay the same, so a match on those alone
    // would wrongly return the old hint.
    longer[123] += QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
    TKeptSizeComboBox b;
    QComboBox plainB;
    AppendComboItems(&b, longer, Ids(longer.size()));
    AppendComboItems(&plainB, longer, Ids(longer.size()));
    EXPECT_EQ(b.sizeHint(), plainB.sizeHint());
    EXPECT_GT(b.sizeHint().width(), hint.width());

    // A picture on an item: measured as usual each time.
    TKeptSizeComboBox c;
    QComboBox plainC;
    // The cast gives both pointers one type, which the braced list needs to be deduced.
    for (QComboBox *box : {static_cast<QComboBox *>(&c), &plainC}) {
        AppendComboItems(box, texts, Ids(texts.size()));
        QPixmap pic(16, 16);
        pic.fill(Qt::red);
        box->setItemIcon(5, QIcon(pic));
    }
    const int measured = TKeptSizeComboBox::Measured(), reused = TKeptSizeComboBox::Reused();
    EXPECT_EQ(c.sizeHint(), plainC.sizeHint());
    // Neither counter moves, although a box with the same texts was measured above: the picture
    // keeps this list out of both storing and reuse.
    EXPECT_EQ(TKeptSizeComboBox::Measured(), measured);
    EXPECT_EQ(TKeptSizeComboBox::Reused(), reused);

    // A font change after the first measure: measured again in the new font.
    TKeptSizeComboBox d;
    QComboBox plainD;
    for (QComboBox *box : {static_cast<QComboBox *>(&d), &plainD})
        AppendComboItems(box, texts, Ids(texts.size()));
    // Taken first so that the box has already answered once in the old font; the font change must
    // then discard that answer.
    EXPECT_EQ(d.sizeHint(), hint);
    QFont f = d.font();
    f.setPointSize(f.pointSize() + 3);
    d.setFont(f);
    plainD.setFont(f);
    EXPECT_EQ(d.sizeHint(), plainD.sizeHint());
    // Guards against both boxes agreeing merely because the larger font made no difference.
    EXPECT_NE(d.sizeHint(), hint);
}

TEST(KeptSizeCombo, ItemsAddedInOneInsertionAreThoseAddItemAddsOneByOne)
{
    // Covers a null text, a repeated text and ids out of order, including 0.
    const QStringList texts{QStringLiteral("Не указано"), QStringLiteral("Фото"), QString(), QStringLiteral("Фото")};
    const QList<int> ids{0, 7, 3, 9};
    QComboBox one, batch;
    // The spies are attached before filling, because the first item added to an empty box makes it
    // current and emits the signal.
    QSignalSpy oneIndex(&one, &QComboBox::currentIndexChanged), batchIndex(&batch, &QComboBox::currentIndexChanged);
    for (int i = 0; i < texts.size(); ++i)
        one.addItem(texts[i], ids[i]);
    AppendComboItems(&batch, texts, ids);
    ASSERT_EQ(batch.count(), one.count());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(batch.itemText(i), one.itemText(i));
        EXPECT_EQ(batch.itemData(i), one.itemData(i));
        // The stored type is compared as well, since variants of different numeric types can
        // compare equal.
        EXPECT_EQ(batch.itemData(i).typeId(), one.itemData(i).typeId());
    }
    EXPECT_EQ(batch.currentIndex(), one.currentIndex());
    EXPECT_EQ(batchIndex.count(), oneIndex.count());
    // Id 9 is in row 3, whose text also stands in row 1, so only the data tells them apart.
    EXPECT_EQ(batch.findData(9), one.findData(9));
    EXPECT_EQ(batch.findData(5), -1);
}
