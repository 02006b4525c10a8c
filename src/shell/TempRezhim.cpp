/*
 * Feeds a dataset's current row to the schedule arithmetic and can store two resulting
 * temperatures back in that row. Update fetches the row into the shared dataset cdsDop and runs
 * Calc for information only, so nothing is written.
 */
#include "shell/TempRezhim.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"

TTempRezhim TempRezhim;

TTempGraphRow TTempRezhim::RowOf(TClientDataSet &_CDS)
{
    const auto num = [&](const char *name) {
        TField *f = _CDS.FindField(QLatin1String(name));
        return f ? f->AsFloat() : 0.0;
    };
    TTempGraphRow r;
    r.Tnvoz = num("Tnvoz");
    r.Tvvoz = num("Tvvoz");
    r.Tvod_p = num("Tvod_p");
    r.Tvod_o = num("Tvod_o");
    r.Tvod_vhod = num("Tvod_vhod");
    r.Tvod_ns = num("Tvod_ns");
    r.Tvod_vs = num("Tvod_vs");
    r.UseTfact = num("UseTfact") != 0;
    r.Tfact = num("Tfact");
    r.Tnfact = num("Tnfact");
    return r;
}

int TTempRezhim::Calc(TClientDataSet &_CDS, double Temp, bool IsInfo)
{
    const int r = TTempRezhimCalc::Calc(RowOf(_CDS), Temp);
    // A nonzero code leaves before the dataset is touched, so invalid design data never reaches
    // the server.
    if (r != 0 || IsInfo)
        return r;
    _CDS.Edit();
    _CDS.FieldByName(QStringLiteral("Tnvoz_ns")).SetAsFloat(Tn_izl);
    _CDS.FieldByName(QStringLiteral("Tnvoz_vs")).SetAsFloat(Tn_vs);
    _CDS.Post();
    // A refused write is only reported; the result stays 0 because the calculation itself
    // succeeded.
    if (_CDS.ApplyUpdates(-1) > 0)
        ShowMessage(QStringLiteral("Ошибка записи данных температурного графика!"));
    return 0;
}

void TTempRezhim::Update(double _Temp)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, 50});
    ds.Open();
    try {
        if (ds.RecordCount() > 0)
            TempRezhim.Calc(ds, _Temp, true);
    } catch (...) {
        // The dataset is shared, so it is closed on failure too before the exception goes on.
        ds.Close();
        throw;
    }
    ds.Close();
}
