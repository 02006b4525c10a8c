/*
 * Edits a template's name, sheet size, orientation, margins and colour. FormShow copies the
 * template into the controls at each showing, and Button1Click checks everything before writing
 * anything back. The width and height boxes hold the sides in portrait order whatever the
 * orientation, so both methods exchange them for a landscape sheet and must stay in step. The
 * colour is the exception: it goes to the template as soon as it is picked.
 */
#include "print/template/VLPrintTemplatePageParams.h"
#include "geo/VLGeometry.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "print/template/VLPrintTemplate.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {
// Limits for either side of the sheet, both inclusive; the refusal message in Button1Click is
// built from the same constants.
constexpr int kMinSheetMM = 10;
constexpr int kMaxSheetMM = 2000;

QSpinBox *MarginSpin(QWidget *Parent, const char *Name)
{
    auto *s = new QSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    // The full int range lets a negative margin be typed and kept, so that Button1Click can refuse
    // it with a message; Qt's default range of 0 to 99 would clip the value silently.
    s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    s->setValue(5);
    return s;
}

// A whole number of millimetres in the sheet's range; false for anything else.
bool SheetSide(const QLineEdit *Edit, int &MM)
{
    bool ok = false;
    // toInt fails on empty text, on a fraction such as 210.5 and on overflow; ok then turns false
    // and the side is refused.
    MM = Edit->text().trimmed().toInt(&ok);
    return ok && MM >= kMinSheetMM && MM <= kMaxSheetMM;
}
} // namespace

