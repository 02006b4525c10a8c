/*
 * Runs a server method that positions cdsLoadSchem and passes its rows to a reader callback.
 */
#include "model/ElementQuery.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"

void ReadElementQuery(const QString &Request, const std::function<void(TClientDataSet &Rows)> &Read)
{
    ReadLoadSchemRows(QStringLiteral("Labels"), {0, Request, 6}, Read);
}

void ReadLoadSchemRows(const QString &Method, const QVector<TServerArg> &Args, const std::function<void(TClientDataSet &Rows)> &Read)
{
    TClientDataSet &ds = DM->cdsLoadSchem;
    ds.Close();
    DM->AppServer(Method, Args);
    // Built after the server call and before the settings change, so the destructor closes the
    // dataset and restores both settings even when Open or Read throws.
    struct TRestore
    {
        TClientDataSet &ds;
        int packet;
        bool onDemand;
        ~TRestore()
        {
            ds.Close();
            ds.PacketRecords = packet;
            ds.FetchOnDemand = onDemand;
        }
    } restore{ds, ds.PacketRecords, ds.FetchOnDemand};
    ds.PacketRecords = 2000;
    ds.FetchOnDemand = true;
    ds.Open();
    Read(ds);
}
