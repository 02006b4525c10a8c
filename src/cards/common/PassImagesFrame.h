#pragma once
// The documents of an element on a page of its card: a tree of categories and documents with
// their previews; categories made, renamed and deleted, documents added, edited, deleted, viewed
// or (PDF) saved to disk, each change written to the server at once (server Images).
#include <QDateTime>
#include <QPixmap>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

class QToolButton;
class TTreeGrid;
class TTreeNode;

struct TPassImageNode
{
    int Id = 0;
    int ParentId = 0;
    bool IsCat = false;
    QString Caption;
    int ImageIndex = -1;
    QString PicExt;
    QDateTime WhenLoaded;
};

class TPassImagesFrame : public QWidget
{
public:
    explicit TPassImagesFrame(QWidget *Parent);
    ~TPassImagesFrame() override;

    // The element and the user's level of "Dat_Images": 0 hides the frame, 1 leaves viewing and
    // saving, 2 every button; the tree and buttons are made and, above 0, the tree is read,
    // unless Later (LoadImages makes and reads them then).
    void InitImagesFrame(int aId, int Acc, bool Later = false);
    // Makes the tree and the buttons when they are not made yet (none before).
    void Make();
    // Reads the tree again; the focused row (same id and kind) is focused again when still there.
    void LoadImages();

    void NewCatBtnClick();
    void NewSubCatBtnClick();
    void AddImgBtnClick();
    void EditImageBtnClick();
    void DelImageBtnClick();
    void OpenImageBtnClick();

    TTreeGrid *ImagesVST = nullptr;
    QToolButton *NewCatBtn = nullptr, *NewSubCatBtn = nullptr, *AddImgBtn = nullptr, *EditImageBtn = nullptr, *OpenImageBtn = nullptr,
                *DelImageBtn = nullptr;
    QVector<QPixmap> ImagesList;
    int fId = 0;
    int fAcc = 0;

    // The focused row's record; none.
    TPassImageNode *Focused() const;

private:
    void ShowButtons();
    void NewCategory(int Parent);
    void FocusChanged();

    std::vector<std::unique_ptr<TPassImageNode>> fRows;
};
