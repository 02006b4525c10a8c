#pragma once
// A ribbon gallery: a drop-down list of large image items under captioned separators. Each item
// is a checkable action with a caption, hint, image, tag and check group; checking an item
// unchecks the others of its group, and a group may have none checked.
#include <QIcon>
#include <QList>
#include <QMenu>
#include <functional>

class TRibbonGallery : public QMenu
{
    Q_OBJECT
public:
    explicit TRibbonGallery(QWidget *parent = nullptr);

    // Removes every separator and item; the items' actions are freed.
    void ClearItems();
    void AddSeparator(const QString &Caption);
    // An item whose action the gallery owns; OnExecute runs when the user picks it (the check
    // already toggled).
    QAction *AddItem(const QString &Caption, const QString &Hint, const QIcon &Image, int Tag, int Group, bool Checked);
    void UncheckAll();
    // Checks the item (its group's others unchecked) or unchecks it.
    void SetItemChecked(QAction *Item, bool Checked);
    QList<QAction *> Items() const { return fItems; }
    QAction *ItemByTag(int Tag) const;

    std::function<void(QAction *Item)> OnExecute;

    static constexpr int kImageSize = 100;

private:
    QList<QAction *> fItems;
};
