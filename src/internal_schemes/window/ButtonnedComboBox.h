#pragma once
// A combo box whose items carry image buttons before their text (the layers' lock and
// visibility): a press on a button in the open list toggles it and reports it without choosing
// the item; a press in the gap between buttons does nothing; a press on the text chooses the item
// as usual. The closed box shows the current item's buttons too.
#include <QComboBox>
#include <QIcon>
#include <QVector>

class TButtonedComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TButtonedComboBox(QWidget *Parent = nullptr);

    int ButtonSize = 16;
    int ButtonInterval = 2;
    // The pictures of every button, released and pressed, in button order.
    struct TButtonImages
    {
        QIcon Normal;
        QIcon Pressed;
    };
    QVector<TButtonImages> Buttons;

    // Adds an item with every button released.
    void AddItem(const QString &Text, int Id);
    bool IsPressed(int Item, int Button) const;
    void SetPressed(int Item, int Button, bool Pressed);
    // The button under X pixels from the item's left edge; -1 in a gap or past the buttons.
    int ButtonAt(int X) const;
    // Width of the buttons' strip.
    int ButtonsWidth() const { return int(Buttons.size()) * (ButtonSize + ButtonInterval); }
    // A press at a point of the open list: true when it fell on the buttons' strip (a button
    // toggled and reported, or a gap), so that the item is not chosen.
    bool PressInList(const QPoint &ViewportPos);

signals:
    void ButtonPressed(int ItemIndex, int ButtonIndex);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The item's picture of its buttons (the closed box shows it).
    void UpdateIcon(int Item);
};
