#pragma once
// A panel's content frame, made on first use and laid out to fill the panel.
#include <QBoxLayout>
#include <QWidget>

// The panel's child of class T; created (and added to the panel's box layout, made when the
// panel has none) when there is none.
template <class T>
T *PanelFrame(QWidget *Panel)
{
    if (auto *f = Panel->findChild<T *>())
        return f;
    auto *lay = qobject_cast<QBoxLayout *>(Panel->layout());
    if (!lay) {
        delete Panel->layout();
        lay = new QVBoxLayout(Panel);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    auto *frame = new T(Panel);
    lay->addWidget(frame);
    return frame;
}
