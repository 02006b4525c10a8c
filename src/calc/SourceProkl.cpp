/*
 * Runs the pipe section window on SourceDat. The inherited FillGrid reads the area entries through
 * ReadArea, and OpenSaveRecord fetches the stored record when a cell is saved.
 */
#include "calc/SourceProkl.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QToolButton>

TSourceProklForm::TSourceProklForm(QWidget *Owner) : TSourceUchForm(Owner)
{
    fDblClickEdits = true;
    // Keeps SaveRows on the base's row by row path: the batch call writes through SourceUchDat,
    // while the records here are opened through SourceDat.
    fSavesPipeRecords = false;
    fCaptionHead = QStringLiteral("Исходные данные - Прокладка ");
    setWindowTitle(QStringLiteral("Исходные данные - Прокладка"));
}

void TSourceProklForm::ReadArea(const TIstokRec &Entry, TClientDataSet &ds)
{
    const TObjectsManadger &om = *ObjectsManadger;
    const QString period = SerialToDateTime(om.ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    DM->AppServerThenOpen(QStringLiteral("SourceDat"), {om.ActiveNetwork.Id, Entry.Id, AreaIndex(), TableType(), 1, period, 0}, {&ds});
}

void TSourceProklForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) { OpenGroupSaveRecord(Row, Column, ds); }

QString TSourceProklForm::PrintTitle() const { return QStringLiteral("Трубопроводы - тепловые потери"); }
