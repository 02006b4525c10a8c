/*
 * A drop-down menu of checkable actions, each carrying its tag as data and its check group as a
 * property. AddItem lists every action in fItems, and the check and look-up methods walk that
 * list, not the menu, so separators stay out of their way.
 */
#include "platform/RibbonGallery.h"

namespace {

const char *const kGroup = "galleryGroup";

} // namespace

TRibbonGallery::TRibbonGallery(QWidget *parent) : QMenu(parent)
{
    setToolTipsVisible(true);
}

void TRibbonGallery::ClearItems()
{
    // The items first: clear() frees the actions the menu owns.
    const QList<QAction *> items = fItems;
    fItems.clear();
    qDeleteAll(items);
    clear();
}

void TRibbonGallery::AddSeparator(const QString &Caption)
{
    addSection(Caption);
}

QAction *TRibbonGallery::AddItem(const QString &Caption, const QString &Hint, const QIcon &Image, int Tag, int Group, bool Checked)
{
    auto *a = new QAction(Image, Caption, this);
    a->setToolTip(Hint);
    a->setStatusTip(Hint);
    a->setData(Tag);
    a->setProperty(kGroup, Group);
    a->setCheckable(true);
    a->setChecked(Checked);
    // QAction toggles a checkable action before it emits triggered, so OnExecute sees the new
    // state. The rest of the group stays as it was until SetItemChecked is called.
    connect(a, &QAction::triggered, this, [this, a] {
        if (OnExecute)
            OnExecute(a);
    });
    addAction(a);
    fItems << a;
    return a;
}

void TRibbonGallery::UncheckAll()
{
    for (QAction *a : fItems)
        a->setChecked(false);
}

void TRibbonGallery::SetItemChecked(QAction *Item, bool Checked)
{
    if (Checked)
        for (QAction *a : fItems)
            if (a != Item && a->property(kGroup) == Item->property(kGroup))
                a->setChecked(false);
    Item->setChecked(Checked);
}

QAction *TRibbonGallery::ItemByTag(int Tag) const
{
    for (QAction *a : fItems)
        if (a->data().toInt() == Tag)
            return a;
    return nullptr;
}
