#pragma once
// A user's hand on a card: a list's item chosen with the mouse, and a modal window opened by a
// button click and driven while it is up.
#include "ScenarioKit.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <functional>

// Chooses a list's item with the mouse: the list dropped down, the item clicked.
inline bool ChooseWithMouse(QComboBox *Box, const QString &Text)
{
    const int target = Box->findText(Text);
    if (target < 0)
        return false;
    QTest::mouseClick(Box, Qt::LeftButton);
    QAbstractItemView *view = Box->view();
    if (!TScenario::Until([view] { return view->isVisible(); }))
        return false;
    // The list takes no release as quick as the press that opened it (a user's second click).
    TScenario::Idle(QApplication::doubleClickInterval() + 100);
    const QRect r = view->visualRect(Box->model()->index(target, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    TScenario::Until([view] { return !view->isVisible(); });
    return Box->currentIndex() == target;
}

// Clicks Button and drives the modal window of type T that comes up; false when none did.
template <class T>
bool DriveModal(QAbstractButton *Button, const std::function<void(T *)> &Drive)
{
    bool seen = false;
    ModalDriver driver([&](QWidget *w) {
        auto *t = dynamic_cast<T *>(w);
        if (!t) {
            w->close();
            return;
        }
        seen = true;
        Drive(t);
    });
    QTest::mouseClick(Button, Qt::LeftButton);
    return seen;
}
