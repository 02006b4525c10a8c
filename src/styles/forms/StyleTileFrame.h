#pragma once
// One tile of a style list: a bevelled panel with a preview, the caption under it and a check box
// that marks the tile for export. A click on the tile, its caption or its preview toggles it
// active; the list keeps at most one tile active.
#include <QFrame>
#include <QList>
#include <functional>

class QCheckBox;
class QLabel;
class QPainter;
class TClientDataSet;

class TStyleTileFrame : public QFrame
{
    Q_OBJECT
public:
    // Tile of w x h pixels with a preview of pw x ph.
    TStyleTileFrame(QWidget *AOwner, int w, int h, int pw, int ph);

    QFrame *Panel1;
    QWidget *PaintBox;
    QLabel *CapLabel;
    QCheckBox *IsCheckCB;
    int Id = 0;
    // Called before the tile becomes active (the list makes every tile inactive).
    std::function<void()> OnActivating;

    bool Active() const { return fActive; }
    // Nothing when unchanged; light blue when active, white when not.
    void SetActive(bool Value);
    bool IsChecked() const;
    void PreviewImageClick();
    // Fills the tile from a row ("Frame_" + its id, id, caption, the style); with none, re-reads
    // the tile's style from the server.
    void UpdateInfo(TClientDataSet *_DS);

protected:
    // The LineStyles mode that positions one style of the tile's kind.
    virtual int OneMode() const = 0;
    // Positions and opens the tile's own row; the caller closes it.
    virtual TClientDataSet &OpenOwnRow();
    // Reads the tile's style from the row.
    virtual void LoadStyle(TClientDataSet &DS) = 0;
    // Draws the preview on the paint box.
    virtual void PaintBoxPaint(QPainter &p) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool fActive = false;
};

// The first active tile, or none.
template <class T>
T *FirstActiveTile(const QList<T *> &Tiles)
{
    for (T *t : Tiles)
        if (t->Active())
            return t;
    return nullptr;
}

template <class T>
void DeactivateTiles(const QList<T *> &Tiles)
{
    for (T *t : Tiles)
        t->SetActive(false);
}
