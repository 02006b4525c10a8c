/*
 * Drives a date picker through its inner widgets, the way a user would, and counts its Change
 * signals with a spy. One test steps through days in the drop-down calendar, the other changes the
 * edit and the check box directly. Both compare the signal count with the date the picker then
 * reports.
 */
#include "schematic/widgets/MyDateTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(DatePicker, SteppingDaysInTheOpenCalendarFiresOncePerDay)
{
    TMyDateTimePicker p;
    p.SetDateTime(QDateTime(QDate(2024, 3, 10), QTime(8, 30)));
    p.show();
    // Attached after the starting date is set, so only later changes are counted.
    QSignalSpy changes(&p, &TMyDateTimePicker::Change);
    // A click on the edit's arrow opens the calendar.
    QTest::mouseClick(p.Edit(), Qt::LeftButton, {}, QPoint(p.Edit()->width() - 6, p.Edit()->height() / 2));
    QCalendarWidget *cal = p.Calendar();
    ASSERT_TRUE(cal);
    // Waits up to two seconds with events running, since the popup may not be visible right after
    // the click.
    QTRY_VERIFY_WITH_TIMEOUT(cal->isVisible(), 2000);
    auto *view = cal->findChild<QTableView *>();
    ASSERT_TRUE(view);
    for (int day = 1; day <= 3; ++day) {
        QTest::keyClick(view, Qt::Key_Right);
        EXPECT_EQ(changes.count(), day);
        EXPECT_EQ(p.Date(), QDate(2024, 3, 10 + day));
        EXPECT_TRUE(cal->isVisible()); // still open
    }
    // Picking another day replaces only the date part.
    EXPECT_EQ(p.DateTime().time(), QTime(8, 30));
    // Escape does not roll back the three steps already made.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(p.Date(), QDate(2024, 3, 13));
}

TEST(DatePicker, TypedDateAndClearedCheckBox)
{
    TMyDateTimePicker p;
    p.SetDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    p.SetShowCheckbox(true);
    EXPECT_TRUE(p.ShowCheckbox());
    QSignalSpy changes(&p, &TMyDateTimePicker::Change);
    p.SetDate(QDate(2024, 1, 1)); // set in code: no change event
    EXPECT_EQ(changes.count(), 0);
    p.Edit()->setDate(QDate(2024, 2, 2));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(p.Date(), QDate(2024, 2, 2));
    p.CheckBox()->setChecked(false);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(p.Date(), QDate(2024, 2, 2));
    EXPECT_FALSE(p.Checked());
    EXPECT_FALSE(p.Edit()->isEnabled());
}

} // namespace
