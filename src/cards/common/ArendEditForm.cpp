/*
 * Builds a tenant editing dialog in code and lets its OK button close it only with acceptable
 * input. The constructor creates the fields and the load rows, SetLoadUnit puts a unit beside each
 * load, and OkBtnClick checks the name, the date and the numbers before ending the dialog with
 * code 6. The entered values are not stored here; they stay in the edits.
 */
#include "cards/common/ArendEditForm.h"
#include "cards/common/ElemCardForm.h"
#include "platform/MessageBox.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TArendEditForm::TArendEditForm(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Арендаторы - редактирование"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    CapEdit = new QLineEdit(this);
    DogovorEdit = new QLineEdit(this);
    DogDateEdit = new QLineEdit(this);
    CardDateEdit(DogDateEdit);
    OtvetEdit = new QLineEdit(this);
    PhoneEdit = new QLineEdit(this);
    RashodHVSEdit = new QLineEdit(this);
    NagrOtopEdit = new QLineEdit(this);
    NagrGvsEdit = new QLineEdit(this);
    NagrVentEdit = new QLineEdit(this);
    for (QLineEdit *e : {RashodHVSEdit, NagrOtopEdit, NagrGvsEdit, NagrVentEdit})
        TVLPassportForm::FloatField(e);
    DopInfoMemo = new QPlainTextEdit(this);
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    form->addRow(QStringLiteral("Договор"), DogovorEdit);
    form->addRow(QStringLiteral("Дата договора"), DogDateEdit);
    form->addRow(QStringLiteral("Ответственное лицо"), OtvetEdit);
    form->addRow(QStringLiteral("Телефон"), PhoneEdit);
    form->addRow(QStringLiteral("Расход ХВС, т/ч"), RashodHVSEdit);
    const QString loads[] = {QStringLiteral("Отопление"), QStringLiteral("ГВС"), QStringLiteral("Вентиляция")};
    QLineEdit *edits[] = {NagrOtopEdit, NagrGvsEdit, NagrVentEdit};
    // The arrays run in parallel, so fUnitLabels[i] belongs to edits[i]. Each edit moves into a
    // row widget beside its label, which stays empty until SetLoadUnit is called.
    for (int i = 0; i < 3; ++i) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edits[i]);
        fUnitLabels[i] = new QLabel(row);
        h->addWidget(fUnitLabels[i]);
        form->addRow(loads[i], row);
    }
    form->addRow(QStringLiteral("Примечание"), DopInfoMemo);
    top->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    top->addLayout(buttons);
    // Not connected to accept, because OkBtnClick must be able to keep the dialog open. Cancel
    // rejects without any check.
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TArendEditForm::SetLoadUnit(const QString &Unit)
{
    for (QLabel *l : fUnitLabels)
        l->setText(Unit);
}

void TArendEditForm::OkBtnClick()
{
    if (CapEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не указано наименование арендатора!"));
        CapEdit->setFocus();
        return;
    }
    const struct
    {
        QLineEdit *edit;
        TCardFieldKind kind;
        const char *label;
    } checks[] = {{DogDateEdit, TCardFieldKind::Date, "Дата договора"},   {RashodHVSEdit, TCardFieldKind::Float, "Расход ХВС, т/ч"},
                  {NagrOtopEdit, TCardFieldKind::Float, "Отопление"},     {NagrGvsEdit, TCardFieldKind::Float, "ГВС"},
                  {NagrVentEdit, TCardFieldKind::Float, "Вентиляция"}};
    // Fields are checked in the order they stand on the form, and the first failure leaves the
    // dialog open. Only success or failure matters here; the converted value in v is dropped.
    for (const auto &c : checks) {
        QVariant v;
        if (!CardFieldValue(TCardField{c.edit, TCardData::Info, QString(), c.kind, QString::fromUtf8(c.label), QVariant()}, v))
            return;
    }
    // exec() returns this 6, which differs from QDialog::Accepted, so a caller has to compare with
    // 6 to recognise a confirmed edit.
    done(6);
}
