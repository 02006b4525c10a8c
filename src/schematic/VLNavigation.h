#pragma once
// The overview panel of the main window: a small picture of the whole schematic (free lines,
// roads, and the buildings or, with a network chosen, the consumers) with a red rectangle on the
// part the active schematic window shows. A click or a drag moves the rectangle; the window
// follows when the button is released.
#include <QImage>
#include <QWidget>

class TNavigationFrame;

// The paint box of the overview: the picture, and the mouse that moves the rectangle.
class TNavigationPBox : public QWidget
{
    Q_OBJECT
public:
    explicit TNavigationPBox(TNavigationFrame *Owner);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    // The rectangle's centre follows the mouse; with MoveWindow the window follows it.
    void Follow(QMouseEvent *Event, bool MoveWindow);
    TNavigationFrame *fOwner;
};

class TNavigationFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TNavigationFrame(QWidget *AOwner = nullptr);

    // Makes the overview picture and refreshes it.
    void Init();
    // Refreshes the rectangle for the active window; with _NeedRepaint also the picture.
    // Nothing while no schematic window is open or before Init.
    void UpdateNavigation(bool _NeedRepaint);
    // Places the red rectangle from the centre and size, kept inside the overview.
    void UpdateFrame();
    // Moves the active window to the chosen centre.
    void NavToSchem();
    // The centre taken from an overview point (signed: a drag past an edge clamps).
    void SetCentre(int X, int Y);

    int SchemScale() const { return oSchemScale; }
    float K() const { return k; }
    QRect EdgeRect() const;
    const QImage &Overview() const { return fBitmap; }

    QWidget *NavPanel;
    TNavigationPBox *NavigationPBox;
    QWidget *EdgeShape;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    int oSchemScale = 0;
    QImage fBitmap;
    bool fInited = false;
    float k = 1;
    int fW = 1, fH = 1;   // visible area's size in overview pixels
    int fCX = 0, fCY = 0; // its centre
};

// Fills the main window's seams of the panel and the schematic's refresh.
void InstallNavigation();
