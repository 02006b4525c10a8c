/*
 * Lets the costs, coefficients and service life of one diameter be typed and hands them out as
 * numbers; it calls no server itself. OK goes through CheckValues and closes the dialog only when
 * that finds no bad edit. Values and WorkYears convert the texts again without checking them, so
 * they are meant to be read after an accepted dialog.
 */
#include "refbooks/EditPriceValueForm.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

TEditPriceValueForm::TEditPriceValueForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("EditPriceValueForm"));
    const auto edit = [this](const char *Name, const QString &Initial) {
        auto *e = new QLineEdit(Initial, this);
        e->setObjectName(QString::fromLatin1(Name));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    DiamEdit = edit("DiamEdit", QString());
    // Shown for reference only: nothing in this class fills it, and neither CheckValues nor Values
    // looks at it.
    DiamEdit->setReadOnly(true);
    NewBuildEdit = edit("NewBuildEdit", QStringLiteral("0"));
    KapRemPEdit = edit("KapRemPEdit", QStringLiteral("0"));
    KapRemKEdit = edit("KapRemKEdit", QStringLiteral("0"));
    TekRemPEdit = edit("TekRemPEdit", QStringLiteral("0"));
    TekRemKEdit = edit("TekRemKEdit", QStringLiteral("0"));
    ReconstrPEdit = edit("ReconstrPEdit", QStringLiteral("0"));
    ReconstrKEdit = edit("ReconstrKEdit", QStringLiteral("0"));
    for (QLineEdit *e : {NewBuildEdit, KapRemPEdit, KapRemKEdit, TekRemPEdit, TekRemKEdit, ReconstrPEdit, ReconstrKEdit})
        MakeFloatField(e);
    WorkYearsEdit = edit("WorkYearsEdit", QStringLiteral("20"));
    MakeDigitsField(WorkYearsEdit);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Диаметр (внутр.), мм"), DiamEdit);
    form->addRow(QStringLiteral("Новое строительство, руб."), NewBuildEdit);
    const auto box = [this](const QString &Caption, QLineEdit *Cost, QLineEdit *Koef) {
        auto *g = new QGroupBox(Caption, this);
        auto *f = new QFormLayout(g);
        f->addRow(QStringLiteral("руб."), Cost);
        f->addRow(QStringLiteral("коэффициент"), Koef);
        return g;
    };
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(box(QStringLiteral("Капитальный ремонт"), KapRemPEdit, KapRemKEdit));
    lay->addWidget(box(QStringLiteral("Текущий ремонт"), TekRemPEdit, TekRemKEdit));
    lay->addWidget(box(QStringLiteral("Реконструкция"), ReconstrPEdit, ReconstrKEdit));
    auto *years = new QFormLayout;
    years->addRow(QStringLiteral("Срок службы"), WorkYearsEdit);
    lay->addLayout(years);
    lay->addLayout(ButtonRow());
}

QLineEdit *TEditPriceValueForm::CheckValues()
{
    for (QLineEdit *e : {NewBuildEdit, KapRemPEdit, KapRemKEdit, TekRemPEdit, TekRemKEdit, ReconstrPEdit, ReconstrKEdit, WorkYearsEdit}) {
        bool ok = false;
        // The service life must be a whole number, the others go by the default locale's decimal
        // sign. An emptied edit fails either way.
        if (e == WorkYearsEdit)
            e->text().trimmed().toInt(&ok);
        else
            QLocale().toDouble(e->text().trimmed(), &ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Неверное значение параметра!"));
            e->setFocus();
            return e;
        }
    }
    return nullptr;
}

QVector<double> TEditPriceValueForm::Values() const
{
    QVector<double> out;
    // Not the order on screen: all costs come first, then the coefficients. KapRemKEdit, shown
    // right under KapRemPEdit, is at index 4 while its cost is at index 1.
    for (QLineEdit *e : {NewBuildEdit, KapRemPEdit, TekRemPEdit, ReconstrPEdit, KapRemKEdit, TekRemKEdit, ReconstrKEdit})
        out << QLocale().toDouble(e->text().trimmed());
    return out;
}

int TEditPriceValueForm::WorkYears() const
{
    // A text that does not convert would come out as 0 here, as in Values.
    return WorkYearsEdit->text().trimmed().toInt();
}

void TEditPriceValueForm::btnOkClick()
{
    if (!CheckValues())
        accept();
}
