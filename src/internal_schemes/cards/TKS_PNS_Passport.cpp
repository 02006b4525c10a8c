/*
 * Builds a card of four number edits and a check box, each bound to a field of the kind row, so
 * that the base form loads and saves them. The one rule of its own is that the check box opens or
 * locks the last edit, applied both on a click and after a load.
 */
#include "internal_schemes/cards/TKS_PNS_Passport.h"
#include "platform/NumberFields.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

TTKS_PNSForm::TTKS_PNSForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("ПНС"));
    DBEdit1 = new QLineEdit(MainPanel);
    DBEdit2 = new QLineEdit(MainPanel);
    DBEdit6 = new QLineEdit(MainPanel);
    DBEdit3 = new QLineEdit(MainPanel);
    DBCheckBox1 = new QCheckBox(QStringLiteral("Изменение приходящего напора, м"), MainPanel);
    for (QLineEdit *e : {DBEdit1, DBEdit2, DBEdit6, DBEdit3})
        MakeFloatField(e);
    auto *sopr = new QLabel(QStringLiteral("Сопротивление рабочего колеса, м*ч<sup>2</sup>/т<sup>2</sup>"), MainPanel);
    sopr->setTextFormat(Qt::RichText);
    MainLayout->addRow(QStringLiteral("Напор на холостом ходу, м"), DBEdit1);
    MainLayout->addRow(sopr, DBEdit2);
    MainLayout->addRow(QStringLiteral("Номинальный расход, т/ч"), DBEdit6);
    MainLayout->addRow(DBCheckBox1, DBEdit3);
    // The clicked signal comes from the user's action and not from setChecked, so a value set by
    // the load does not reach this handler; LoadOwn calls it for that case.
    connect(DBCheckBox1, &QCheckBox::clicked, this, [this] { DBCheckBox1Click(); });
    Bind(DBEdit1, false, QStringLiteral("Napor"), TCardFieldKind::Float, QStringLiteral("Напор на холостом ходу, м"));
    Bind(DBEdit2, false, QStringLiteral("Sopr"), TCardFieldKind::Float, QStringLiteral("Сопротивление рабочего колеса"));
    Bind(DBEdit6, false, QStringLiteral("MaxRashod"), TCardFieldKind::Float, QStringLiteral("Номинальный расход, т/ч"));
    Bind(DBCheckBox1, false, QStringLiteral("IsDopNapor"), TCardFieldKind::Check, QStringLiteral("Изменение приходящего напора, м"));
    Bind(DBEdit3, false, QStringLiteral("DopNapor"), TCardFieldKind::Float, QStringLiteral("Изменение приходящего напора, м"));
}

void TTKS_PNSForm::DBCheckBox1Click()
{
    const bool on = DBCheckBox1->isChecked();
    DBEdit3->setEnabled(on);
    DBEdit3->setReadOnly(!on);
    QPalette p = DBEdit3->palette();
    // The open state takes its colour from the card's own palette, so it follows the current theme
    // instead of a fixed white.
    p.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : QColor(0xEB, 0xEB, 0xEB));
    DBEdit3->setPalette(p);
}

// Relies on the bound check box already holding the loaded value; run earlier, it would set the
// edit by the previous state.
void TTKS_PNSForm::LoadOwn(TClientDataSet &)
{
    DBCheckBox1Click();
}
