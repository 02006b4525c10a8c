#pragma once
// The data card of a scheme text, "Надпись": the text, whether an element's caption shows the
// element's name, and the font of a text with a style of its own ("Настройки шрифта", disabled
// for a shared style). The card edits one working copy of the text's style, made at the load;
// "Style" is written as that style's JSON (empty for a shared style) only when it changed.
#include "internal_schemes/cards/BasePassports.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;
class TSOTextStyle;

class TEl_Text_PasspForm : public TGostBasePassportForm
{
public:
    TEl_Text_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    ~TEl_Text_PasspForm() override;

    // The colour dialog preset to the swatch's colour; a confirmed colour is taken.
    void ColorShMouseDown();
    // The card's working copy of the style; none before the load.
    const TSOTextStyle *WorkingStyle() const { return FS.get(); }
    int ShownColor() const { return fColor; }

    QCheckBox *ByParentCB;          // "Отображать заголовок элемента"
    QGroupBox *FontSettingsGB;      // "Настройки шрифта"
    QComboBox *FontsCB;             // "Имя"
    QLineEdit *HeightEdit;          // "Размер"
    QToolButton *ColorSh;           // "Цвет"
    QCheckBox *BoldCB, *ItalicCB, *UnderCB;

protected:
    void LoadOwn(TClientDataSet &Kind) override;
    bool CheckOwn() override;
    void WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit) override;
    void SavedOwn() override;
    void UpdateElement() override;

private:
    void ShowColor();
    // The style the controls describe (the working copy with the font controls applied).
    QString StyleText() const;

    std::unique_ptr<TSOTextStyle> FS;
    int fColor = 0;
    int fHeight = 12;
    bool fLoadedByParent = true;
    QString fLoadedStyle;
};
