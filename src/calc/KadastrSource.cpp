/*
 * Fills the cadastral summary in two rounds: one server call lists the plot numbers of the area,
 * then two more calls per plot bring the element rows, which the base form turns into lines and
 * sums.
 */
#include "calc/KadastrSource.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QStringList>

TKadastrSourceForm::TKadastrSourceForm(QWidget *Owner) : TLoadSummaryForm(Owner, QStringLiteral("KadastrVST"))
{
    setWindowTitle(QStringLiteral("Кадастровые участки - сводная"));
}

void TKadastrSourceForm::FillLines(const TIstsList &Area)
{
    QStringList parts;
    for (const TIstokRec &e : Area)
        parts << QString::number(e.Id);
    QString ids = parts.join(QLatin1Char(','));
    int network = ObjectsManadger->ActiveNetwork.Id;
    // Contours list the plots with mode 6 and read each plot with 7 and 8; sources use 9, then 10
    // and 11.
    const int first = AreaIndex() == 0 ? 6 : 9;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("Kadastr"), {0, VarRef(network), VarRef(ids), QString(), first});
    ds.Open();
    // The numbers are copied out first, because the calls per plot reopen the same dataset.
    QStringList numbers;
    for (ds.First(); !ds.Eof(); ds.Next())
        numbers << ds.FieldByName(QStringLiteral("Number")).AsString();
    ds.Close();
    for (const QString &number : numbers) {
        TTreeNode *plot = AddGroupLine(0, 0, number);
        for (int mode : {first + 1, first + 2}) {
            ds.Close();
            DM->AppServer(QStringLiteral("Kadastr"), {0, VarRef(network), VarRef(ids), number, mode});
            ds.Open();
            AddDataSetLines(ds, plot, "rId", "rTip", "rCod", true);
            ds.Close();
            KeepAlive();
        }
    }
}
