/*
 * Builds three number edits, converts their texts by the current locale and sends the values in
 * one CallTeploPribor call. SaveData checks the edits from top to bottom and stops at the first
 * bad text, so the row is sent with three converted numbers or not at all. The owner must set Tag,
 * and Id for an existing row, before OK is pressed.
 */
#include "refbooks/PriborValuesForm.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/TeploPribForm.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TPriborValuesForm::TPriborValuesForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("PriborValuesForm"));
    btnOk->setToolTip(QStringLiteral("Подтвердить изменения"));
    btnCancel->setToolTip(QStringLiteral("Отменить изменения"));
    const auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(Name));
        MakeFloatField(e);
        // An emptied edit becomes "0" at once.
        connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
            // setText raises textChanged again, but with "0", so the handler does not recurse
            // further.
            if (t.isEmpty())
                e->setText(QStringLiteral("0"));
        });
        return e;
    };
    Tau1Edit = edit("Tau1Edit");
    Tau2Edit = edit("Tau2Edit");
    ObemEdit = edit("ObemEdit");
    auto *form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Температурный перепад в системе, °С:"), this));
    form->addRow(QStringLiteral("под."), Tau1Edit);
    form->addRow(QStringLiteral("обр."), Tau2Edit);
    form->addRow(new QLabel(QStringLiteral("Удельная емкость т/о приборов, м<sup>3</sup> ч/ГКал:"), this));
    form->addRow(QString(), ObemEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(360, sizeHint().height());
}

bool TPriborValuesForm::SaveData()
{
    // Pairs each edit with the name its message shows; the order is also that of v and of the
    // call's three numbers.
    const std::pair<QLineEdit *, const char *> edits[] = {
        {Tau1Edit, "Температурный перепад (под.)"}, {Tau2Edit, "Температурный перепад (обр.)"}, {ObemEdit, "Удельная емкость т/о приборов"}};
    double v[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Under a locale with a decimal comma "1,5" converts to 1.5; outer blanks are trimmed
        // first.
        v[i] = QLocale().toDouble(edits[i].first->text().trimmed(), &ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Поле \"%1\": введено не число.").arg(QString::fromUtf8(edits[i].second)));
            edits[i].first->setFocus();
            return false;
        }
    }
    // The device id fills the second argument, which TPriborEditForm sends as 0.
    CallTeploPribor(Id, Tag, QString(), v[0], v[1], v[2], Id != 0 ? 14 : 13);
    return true;
}

void TPriborValuesForm::btnOkClick()
{
    bool ok = false;
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}
