/*
 * Edits a scheme text's caption, its link to the owning element's name and its font, by way of a
 * working copy of the style. LoadOwn makes that copy, fills the controls and remembers what they
 * showed; CheckOwn turns the typed size into a number, WriteOwn puts only differences into the
 * data set, and SavedOwn makes the saved state the new baseline. UpdateElement then carries the
 * same values to the text on the scheme. The load has to come first, because the copy does not
 * exist before it and both WriteOwn and UpdateElement read it.
 */
#include "internal_schemes/cards/EL_Text_Passport.h"
#include "internal_schemes/cards/EL_Passports.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "styles/SchemObjectsStyle.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TEl_Text_PasspForm::TEl_Text_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    SetUpElectricCard(*this, QStringLiteral("Надпись"));
    if (auto *label = qobject_cast<QLabel *>(MainLayout->labelForField(NameEdit)))
        label->setText(QStringLiteral("Текст"));
    ByParentCB = new QCheckBox(QStringLiteral("Отображать заголовок элемента"), MainPanel);
    MainLayout->addRow(ByParentCB);
    FontSettingsGB = new QGroupBox(QStringLiteral("Настройки шрифта"), MainPanel);
    auto *font = new QFormLayout(FontSettingsGB);
    FontsCB = new QComboBox(FontSettingsGB);
    FontsCB->setEditable(true);
    FontsCB->addItems(QFontDatabase::families());
    FontsCB->setEditText(QStringLiteral("Arial"));
    font->addRow(QStringLiteral("Имя"), FontsCB);
    HeightEdit = new QLineEdit(FontSettingsGB);
    MakeDigitsField(HeightEdit);
    font->addRow(QStringLiteral("Размер"), HeightEdit);
    ColorSh = new QToolButton(FontSettingsGB);
    ColorSh->setFixedSize(40, 20);
    ColorSh->setAutoRaise(false);
    font->addRow(QStringLiteral("Цвет"), ColorSh);
    auto *flags = new QHBoxLayout;
    BoldCB = new QCheckBox(QStringLiteral("Жирный"), FontSettingsGB);
    ItalicCB = new QCheckBox(QStringLiteral("Курсив"), FontSettingsGB);
    UnderCB = new QCheckBox(QStringLiteral("Подчеркнутый"), FontSettingsGB);
    for (QCheckBox *c : {BoldCB, ItalicCB, UnderCB})
        flags->addWidget(c);
    font->addRow(flags);
    MainLayout->addRow(FontSettingsGB);
    connect(ColorSh, &QToolButton::clicked, this, [this] { ColorShMouseDown(); });
}

// Defined here because the header only forward-declares TSOTextStyle, and unique_ptr needs the
// complete type to delete it.
TEl_Text_PasspForm::~TEl_Text_PasspForm() = default;

void TEl_Text_PasspForm::ShowColor()
{
    ColorSh->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;").arg(ColorToQColor(fColor).name()));
}

void TEl_Text_PasspForm::ColorShMouseDown()
{
    // The dialog works on a local copy, so a cancelled choice leaves fColor and the swatch as they
    // were.
    int c = fColor;
    if (PickColorDialog(c, this)) {
        fColor = c;
        ShowColor();
    }
}

void TEl_Text_PasspForm::LoadOwn(TClientDataSet &Kind)
{
    // Null when the card is not bound to a live text; the style then starts from the defaults and
    // the check box below is hidden.
    auto *text = dynamic_cast<TGostSchemeText *>(Element);
    // One working copy of the text's style (a card bound by ids: a personal default).
    FS = std::make_unique<TSOTextStyle>(0, 12, text ? text->Style().IsPersonal : true);
    if (text)
        FS->Assign(text->Style());
    // The explicit hidden flag set here is what later steps test with isHidden(). isVisible()
    // would not do, as it is also false while the window itself is not shown yet.
    ByParentCB->setVisible(text && dynamic_cast<TGostElement *>(text->Owner()));
    FontSettingsGB->setEnabled(FS->IsPersonal);
    FontsCB->setEditText(FS->Name.isEmpty() ? QStringLiteral("Arial") : FS->Name);
    HeightEdit->setText(QString::number(FS->Height));
    fHeight = FS->Height;
    fColor = FS->Color;
    ShowColor();
    BoldCB->setChecked(FS->IsBold);
    ItalicCB->setChecked(FS->IsItalic);
    UnderCB->setChecked(FS->IsUnderline);
    const TField *byParent = ByParentCB->isHidden() ? nullptr : Kind.FindField(u"ByParent");
    // A missing column or a null counts as true. A null therefore shows a checked box and stays
    // null in the row unless the user unchecks it.
    fLoadedByParent = !byParent || byParent->IsNull() || byParent->AsBoolean();
    ByParentCB->setChecked(fLoadedByParent);
    // Taken last, from the filled controls, so that defaults put in for display are part of the
    // baseline: an empty font name shown as "Arial" is not a change by itself.
    fLoadedStyle = StyleText();
}

