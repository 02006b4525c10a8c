/*
 * Shows three design loads and their sum, converted to the user's unit, in read-only edits. The
 * constructor only builds the widgets with zeros; Update does the reading and can be called again
 * whenever the systems change. It works through the shared dataset DM->cdsDop, which it closes
 * before opening, so a caller must not be in the middle of reading that dataset.
 */
#include "cards/consumer/LoadsSummary.h"
#include "cards/common/BuildingPages.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

TLoadsSummary::TLoadsSummary(QWidget *Parent) : TRowRunGroupBox(QStringLiteral("Нагрузки, "), Parent)
{
    setObjectName(QStringLiteral("SumNagrsGB"));
    auto *g = new QGridLayout(this);
    const char *labels[] = {"отопление", "ГВС", "вентиляция", "суммарная"};
    // Runs parallel to labels: index 1 puts "ГВС" above GVSNagrEdit in column 1. A new load needs
    // an entry at the same place in both arrays.
    QLineEdit **edits[] = {&OtopNagrEdit, &GVSNagrEdit, &VentNagrEdit, &SumNagrEdit};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setText(QStringLiteral("0"));
        g->addWidget(new QLabel(QString::fromUtf8(labels[i]), this), 0, i);
        g->addWidget(e, 1, i);
        *edits[i] = e;
    }
}

void TLoadsSummary::Update(int Id)
{
    // The factor and the unit name are fetched together on each update, so title and figures agree
    // after the user changes the unit.
    const double k = TBuildingPages::LoadFactor();
    setTitle(QStringLiteral("Нагрузки, ") + TBuildingPages::LoadUnitName());
    TClientDataSet &dop = DM->cdsDop;
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, with the
    // locale's decimal mark.
    const auto number = [](double v) { return QLocale().toString(v, 'g', 15); };
    try {
        dop.Close();
        DM->AppServerThenOpen(QStringLiteral("CTPDat"), {0, 0, Id, 3, QString(), 0}, {&dop});
        TCloseOnExit closing{dop};
        const double otop = dop.FieldByName("Otop").AsFloat(), gvs = dop.FieldByName("GVS").AsFloat(), vent = dop.FieldByName("Vent").AsFloat();
        OtopNagrEdit->setText(number(otop * k));
        GVSNagrEdit->setText(number(gvs * k));
        VentNagrEdit->setText(number(vent * k));
        // The sum is taken before scaling: loads 1, 2 and 0.5 with a factor of 2 show 2, 4, 1 and
        // 7.
        SumNagrEdit->setText(number((otop + gvs + vent) * k));
    } catch (...) {
        // The summary is a help, not a record: a failed read shows zeros.
        dop.Close();
        for (QLineEdit *e : {OtopNagrEdit, GVSNagrEdit, VentNagrEdit, SumNagrEdit})
            e->setText(QStringLiteral("0"));
    }
}
