#include "styles/StyleServer.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "styles/StyleLibrary.h"

bool SaveStyleRow(TClientDataSet &DS, const QString &Method, int &Id, int NewArg, int NewMode, int OneMode,
                  const std::function<void(TClientDataSet &)> &Write)
{
    DS.Close();
    TDataSetCloser closer{DS};
    int arg = Id > 0 ? Id : NewArg;
    DM->AppServer(Method, {VarRef(arg), QString(), Id > 0 ? OneMode : NewMode});
    DS.Open();
    DS.First();
    DS.Edit();
    Id = DS.FieldByName(QStringLiteral("Id")).AsInteger();
    Write(DS);
    DS.Post();
    return ApplyUpdatesOrShow(DS, QStringLiteral("Ошибка сохранения!"));
}

TClientDataSet &OpenLineStylesRows(int Id, int Mode)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    int id = Id;
    DM->AppServer(QStringLiteral("LineStyles"), {VarRef(id), QString(), Mode});
    ds.Open();
    return ds;
}

TClientDataSet &OpenSynhroRows(int Kind)
{
    TClientDataSet &ds = DM->cdsSynhro;
    ds.Close();
    DM->AppServer(QStringLiteral("Synhro"), {0, VarRef(CurrObjectId), 0, Kind});
    ds.Open();
    return ds;
}