TPrintPageParams::TPrintPageParams(TPrintShablon *Shablon, QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), fShablon(Shablon)
{
    setObjectName(QStringLiteral("PrintPageParams"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // Held as a replaceable function that returns false when nothing was picked and otherwise
    // changes c in place.
    PickColor = [this](int &c) { return PickColorDialog(c, this); };

    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Название:"), this));
    name->addWidget(CaptionEdit, 1);

    auto *paper = new QGroupBox(QStringLiteral("Бумага"), this);
    sizePage = new QComboBox(paper);
    sizePage->setObjectName(QStringLiteral("sizePage"));
    for (const TFormat &f : PaperFormats())
        sizePage->addItem(QString::fromLatin1(f.name));
    // A provisional choice until FormShow sets the template's own. The change signal is not
    // connected yet, so the size boxes stay empty.
    sizePage->setCurrentIndex(3);
    edWidth = new QLineEdit(paper);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    edHeight = new QLineEdit(paper);
    edHeight->setObjectName(QStringLiteral("edHeight"));
    auto *paperForm = new QFormLayout(paper);
    paperForm->addRow(QStringLiteral("Размер:"), sizePage);
    const auto withMM = [paper](QLineEdit *e) {
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(new QLabel(QStringLiteral("мм"), paper));
        return row;
    };
    paperForm->addRow(QStringLiteral("Ширина:"), withMM(edWidth));
    paperForm->addRow(QStringLiteral("Высота:"), withMM(edHeight));
    connect(sizePage, &QComboBox::currentTextChanged, this, &TPrintPageParams::sizePageChange);

    auto *orient = new QGroupBox(QStringLiteral("Ориентация"), this);
    orient->setObjectName(QStringLiteral("rgOrientation"));
    rbPortrait = new QRadioButton(QStringLiteral("книжная"), orient);
    rbLandscape = new QRadioButton(QStringLiteral("альбомная"), orient);
    auto *orientBox = new QVBoxLayout(orient);
    orientBox->addWidget(rbPortrait);
    orientBox->addWidget(rbLandscape);

    auto *fields = new QGroupBox(QStringLiteral("Поля, мм"), this);
    top = MarginSpin(fields, "top");
    bottom = MarginSpin(fields, "bottom");
    left = MarginSpin(fields, "left");
    right = MarginSpin(fields, "right");
    edColor = new QLineEdit(fields);
    edColor->setObjectName(QStringLiteral("edColor"));
    edColor->setReadOnly(true);
    // QLineEdit has no click signal, so the mouse release is caught in eventFilter to open the
    // colour choice.
    edColor->installEventFilter(this);
    auto *fieldsForm = new QFormLayout(fields);
    fieldsForm->addRow(QStringLiteral("верхнее:"), top);
    fieldsForm->addRow(QStringLiteral("нижнее:"), bottom);
    fieldsForm->addRow(QStringLiteral("левое:"), left);
    fieldsForm->addRow(QStringLiteral("правое:"), right);
    fieldsForm->addRow(QStringLiteral("цвет:"), edColor);

    Button1 = new QPushButton(QStringLiteral("Готово"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TPrintPageParams::Button1Click);

    auto *middle = new QHBoxLayout;
    auto *leftCol = new QVBoxLayout;
    leftCol->addWidget(paper);
    leftCol->addWidget(orient);
    middle->addLayout(leftCol);
    middle->addWidget(fields);
    auto *main = new QVBoxLayout(this);
    main->addLayout(name);
    main->addLayout(middle);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    main->addLayout(buttons);
    setFixedSize(413, 336);
}

void TPrintPageParams::showEvent(QShowEvent *Event)
{
    FormShow();
    QDialog::showEvent(Event);
    if (parentWidget()) {
        const QPoint c = parentWidget()->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
}

bool TPrintPageParams::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == edColor && Event->type() == QEvent::MouseButtonRelease) {
        edColorClick();
        // The release is consumed here and does not reach the edit; all other events go on to the
        // base class.
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

int TPrintPageParams::OrientationIndex() const
{
    return rbLandscape->isChecked() ? 1 : 0;
}

// Any index but 1 selects portrait. The two buttons share a parent, so Qt unchecks the other one
// by itself.
void TPrintPageParams::SetOrientationIndex(int Index)
{
    (Index == 1 ? rbLandscape : rbPortrait)->setChecked(true);
}

void TPrintPageParams::ShowColor(int Color)
{
    // The colour is shown as the edit's background; no text is written into it.
    edColor->setStyleSheet(QStringLiteral("background-color: %1;").arg(ColorToQColor(Color).name()));
}

void TPrintPageParams::FormShow()
{
    const QString name = fShablon->Caption().isEmpty() ? QStringLiteral("Новый лист") : fShablon->Caption();
    CaptionEdit->setText(name);
    // Any stored value other than 1 is treated as portrait.
    const int orientation = fShablon->Orientation() == 1 ? 1 : 0;
    SetOrientationIndex(orientation);
    // The current sheet in portrait order; the orientation beside it exchanges it again.
    const int w = fShablon->SizeFieldXMM();
    const int h = fShablon->SizeFieldYMM();
    // Without the blocker, choosing the format would run sizePageChange, and the format's standard
    // sides would be written into the boxes. It lasts until the method returns.
    const QSignalBlocker block(sizePage);
    // A stored index outside the list is brought to its nearest end, so some format is selected
    // even then.
    sizePage->setCurrentIndex(std::clamp(fShablon->IndexList, 0, sizePage->count() - 1));
    // A landscape sheet of 297 by 210 shows 210 as width and 297 as height; Button1Click exchanges
    // them back.
    edWidth->setText(QString::number(orientation == 1 ? h : w));
    edHeight->setText(QString::number(orientation == 1 ? w : h));
    top->setValue(fShablon->TopMarginMM());
    bottom->setValue(fShablon->BottomMarginMM());
    left->setValue(fShablon->LeftMarginMM());
    right->setValue(fShablon->RightMarginMM());
    ShowColor(fShablon->color);
    Caption = name;
}

void TPrintPageParams::sizePageChange(const QString &Text)
{
    // Selecting a format overwrites both boxes, including sides typed by hand; a text that matches
    // no format leaves them alone.
    for (const TFormat &f : PaperFormats())
        if (Text == QLatin1String(f.name)) {
            edWidth->setText(QString::number(f.width));
            edHeight->setText(QString::number(f.height));
        }
}

void TPrintPageParams::edColorClick()
{
    int c = fShablon->color;
    // An unset picker and a cancelled choice both end here, with the template and the swatch
    // unchanged.
    if (!PickColor || !PickColor(c))
        return;
    ShowColor(c);
    // Stored and repainted at once, without waiting for the button, so closing the dialog
    // afterwards keeps the new colour.
    fShablon->color = c;
    fShablon->Repaint();
}

void TPrintPageParams::Button1Click()
{
    const QString name = CaptionEdit->text();
    // Trimming serves only this test for a blank name; the text is stored as typed, outer spaces
    // included.
    if (name.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Укажите название шаблона"));
        return;
    }
    int w = 0, h = 0;
    // This check and the next come before the first setter, so a refused entry leaves the template
    // untouched and the dialog open.
    if (!SheetSide(edWidth, w) || !SheetSide(edHeight, h)) {
        ShowMessage(QStringLiteral("Размер листа должен быть от %1 до %2 мм").arg(kMinSheetMM).arg(kMaxSheetMM));
        return;
    }
    // Zero passes: a sheet may have no margin on a side.
    if (top->value() < 0 || bottom->value() < 0 || left->value() < 0 || right->value() < 0) {
        ShowMessage(QStringLiteral("Укажите положительное значение"));
        return;
    }
    fShablon->SetCaption(name);
    // The boxes are in portrait order, so 210 by 297 with landscape chosen is stored as 297 wide
    // and 210 high.
    double x = MMToPix(w), y = MMToPix(h);
    if (OrientationIndex() == 1)
        std::swap(x, y);
    fShablon->SetSizeFieldX(x);
    fShablon->SetSizeFieldY(y);
    fShablon->SetTopMargin(MMToPix(top->value()));
    fShablon->SetBottomMargin(MMToPix(bottom->value()));
    fShablon->SetLeftMargin(MMToPix(left->value()));
    fShablon->SetRightMargin(MMToPix(right->value()));
    // Kept so that FormShow can select the same format next time; the sides are stored separately
    // and may differ from that format's.
    fShablon->IndexList = sizePage->currentIndex();
    fShablon->SetOrientationOnly(OrientationIndex());
    fShablon->Repaint();
    // The accepted name is also left on the form, where FormShow had put the initial one.
    Caption = name;
    accept();
}
