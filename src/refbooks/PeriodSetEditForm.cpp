/*
 * Lets the user enter the first and last year and the colour of one laying period and stores them
 * through CallUchZakladkaColors. The list fills the fields and Id before running the dialog; after
 * acceptance Id holds the stored record's id, which the list uses to find a new row.
 */
#include "refbooks/PeriodSetEditForm.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/PeriodSetForm.h"
#include "refbooks/RefColourSwatch.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TPeriodSetEditForm::TPeriodSetEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("PeriodSetEditForm"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(Name));
        MakeDigitsField(e);
        return e;
    };
    PeriodFirstEdit = edit("PeriodFirstEdit");
    PeriodLastEdit = edit("PeriodLastEdit");
    ColorShape = new TRefColourSwatch(this);
    ColorShape->setObjectName(QStringLiteral("ColorShape"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Начало периода:"), PeriodFirstEdit);
    form->addRow(QStringLiteral("Конец периода:"), PeriodLastEdit);
    form->addRow(QStringLiteral("Цвет:"), ColorShape);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
}

bool TPeriodSetEditForm::SaveData()
{
    // The digit filter does not rule out every bad text: an empty field or a number too large for
    // int still fails here. Equal years pass the next check, so a period may cover one year.
    bool okFirst = false, okLast = false;
    int first = PeriodFirstEdit->text().trimmed().toInt(&okFirst);
    int last = PeriodLastEdit->text().trimmed().toInt(&okLast);
    QString refusal;
    if (!okFirst || !okLast)
        refusal = QStringLiteral("Указаны некорректные значения периода закладки!");
    else if (last < first)
        refusal = QStringLiteral("Год конца периода не должен быть меньше года начала!");
    else {
        // The call gets a copy, so a refusal cannot alter the dialog's own Id, which also chooses
        // between update (2) and new (3) on the next try.
        int id = Id;
        if (!CallUchZakladkaColors(id, first, last, ColorShape->Colour(), Id != 0 ? 2 : 3))
            refusal = QStringLiteral("Указанный период пересекается с существующими!");
        else
            Id = id;
    }
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    ShowMessage(QStringLiteral("Ошибка сохранения"));
    return false;
}

void TPeriodSetEditForm::btnOkClick()
{
    // Stays false when SaveData throws, which keeps the dialog open with its input.
    bool ok = false;
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}
