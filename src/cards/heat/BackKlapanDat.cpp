/*
 * Adds a check valve's own fields to the common pipe equipment card. The constructor creates the
 * controls, places them in the base form's layout and binds the data controls to named Info
 * fields. On showing, the materials list is filled before the base class takes over, because the
 * stored material is chosen by id among the entries. The access step then covers inherited and own
 * controls alike, and PrintTexts collects what the controls show.
 */
#include "cards/heat/BackKlapanDat.h"
#include "refbooks/RefBooks.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Both the list filled in FormShow and the editor opened by MaterBtnClick use this key, so the
// user edits the same book the list offers.
const QString kMatBook = QStringLiteral("TMatForm");
const QString kNoMaterial = QStringLiteral("Не указано");

// Gives each caption its position as item data: for "клапан", "затвор" the codes are 0 and 1.
// Reordering the captions would change the codes they carry, so new ones belong at the end.
QComboBox *ItemsList(QWidget *Parent, const char *Name, std::initializer_list<const char *> Items)
{
    auto *list = new QComboBox(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    int i = 0;
    for (const char *item : Items)
        list->addItem(QString::fromUtf8(item), i++);
    return list;
}

} // namespace

TBackKlapanForm::TBackKlapanForm(QWidget *Owner) : TPipeEquipCard(Owner, obBackKlapan)
{
    resize(520, 580);
    DiamEdit = new QLineEdit(MainPage);
    DiamEdit->setObjectName(QStringLiteral("DiamEdit"));
    FloatField(DiamEdit);
    PlaceCBox = ItemsList(MainPage, "PlaceCBox", {"на подающей", "на обратной"});
    TypeCBox = ItemsList(MainPage, "TypeCBox", {"клапан", "затвор"});
    VidCBox = ItemsList(MainPage, "VidCBox", {"проходной", "угловой"});
    DateSetupEdit = new QLineEdit(MainPage);
    CardDateEdit(DateSetupEdit);
    auto *mat = new QWidget(MainPage);
    auto *matRow = new QHBoxLayout(mat);
    matRow->setContentsMargins(0, 0, 0, 0);
    MatCBox = new QComboBox(mat);
    MatCBox->setObjectName(QStringLiteral("MatCBox"));
    MaterBtn = new QToolButton(mat);
    MaterBtn->setText(QStringLiteral("..."));
    MaterBtn->setToolTip(QStringLiteral("Редактирование списка материалов"));
    matRow->addWidget(MatCBox, 1);
    matRow->addWidget(MaterBtn);
    MarkaEdit = new QLineEdit(MainPage);
    MarkaEdit->setObjectName(QStringLiteral("MarkaEdit"));
    DBMemo3 = new QPlainTextEdit(MainPage);
    // The geodetic height follows the diameter on this card.
    MainLayout->insertRow(1, QStringLiteral("Диаметр, мм"), DiamEdit);
    MainLayout->addRow(QStringLiteral("Место установки"), PlaceCBox);
    MainLayout->addRow(QStringLiteral("Тип"), TypeCBox);
    MainLayout->addRow(QStringLiteral("Дата ввода"), DateSetupEdit);
    MainLayout->addRow(QStringLiteral("Вид исполнения"), VidCBox);
    MainLayout->addRow(QStringLiteral("Материал"), mat);
    MainLayout->addRow(QStringLiteral("Марка"), MarkaEdit);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo3);
    // The field names differ from the control names in places: TypeCBox is bound to "Tip", VidCBox
    // to "Vid" and DBMemo3 to "DopInfo". The last argument repeats the row's label, so change both
    // together.
    Bind(DiamEdit, TCardData::Info, QStringLiteral("Diam"), TCardFieldKind::Float, QStringLiteral("Диаметр, мм"));
    Bind(MarkaEdit, TCardData::Info, QStringLiteral("Marka"), TCardFieldKind::Text, QStringLiteral("Марка"));
    Bind(DateSetupEdit, TCardData::Info, QStringLiteral("DateSetup"), TCardFieldKind::Date, QStringLiteral("Дата ввода"));
    Bind(MatCBox, TCardData::Info, QStringLiteral("Material"), TCardFieldKind::List, QStringLiteral("Материал"));
    Bind(PlaceCBox, TCardData::Info, QStringLiteral("Place"), TCardFieldKind::List, QStringLiteral("Место установки"));
    Bind(TypeCBox, TCardData::Info, QStringLiteral("Tip"), TCardFieldKind::List, QStringLiteral("Тип"));
    Bind(VidCBox, TCardData::Info, QStringLiteral("Vid"), TCardFieldKind::List, QStringLiteral("Вид исполнения"));
    Bind(DBMemo3, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    connect(MaterBtn, &QToolButton::clicked, this, [this] { MaterBtnClick(); });
}

void TBackKlapanForm::FormShow()
{
    // The materials first, so that the load chooses the stored one among them.
    MatCBox->clear();
    // The first entry added to an empty combo box becomes the current one, so "Не указано" with id
    // 0 stands until the load picks another. Clearing beforehand keeps a repeated show from
    // doubling the entries.
    MatCBox->addItem(kNoMaterial, 0);
    for (const TRefBookRow &r : RefBookRows(kMatBook))
        MatCBox->addItem(r.Caption, r.Id);
    TPipeEquipCard::FormShow();
}

void TBackKlapanForm::LoadOwn()
{
    Tag = 1;
}

void TBackKlapanForm::MaterBtnClick()
{
    EditRefBookList(kMatBook, this, MatCBox, kNoMaterial);
}

bool TBackKlapanForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == MarkaEdit && Event->type() == QEvent::MouseButtonDblClick) {
        NameEditDblClick();
        // A double click on the mark runs the same handler as one on the name. Returning true
        // stops the event here, so the line edit does not also select a word.
        return true;
    }
    return TPipeEquipCard::eventFilter(Watched, Event);
}

void TBackKlapanForm::ApplyAccessOwn()
{
    // Levels 0 and 1 alike: every data control disabled; level 2 leaves them as they are.
    if (GetAccType(QStringLiteral("Dat_BackKlapan_Main"), IdKontur) >= 2)
        return;
    // The list includes controls made by the base card, such as the name, the height and the
    // address buttons, since one key governs the whole card.
    SetAccess({NameEdit, GeoEdit, DBMemo3, DateSetupEdit, DiamEdit, MarkaEdit, TypeCBox, VidCBox, PlaceCBox, MatCBox, DateBEdit, DateEEdit,
               AddressBtn, DelAddressSB},
              0);
    // The button opens the materials book itself, so disabling the combo box alone would still
    // leave the book open to editing from a read-only card.
    MaterBtn->setEnabled(false);
}

// The keys are the names of the print form's fields; the address one has no "Memo" ending. Lists
// give their captions and not their codes, so a place with code 1 prints as "на обратной". Unsaved
// changes are printed too, since the texts come from the controls.
QMap<QString, QString> TBackKlapanForm::PrintTexts() const
{
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},          {QStringLiteral("DiamMemo"), DiamEdit->text()},
            {QStringLiteral("TipMemo"), TypeCBox->currentText()},  {QStringLiteral("VidMemo"), VidCBox->currentText()},
            {QStringLiteral("PlaceMemo"), PlaceCBox->currentText()}, {QStringLiteral("MaterialMemo"), MatCBox->currentText()},
            {QStringLiteral("MarkaMemo"), MarkaEdit->text()},      {QStringLiteral("DateSetupMemo"), DateSetupEdit->displayText()},
            {QStringLiteral("DopInfoMemo"), DBMemo3->toPlainText()}, {QStringLiteral("Address"), AddressEdit->text()}};
}
