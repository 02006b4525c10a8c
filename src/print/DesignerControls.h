#pragma once
// The frame and colour controls the print and report designers share: the owner-drawn list of
// the five line types, the list of line widths in millimetres, the colour buttons that keep the
// colour last chosen in the dialog, and the frame button whose action follows the last choice.
#include "print/VLBlockFrame.h"
#include <QComboBox>
#include <QToolButton>
#include <functional>

class QAction;
class QToolBar;

// "Изменить тип линии": items "0" to "4", each drawn with a sample of its line.
class TFrameLineTypeCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TFrameLineTypeCombo(QWidget *Parent = nullptr);
};

// "Изменить толщину линии, мм": 0.1 to 5 in the locale's number format, the second chosen.
QComboBox *MakeFrameWidthCombo(QWidget *Parent);
// The number of a width box's text in millimetres; false for text that is not a number.
bool ParseFrameWidthMM(const QString &Text, double &MM);

// A colour button: a left click hands the stored colour to Apply; the right button opens the
// colour dialog, and an OK stores the colour, repaints the stripe and applies it. ShowColor
// repaints the stripe only: the stored colour stays.
class TColorButton : public QToolButton
{
    Q_OBJECT
public:
    TColorButton(const QString &Caption, const QString &Hint, QWidget *Parent = nullptr);
    int Color() const { return fColor; }
    void SetColor(int Value);
    // The glyph's stripe in a colour (0x00BBGGRR).
    void ShowColor(int Value);
    int ShownColor() const { return fShown; }
    std::function<void(int Color)> Apply;

protected:
    void mousePressEvent(QMouseEvent *Event) override;

private:
    void PickColor();
    QString fCaption;
    int fColor = 0;
    int fShown = 0;
};

// "Все границы": a drop-down of the six frame actions ("Рамка"); choosing one makes it the
// button's action, so that a click on the button repeats it. Apply gets the chosen sides.
class TFrameButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TFrameButton(QWidget *Parent = nullptr);
    // The action of a side kind (acLeftFrame .. acNoFrame).
    QAction *FrameAction(TVLFrameType Type) const;
    std::function<void(TVLFrameType)> Apply;

private:
    QAction *fActions[6] = {};
};
