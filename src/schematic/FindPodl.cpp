/*
 * Searches the background's named objects and moves the active schematic window to the one chosen.
 * The first showing builds a sorted list of names, each with its object's position. Typing
 * completes a name through FindPrefix, while a click in the drop-down list picks one through
 * Choose; both record the choice in CapsArr.fItemIndex, which FindClick turns back into an object.
 * The scroll bar, not the list widget, holds the scroll position, and FillList shows the names
 * from there.
 */
#include "schematic/FindPodl.h"
#include "schemcore/SchemViewParams.h"
#include "platform/WindowPlace.h"
#include "schematic/BgndObjects.h"
#include "shell/SchemFormBase.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

void TCapsArr::Build()
{
    Caps.clear();
    fItemIndex = 0;
    const TBgndList &list = BgndObjs[BgndSearchList];
    for (size_t i = 0; i < list.size(); ++i) {
        const QString cap = list[i]->Cap();
        if (cap.size() > 3 && !cap.startsWith(QStringLiteral("Не задано,")))
            Caps.append({cap, int(i)});
    }
    // FindPrefix searches by halves with this same upper-case comparison, so the two must stay
    // alike. Equal names keep the order of the searched list.
    std::stable_sort(Caps.begin(), Caps.end(), [](const TCapRec &a, const TCapRec &b) { return a.Caption.toUpper() < b.Caption.toUpper(); });
}

int TCapsArr::FindPrefix(const QString &Prefix) const
{
    // The first name not below the prefix; a match when it starts with it.
    const QString p = Prefix.toUpper();
    // With ALFA, BETA and BETON, "bet" stops at BETA. An empty prefix matches the first entry.
    const auto it = std::lower_bound(Caps.cbegin(), Caps.cend(), p, [](const TCapRec &r, const QString &key) {
        return r.Caption.toUpper() < key;
    });
    if (it == Caps.cend() || !it->Caption.toUpper().startsWith(p))
        return -1;
    return int(it - Caps.cbegin());
}

TPodlFindForm::TPodlFindForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PodlFindForm"));
    setWindowTitle(QStringLiteral("Поиск на подложке"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 6, 6, 6);
    auto *row = new QHBoxLayout;
    CapEdit = new QLineEdit(this);
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    DropBtn = new QToolButton(this);
    DropBtn->setObjectName(QStringLiteral("DropBtn"));
    DropBtn->setArrowType(Qt::DownArrow);
    FindBtn = new QPushButton(QStringLiteral("Найти"), this);
    FindBtn->setObjectName(QStringLiteral("FindBtn"));
    row->addWidget(CapEdit, 1);
    row->addWidget(DropBtn);
    row->addWidget(FindBtn);
    v->addLayout(row);
    ListPanel = new QWidget(this);
    auto *lp = new QHBoxLayout(ListPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);
    CapsListBox = new QListWidget(ListPanel);
    CapsListBox->setObjectName(QStringLiteral("CapsListBox"));
    CapsListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel events reach the viewport rather than the list widget itself, so the filter is set
    // there.
    CapsListBox->viewport()->installEventFilter(this);
    CapsSBar = new QScrollBar(Qt::Vertical, ListPanel);
    CapsSBar->setObjectName(QStringLiteral("CapsSBar"));
    lp->addWidget(CapsListBox, 1);
    lp->addWidget(CapsSBar);
    v->addWidget(ListPanel, 1);
    ListPanel->hide();
    setFixedSize(360, 60);

    connect(DropBtn, &QToolButton::clicked, this, [this] { SetListShown(ListPanel->isHidden()); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { FindClick(); });
    auto *ctrlEnter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(ctrlEnter, &QShortcut::activated, this, [this] { FindClick(); });
    connect(CapsSBar, &QScrollBar::valueChanged, this, [this] { FillList(); });
    connect(CapsListBox, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The row carries its entry number, because its place in the widget depends on the scroll
        // position.
        Choose(item->data(Qt::UserRole).toInt());
        SetListShown(false);
    });
    // textEdited is emitted for the user's editing but not for setText, so completing a name does
    // not call Typed again.
    connect(CapEdit, &QLineEdit::textEdited, this, [this](const QString &t) { Typed(t); });
    CapEdit->installEventFilter(this);
}

void TPodlFindForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fBuilt)
        return;
    fBuilt = true;
    CapsArr.Build();
    // The value is the first name shown: 20 names and 8 rows give a maximum of 12.
    CapsSBar->setRange(0, std::max(0, int(CapsArr.Caps.size()) - ListRows));
    if (!CapsArr.Caps.isEmpty())
        Choose(0);
    CenterOnScreen(this);
}