QString TEl_Text_PasspForm::StyleText() const
{
    if (!FS || !FS->IsPersonal)
        return {};
    // A fresh copy takes over the whole working style before the controls are applied, so FS stays
    // untouched and comparing texts has no side effect.
    TSOTextStyle s(0, 12, true);
    s.Assign(*FS);
    s.Name = FontsCB->currentText();
    // The size comes from fHeight, not from the edit, so a newly typed size counts only after
    // CheckOwn has accepted it.
    s.Height = fHeight;
    s.Color = fColor;
    s.IsBold = BoldCB->isChecked();
    s.IsItalic = ItalicCB->isChecked();
    s.IsUnderline = UnderCB->isChecked();
    QJsonObject o;
    s.ToJSON(o);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool TEl_Text_PasspForm::CheckOwn()
{
    // A shared style cannot be edited here, so its size is not checked either.
    if (!FontSettingsGB->isEnabled())
        return true;
    bool ok = false;
    // Blanks around the number are dropped: " 14 " gives 14, while an empty text, "12.5" and "0"
    // are refused and leave fHeight at its former value.
    const int h = HeightEdit->text().trimmed().toInt(&ok);
    if (!ok || h < 1) {
        ShowMessage(QStringLiteral("Значение \"%1\" поля \"Размер\" не является целым числом больше нуля.").arg(HeightEdit->text()));
        HeightEdit->setFocus();
        return false;
    }
    fHeight = h;
    return true;
}

void TEl_Text_PasspForm::WriteOwn(TClientDataSet &Kind, const std::function<void()> &Edit)
{
    // A hidden check box (no element owns the text) neither reads nor writes its column.
    if (!ByParentCB->isHidden() && ByParentCB->isChecked() != fLoadedByParent) {
        Edit();
        Kind.FieldByName(u"ByParent").SetAsBoolean(ByParentCB->isChecked());
    }
    const QString style = StyleText();
    const TField *stored = Kind.FindField(u"Style");
    // For a shared style both texts are empty and the first test is false; the second one then
    // empties a style text still stored in the row. Edit() is called only inside the branches, so
    // an unchanged card does not start an edit here.
    if (style != fLoadedStyle || (stored && !FS->IsPersonal && !stored->AsString().isEmpty())) {
        Edit();
        Kind.FieldByName(u"Style").SetAsString(style);
    }
}

void TEl_Text_PasspForm::SavedOwn()
{
    // Without a new baseline, a second save would compare with the state at the load and write the
    // same values again.
    fLoadedByParent = ByParentCB->isChecked();
    fLoadedStyle = StyleText();
}

void TEl_Text_PasspForm::UpdateElement()
{
    auto *text = dynamic_cast<TGostSchemeText *>(Element);
    if (!text)
        return;
    text->SetText(NameEdit->text());
    if (!ByParentCB->isHidden())
        text->SetByParent(ByParentCB->isChecked());
    // Both the copy made at the load and the style the text has now must be personal; otherwise
    // the font setters below would be applied to a shared style.
    if (!FS->IsPersonal || !text->Style().IsPersonal)
        return;
    // The working copy is brought up to date first, so WorkingStyle() agrees with what the text
    // receives.
    FS->Name = FontsCB->currentText();
    FS->Height = fHeight;
    FS->Color = fColor;
    FS->IsBold = BoldCB->isChecked();
    FS->IsItalic = ItalicCB->isChecked();
    FS->IsUnderline = UnderCB->isChecked();
    text->SetFontName(FS->Name);
    text->SetHeight(FS->Height);
    text->SetColor(FS->Color);
    text->SetBold(FS->IsBold);
    text->SetItalic(FS->IsItalic);
    text->SetUnderline(FS->IsUnderline);
}
