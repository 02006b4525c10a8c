#pragma once
// In-place editing of the property inspector's value cells. The control follows the entry's
// kind: a check box, drop-down lists (array texts, line styles, fill styles, the entry type's
// symbols; the library lists start with "Не задан"), a typed-in list of the system's fonts, an
// edit box (number entries with the number key filter); colour and picture entries run their
// dialog at once and end the edit. Enter ends the edit, Esc cancels it, Up and Down end it and
// move to the row above or below unless a list is dropped down. Ending stores the control's value
// into the entry by its kind and writes it to the edited thing (SetElemValue).
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

class TElemProperty;
class TPropsFrame;
class QComboBox;

// The dialogs of colour and picture entries; tests replace them.
struct TPropsEditorDialogs
{
    // The colour dialog preset to Color; false when cancelled.
    std::function<bool(int &Color, QWidget *Parent)> ChooseColor;
    // The picture file chosen; empty when cancelled.
    std::function<QString(QWidget *Parent)> ChoosePicture;
};
extern TPropsEditorDialogs PropsEditorDialogs;
class QImage;
class QString;
// Reads a picture file; one that does not load says "Не удалось загрузить изображение" (the
// reader's reason goes to the log) and leaves Image as it was.
bool LoadPictureFile(const QString &File, QImage &Image);

// One edit of a row's entry.
class TVTCustomEditor
{
public:
    TVTCustomEditor(TElemProperty *Property, int CInd) : fProperty(Property), CInd(CInd) {}
    // The control for the entry, hidden, child of Parent; none for colour and picture entries,
    // whose dialog has run and whose edit has ended.
    QWidget *PrepareEdit(QWidget *Parent);
    // Stores the control's value into the entry and writes it to the edited thing.
    bool EndEdit();
    QWidget *Control() const { return FEdit; }
    TElemProperty *Property() const { return fProperty; }

private:
    void FillLibraryList(QComboBox *Box);
    void RunColorDialog(QWidget *Parent);
    void RunPictureDialog(QWidget *Parent);

    QPointer<QWidget> FEdit;
    TElemProperty *fProperty;
    int CInd;
};

class TPropsEditorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TPropsEditorDelegate(TPropsFrame *Frame);
    ~TPropsEditorDelegate() override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // An edit in progress is ended and its value written / dropped.
    void CommitEdit();
    void DropEdit();
    bool Editing() const { return fEdit && fEdit->Control(); }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TPropsFrame *fFrame;
    mutable std::unique_ptr<TVTCustomEditor> fEdit;
};
