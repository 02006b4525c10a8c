/*
 * Edits a relay protection record: the table passed to the base covers the simple fields, while
 * the two settings and the owning organisation are handled here. LoadOwn fills these controls and
 * remembers their state, CheckOwn demands two readable numbers, and WriteOwn stores a new record
 * in full but in an existing one just the changed values. RzSettingValue serves both the check and
 * the write, so they read a text the same way.
 */
#include "cards/electric/journals/EL_EditRZ.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/RefBooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace {

const QString kRzNone = QStringLiteral("не задано");

// A setting's text as a number; false for an empty or unreadable text.
bool RzSettingValue(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    // NAN is the fallback for text that can't be read, so the finiteness test below rejects it
    // along with infinities.
    Value = StrToFloatAnySep(t, NAN);
    return std::isfinite(Value);
}

// A null setting shows as an empty field, distinct from a stored 0; CheckOwn then asks for a value
// before the record can be saved.
QString RzSettingText(const QVariant &V)
{
    return V.isNull() ? QString() : FloatFieldText(V.toDouble());
}

} // namespace

TEl_EditRZForm::TEl_EditRZForm(QWidget *Parent)
    : TElRecordDialog(Parent, QStringLiteral("РЗиА"),
                      {{"Тип", "TipEdit", TElCtl::Edit, "Tip"},
                       {"Дата ввода в эксплуатацию", "DateSetupDTP", TElCtl::Date, "DateSetup"},
                       {"Дата последнего ТО", "DateTODTP", TElCtl::Date, "DateTO"},
                       {"Примечание", "DopInfoMemo", TElCtl::Memo, "Prim"}})
{
    UstavkaIEdit = new QLineEdit(this);
    UstavkaIEdit->setObjectName(QStringLiteral("UstavkaIEdit"));
    UstavkaTEdit = new QLineEdit(this);
    UstavkaTEdit->setObjectName(QStringLiteral("UstavkaTEdit"));
    MakeFloatField(UstavkaIEdit);
    MakeFloatField(UstavkaTEdit);
    // The settings go in at rows 1 and 2, between the type and the dates.
    fForm->insertRow(1, QStringLiteral("Уставка по току, A"), UstavkaIEdit);
    fForm->insertRow(2, QStringLiteral("Уставка по времени, сек"), UstavkaTEdit);
    auto *prinRow = new QWidget(this);
    auto *h = new QHBoxLayout(prinRow);
    h->setContentsMargins(0, 0, 0, 0);
    PrinCBox = new QComboBox(prinRow);
    PrinCBox->setObjectName(QStringLiteral("PrinCBox"));
    PrinsBtn = new QToolButton(prinRow);
    PrinsBtn->setObjectName(QStringLiteral("PrinsBtn"));
    PrinsBtn->setText(QStringLiteral("..."));
    PrinsBtn->setToolTip(QStringLiteral("Редактирование списка"));
    h->addWidget(PrinCBox, 1);
    h->addWidget(PrinsBtn);
    // By now the rows are type 0, settings 1 and 2, dates 3 and 4, note 5; inserting at 5 puts the
    // owner after the dates and moves the note to 6.
    fForm->insertRow(5, QStringLiteral("Принадлежность"), prinRow);
    connect(PrinsBtn, &QToolButton::clicked, this,
            [this] { RunShowingErrors([this] { EditRefBookList(QStringLiteral("TPrinForm"), this, PrinCBox, kRzNone); }); });
    // The current setting first, then the note, the type, the time setting, the dates, the owner.
    QWidget *order[] = {UstavkaIEdit, Control(QStringLiteral("DopInfoMemo")), Control(QStringLiteral("TipEdit")), UstavkaTEdit,
                        Control(QStringLiteral("DateSetupDTP")), Control(QStringLiteral("DateTODTP")), PrinCBox};
    // setTabOrder links one pair at a time, so the chain is built from neighbours, starting with
    // the second widget.
    for (int i = 1; i < int(std::size(order)); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(380, 330);
}

QVector<TServerArg> TEl_EditRZForm::Args(int RecId, int Mode) const
{
    return {RecId, IdParent, ObjectArg(), IdSchem, Mode};
}

void TEl_EditRZForm::LoadOwn(TClientDataSet &Set)
{
    // -1 stands for no stored owner, used both for a new record and for a null field; a stored 0
    // is passed on as 0.
    QVariant prin = -1;
    if (Id > 0) {
        UstavkaIEdit->setText(RzSettingText(Set.FieldByName("UstavkaI").Value()));
        UstavkaTEdit->setText(RzSettingText(Set.FieldByName("UstavkaT").Value()));
        const TField &p = Set.FieldByName("Prin");
        prin = p.IsNull() ? QVariant(-1) : QVariant(p.AsInteger());
    }
    // Taken after the texts are set, so WriteOwn compares like with like and an untouched setting
    // isn't parsed and stored again.
    fLoadedI = UstavkaIEdit->text();
    fLoadedT = UstavkaTEdit->text();
    // The organisations come in cdsDop; the record's set stays as it is.
    FillRefBookList(QStringLiteral("TPrinForm"), PrinCBox, kRzNone, prin);
    // Read back from the list once it is filled: if the stored organisation can't be shown, the
    // selection still equals this value and a save leaves the field alone.
    fLoadedPrin = PrinCBox->currentData();
}

bool TEl_EditRZForm::CheckOwn()
{
    double v = 0;
    const std::pair<QLineEdit *, const char *> settings[] = {{UstavkaIEdit, "Уставка по току, A"}, {UstavkaTEdit, "Уставка по времени, сек"}};
    // Checks the current setting first and stops at the first bad one, so one message appears and
    // the focus lands on the field it names.
    for (const auto &[edit, label] : settings)
        if (!RzSettingValue(edit->text(), v)) {
            ShowMessage(QStringLiteral("%1\n\"%2\": %3").arg(kElSaveError, QString::fromUtf8(label),
                                                              edit->text().trimmed().isEmpty() ? QStringLiteral("значение не задано")
                                                                                               : QStringLiteral("\"%1\" не является числом").arg(edit->text())));
            edit->setFocus();
            return false;
        }
    return true;
}

void TEl_EditRZForm::WriteOwn(TClientDataSet &Set, bool New)
{
    double v = 0;
    if (New || UstavkaIEdit->text() != fLoadedI) {
        // The result can be ignored because CheckOwn has already accepted this text; calling
        // WriteOwn without that check could store 0 or NaN.
        RzSettingValue(UstavkaIEdit->text(), v);
        Set.FieldByName("UstavkaI").SetAsFloat(v);
    }
    if (New || UstavkaTEdit->text() != fLoadedT) {
        RzSettingValue(UstavkaTEdit->text(), v);
        Set.FieldByName("UstavkaT").SetAsFloat(v);
    }
    const QVariant prin = PrinCBox->currentData();
    // A selection without data is stored as 0, the "не задано" value.
    if (New || prin != fLoadedPrin)
        Set.FieldByName("Prin").SetAsInteger(prin.isValid() ? prin.toInt() : 0);
}
