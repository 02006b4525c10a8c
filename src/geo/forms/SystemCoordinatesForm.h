#pragma once
// The coordinate-system reference book: categories and the systems of the selected one.
#include <QDialog>
#include <QTreeWidgetItem>

class QListWidget;
class QTreeWidget;
class QToolButton;
class QWidget;

// One system row of the reference book.
class TSCNode : public QTreeWidgetItem
{
public:
    TSCNode(int id, const QString &caption, int code, bool visible, const QString &proj4);
    int Id;
    QString Caption;
    int Code;
    bool IsVisible;
    QString Proj4;
    bool operator<(const QTreeWidgetItem &other) const override;
};

class TSystemCoordinatesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSystemCoordinatesForm(QWidget *parent = nullptr);

    QListWidget *lbCategories;
    QTreeWidget *tvSC;
    QWidget *pnlCatButtons;
    QWidget *pnlSCButtons;
    QToolButton *btnAddCat, *btnEditCat, *btnDelCat;
    QToolButton *btnAddSC, *btnEditSC, *btnDelSC;

    void FormShow();
    void LoadCategories();
    void LoadSystems();
    // The selected category's Id, 0 when none.
    int CurrentCategoryId() const;
    // The focused system row, nullptr when none.
    TSCNode *FocusedNode() const;

    void lbCategoriesClick();
    void tvSCHeaderClick(int column);
    void btnAddCatClick();
    void btnEditCatClick();
    void btnDelCatClick();
    void btnAddSCClick();
    void btnEditSCClick();
    void btnDelSCClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    bool fShown = false;
    Qt::SortOrder fSortOrder = Qt::AscendingOrder;
};
