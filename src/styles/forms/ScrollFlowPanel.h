#pragma once
// A scrolling panel whose children (tiles) flow into rows: a tile starts a new row when its right
// edge would not stay left of the panel's width less 3 pixels; tiles touch within a row and rows
// are 1 pixel apart.
#include <QList>
#include <QScrollArea>

class TScrollFlowPanel : public QScrollArea
{
    Q_OBJECT
public:
    explicit TScrollFlowPanel(QWidget *parent = nullptr);

    // Makes the control the last child (the panel takes it over) and places it.
    void Add(QWidget *AControl);
    // Takes the control out (without freeing it) and lays the rest out again; nothing for a
    // control that is not a child.
    void Delete(QWidget *AControl);
    // Frees every child.
    void Clear();
    const QList<QWidget *> &Tiles() const { return fTiles; }
    // The children of one class, in order.
    template <class T>
    QList<T *> TilesOf() const
    {
        QList<T *> out;
        for (QWidget *w : fTiles)
            if (auto *t = qobject_cast<T *>(w))
                out << t;
        return out;
    }
    // Places every child again.
    void Relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Sizes the scrolled area to its children.
    void FitBox();
    QWidget *fBox;
    QList<QWidget *> fTiles;
};
