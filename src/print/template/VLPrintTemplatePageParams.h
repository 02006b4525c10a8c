#pragma once
// The page parameters dialog of the print template designer: name, sheet size, orientation,
// margins and the printable area's colour. Everything is checked before anything changes.
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TPrintShablon;

class TPrintPageParams : public QDialog
{
    Q_OBJECT
public:
    TPrintPageParams(TPrintShablon *Shablon, QWidget *Owner);

    // Fills the fields from the template (done when the dialog is shown).
    void FormShow();
    // A format's name in the list fills the width and height.
    void sizePageChange(const QString &Text);
    // The colour dialog; the chosen colour goes to the template at once.
    void edColorClick();
    // "Готово": checks the entries, applies them and closes; a refused entry changes nothing.
    void Button1Click();
    // 0 portrait, 1 landscape.
    int OrientationIndex() const;
    void SetOrientationIndex(int Index);

    QLineEdit *CaptionEdit;
    QComboBox *sizePage;
    QLineEdit *edWidth;
    QLineEdit *edHeight;
    QRadioButton *rbPortrait;
    QRadioButton *rbLandscape;
    QSpinBox *top;
    QSpinBox *bottom;
    QSpinBox *left;
    QSpinBox *right;
    QLineEdit *edColor;
    QPushButton *Button1;
    // The name shown or typed, read by the designer after the dialog closes.
    QString Caption;
    // The colour dialog preset to the colour; false when cancelled (tests replace it).
    std::function<bool(int &Color)> PickColor;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowColor(int Color);

    TPrintShablon *fShablon;
};
