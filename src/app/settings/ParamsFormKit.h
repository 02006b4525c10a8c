#pragma once
// Builders of the settings dialog's page controls: rows of a caption and a field, groups, radio
// groups, colour swatches and font previews.
#include "app/settings/ParamsForm.h"

#include <QFrame>
#include <QStringList>
#include <functional>

class QBoxLayout;
class QFont;

// A colour sample (0x00BBGGRR in its property "Color") that reports mouse presses and releases.
class TSwatch : public QFrame
{
public:
    explicit TSwatch(QWidget *Parent);
    std::function<void()> OnPress;
    std::function<void()> OnRelease;

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
};

void SetSwatch(QFrame *Swatch, int Color);
int SwatchColor(const QFrame *Swatch);
// A preview label's font and text colour.
void SetPreview(QLabel *Preview, const QFont &Font, int Color);
// A number as the float fields show it: the shortest general form in the locale's notation.
QString FloatText(double Value);
// Selects the item of a colour list with that colour, adding a custom item when none has it.
void SelectColorItem(QComboBox *List, int Color);

struct TPageKit
{
    explicit TPageKit(QWidget *Page);
    TPageKit(QGroupBox *GroupBox, QVBoxLayout *Layout) : Box(GroupBox), L(Layout) {}

    QGroupBox *Box = nullptr;
    QVBoxLayout *L;

    TPageKit Group(const QString &Caption);
    QCheckBox *Check(const QString &Caption, const QString &Hint = QString());
    // Float fields filter the keys unless Filter is false; Unit, when given, gets a label after
    // the field.
    QLineEdit *Float(const QString &Caption, bool Filter, QLabel **Unit = nullptr, const QString &UnitText = QString());
    QLineEdit *Int(const QString &Caption, bool DigitsOnly);
    QLineEdit *Text(const QString &Caption);
    QComboBox *List(const QString &Caption, const QStringList &Items);
    QComboBox *ColorList(const QString &Caption);
    TRadioGroup *Radio(const QString &Caption, const QStringList &Items);
    QSpinBox *Spin(const QString &Caption, int Min, int Max);
    QLabel *Label(const QString &Caption);
    QLabel *Preview();
    QToolButton *Tool(const QString &Hint);
    TSwatch *Swatch(const QString &Caption, const QString &Hint, std::function<void()> OnPress);
    QLineEdit *ReadOnlyWithButton(const QString &Caption, QToolButton **Button, const QString &Hint);
    // Closes the page: the rest of its height stays empty.
    void End();

private:
    QHBoxLayout *Row(const QString &Caption);
};
