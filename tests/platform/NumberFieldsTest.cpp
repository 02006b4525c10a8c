// The key filter of number fields: what a typed key leaves in the field, and which keys it lets
// through to the field and the dialog.
#include "platform/NumberFields.h"
#include <QDialog>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

TEST(NumberFields, TypedKeysLeaveOnlyWhatTheFieldTakes)
{
    const QString sep = QLocale().decimalPoint();
    const struct
    {
        bool isFloat;
        const char *typed;
        QString left;
    } cases[] = {
        {false, "12a3", QStringLiteral("123")}, {false, "-1.5", QStringLiteral("15")},
        {true, "-1.5", QStringLiteral("-1") + sep + QStringLiteral("5")}, {true, "2,5x", QStringLiteral("2") + sep + QStringLiteral("5")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit e;
        c.isFloat ? MakeFloatField(&e) : MakeDigitsField(&e);
        QTest::keyClicks(&e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e.text(), c.left);
    }
}

// Tab moves on and Escape closes the dialog: the filter eats neither.
TEST(NumberFields, TabAndEscapeReachTheDialog)
{
    for (const bool isFloat : {false, true}) {
        QDialog d;
        auto *lay = new QVBoxLayout(&d);
        auto *number = new QLineEdit;
        auto *next = new QLineEdit;
        lay->addWidget(number);
        lay->addWidget(next);
        isFloat ? MakeFloatField(number) : MakeDigitsField(number);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        number->setFocus();
        QTest::keyClick(number, Qt::Key_Tab);
        EXPECT_TRUE(next->hasFocus()) << isFloat;
        int result = -1;
        QObject::connect(&d, &QDialog::finished, [&](int r) { result = r; });
        number->setFocus();
        QTest::keyClick(number, Qt::Key_Escape);
        EXPECT_EQ(result, int(QDialog::Rejected)) << isFloat;
    }
}
