/*
 * Adds the choice of load kind and of switched-off systems to the summary window and fills it with
 * one server call per area entry. The lines keep the server's type code, which LineType converts
 * when an element is shown or its card opened.
 */
#include "calc/NagrsSource.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QRadioButton>

TNagrsSourceForm::TNagrsSourceForm(QWidget *Owner) : TLoadSummaryForm(Owner, QStringLiteral("SourceVST"))
{
    setWindowTitle(QStringLiteral("Нагрузки - сводная"));
    setMinimumWidth(650);
    auto *kind = new QGroupBox(QStringLiteral("Тип нагрузки"), ExtraPanel);
    kind->setObjectName(QStringLiteral("NargTypeRG"));
    auto *row = new QHBoxLayout(kind);
    NagrDesign = new QRadioButton(QStringLiteral("расчетная"), kind);
    NagrContract = new QRadioButton(QStringLiteral("договорная"), kind);
    NagrDesign->setChecked(true);
    row->addWidget(NagrDesign);
    row->addWidget(NagrContract);
    IsSwitchedCB = new QCheckBox(QStringLiteral("Отключенные"), ExtraPanel);
    IsSwitchedCB->setObjectName(QStringLiteral("IsSwitchedCB"));
    IsSwitchedCB->setToolTip(QStringLiteral("Суммировать нагрузки и с отключенных систем теплопотребления"));
    ExtraPanel->layout()->addWidget(kind);
    ExtraPanel->layout()->addWidget(IsSwitchedCB);
}

void TNagrsSourceForm::FillLines(const TIstsList &Area)
{
    // The period's date goes out as text with the year first, whatever the locale.
    const QString date = SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    TClientDataSet &ds = DM->cdsLoadSchem;
    TCloseOnExit closing{ds};
    for (const TIstokRec &entry : Area) {
        ds.Close();
        int network = ObjectsManadger->ActiveNetwork.Id, id = entry.Id;
        // The last argument is the reverse of the box: ticked sends 0 and includes switched-off
        // systems, clear sends 1.
        DM->AppServer(QStringLiteral("SourceDat"), {VarRef(network), VarRef(id), AreaIndex(), NagrContract->isChecked() ? 1 : 0, 10, date,
                                                    IsSwitchedCB->isChecked() ? 0 : 1});
        ds.Open();
        // An entry without rows gets no group at all. A group can still end up empty when the
        // selection filter skips all its rows.
        if (ds.RecordCount() > 0) {
            TTreeNode *group = AddGroupLine(entry.Id, -1, entry.Cap);
            AddDataSetLines(ds, group, "Id", "Tip", "Cod", false);
        }
        ds.Close();
        KeepAlive();
    }
}
