/*
 * Builds the cold water inlet card in one constructor: two fields on the main panel and a group
 * for the make-up water system, each edit and the check box tied to its column. It overrides no
 * load or save step, so the bindings are its whole connection to the data.
 */
#include "internal_schemes/cards/ESP_IST_HolVoda_Passport.h"
#include "platform/NumberFields.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

TESP_IST_HolVodaForm::TESP_IST_HolVodaForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Вход холодной воды"));
    NaporEdit = new QLineEdit(MainPanel);
    MaxRashodEdit = new QLineEdit(MainPanel);
    MainLayout->addRow(QStringLiteral("Напор, м"), NaporEdit);
    MainLayout->addRow(QStringLiteral("Максимальный расход, т/ч"), MaxRashodEdit);
    HVPGB = new QGroupBox(QStringLiteral("Характеристики системы ХВП"), MainPanel);
    auto *g = new QFormLayout(HVPGB);
    MaxPodpitkaEdit = new QLineEdit(HVPGB);
    FixPodpitkaCB = new QCheckBox(QStringLiteral("Ограничивать расход, т/ч"), HVPGB);
    FixPodpitkaEdit = new QLineEdit(HVPGB);
    g->addRow(QStringLiteral("Макс. производительность, т/ч"), MaxPodpitkaEdit);
    // The check box takes the label's place in the row, so the flag and its limit read as one
    // line.
    g->addRow(FixPodpitkaCB, FixPodpitkaEdit);
    MainLayout->addRow(HVPGB);
    // All four edits must exist by now; they are bound as Float below and get the matching number
    // input here.
    for (QLineEdit *e : {NaporEdit, MaxRashodEdit, MaxPodpitkaEdit, FixPodpitkaEdit})
        MakeFloatField(e);
    Bind(NaporEdit, false, QStringLiteral("Napor"), TCardFieldKind::Float, QStringLiteral("Напор, м"));
    Bind(MaxRashodEdit, false, QStringLiteral("MaxRashod"), TCardFieldKind::Float, QStringLiteral("Максимальный расход, т/ч"));
    Bind(MaxPodpitkaEdit, false, QStringLiteral("MaxPodpitka"), TCardFieldKind::Float, QStringLiteral("Макс. производительность, т/ч"));
    // The flag and the limit have a column each and share one label.
    Bind(FixPodpitkaCB, false, QStringLiteral("UseFixPodpitka"), TCardFieldKind::Check, QStringLiteral("Ограничивать расход, т/ч"));
    Bind(FixPodpitkaEdit, false, QStringLiteral("FixPodpitka"), TCardFieldKind::Float, QStringLiteral("Ограничивать расход, т/ч"));
}