void TPodlFindForm::Choose(int Entry)
{
    if (Entry < 0 || Entry >= CapsArr.Caps.size())
        return;
    CapsArr.fItemIndex = Entry;
    fSetting = true;
    CapEdit->setText(CapsArr.Caps[Entry].Caption);
    fSetting = false;
    // Typed compares the next edit with this text, so it has to follow each change made by the
    // program.
    fPrevText = CapEdit->text();
}

void TPodlFindForm::Typed(const QString &Text)
{
    // Removing the last character completes nothing.
    const bool removedLast = !fPrevText.isEmpty() && Text == fPrevText.chopped(1);
    // Stored before the return, so that the next edit is compared with this one even when nothing
    // is completed.
    fPrevText = Text;
    if (removedLast || fSetting)
        return;
    const int caret = CapEdit->cursorPosition();
    // Only the text left of the caret is searched for; whatever stands to its right is replaced by
    // the found name.
    const QString prefix = Text.left(caret);
    const int found = CapsArr.FindPrefix(prefix);
    if (found < 0)
        return;
    CapsArr.fItemIndex = found;
    const QString name = CapsArr.Caps[found].Caption;
    CapEdit->setText(name);
    // The negative length selects backwards, leaving the caret after the typed part: "ре"
    // completed to "Река" selects from 4 back to 2, and the next key replaces the added tail.
    CapEdit->setSelection(int(name.size()), int(prefix.size()) - int(name.size()));
    fPrevText = name;
}

void TPodlFindForm::FillList()
{
    CapsListBox->clear();
    const int from = CapsSBar->value();
    for (int i = from; i < CapsArr.Caps.size() && i < from + ListRows; ++i) {
        // Giving the list as parent adds the item and makes the list its owner.
        auto *item = new QListWidgetItem(CapsArr.Caps[i].Caption, CapsListBox);
        item->setData(Qt::UserRole, i);
    }
}

void TPodlFindForm::SetListShown(bool Shown)
{
    if (Shown) {
        // Near the end the maximum limits the value: with 20 names, entry 15 shows entries 12 to
        // 19.
        CapsSBar->setValue(std::min(CapsArr.fItemIndex, CapsSBar->maximum()));
        // Needed even after setValue, which emits no signal when the value stays the same.
        FillList();
    }
    ListPanel->setVisible(Shown);
    setFixedSize(width(), Shown ? 135 : 60);
}

bool TPodlFindForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == CapsListBox->viewport() && Event->type() == QEvent::Wheel) {
        const auto *w = static_cast<QWheelEvent *>(Event);
        // Six names per wheel event, whatever its size; the scroll bar keeps the value in range
        // and its signal refills the list.
        CapsSBar->setValue(CapsSBar->value() + (w->angleDelta().y() < 0 ? 6 : -6));
        return true;
    }
    // A click in the field folds the list and still goes on to the field, so the caret is placed
    // as usual.
    if (Watched == CapEdit && Event->type() == QEvent::MouseButtonPress && !ListPanel->isHidden())
        SetListShown(false);
    return QDialog::eventFilter(Watched, Event);
}

void TPodlFindForm::FindClick()
{
    if (CapsArr.Caps.isEmpty())
        return;
    const TBgndList &list = BgndObjs[BgndSearchList];
    const int index = CapsArr.Caps[CapsArr.fItemIndex].Index;
    TSchemFormBase *w = ActiveSchemForm();
    // The position was stored when the names were built, so it is checked against the list's
    // present size.
    if (!w || !w->ViewParams() || index < 0 || size_t(index) >= list.size())
        return;
    const TBgndObj &o = *list[size_t(index)];
    // Zoomed in first when coarser than 1:72224, so that the centring uses the new scale.
    if (w->ViewParams()->iScale > 72224)
        w->SetScale(18056);
    const TSchemViewParams &vp = *w->ViewParams();
    const QWidget *box = w->DrawArea();
    // Half the drawing area is subtracted to centre the object: at 5000 pixels in an area 800
    // wide, the offset is 4600.
    w->SetDelta(int(std::lround(o.Xo() * vp.dScale - box->width() / 2.0)), int(std::lround(o.Yo() * vp.dScale - box->height() / 2.0)));
    w->Repaint();
    o.ShowMe(w);
}

void ShowPodlFindForm(QWidget *Owner)
{
    // A new form each time, so the names are read again at every opening; exec returns when it is
    // closed.
    TPodlFindForm f(Owner);
    f.exec();
}
