#include "TPSvBackend.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/TempRezhim.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"

namespace {

// Calls the method, opens ds on its rows and gives each row to read.
template <class Row>
QVector<Row> ReadRows(TClientDataSet &ds, const QString &method, const QVector<TServerArg> &args, const std::function<Row(TClientDataSet &)> &read)
{
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(method, args);
    ds.Open();
    QVector<Row> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.push_back(read(ds));
    return out;
}

double F(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsFloat() : 0.0;
}

int I(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsInteger() : 0;
}

QString S(TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(name);
    return f ? f->AsString() : QString();
}

bool B(TClientDataSet &ds, const char *name, bool absent = false)
{
    const TField *f = ds.FindField(name);
    return f && !f->IsNull() ? f->AsBoolean() : absent;
}

} // namespace

QString UchEndCaption(const TTPSvUchEnd &e, int potrTip)
{
    if (e.Tip != potrTip)
        return e.Cod;
    const QString street = e.ShortCap.trimmed();
    return MakeAddressCaption(street, street, e.Number.trimmed(), e.Block.trimmed(), e.Structure.trimmed(), e.Cod.trimmed(),
                              e.AbonNumber.trimmed());
}

QVector<TPlotnost_DB_Rec> TTPSvAppBackend::PlotnostVoda()
{
    TPlotnost_DB_Table t;
    t.Load();
    return t.records;
}

void TTPSvAppBackend::LoadPeriodsDB(TPeriodsDB &db)
{
    db.LoadFromBase();
}

QVector<TTPSvLayerRow> TTPSvAppBackend::NetWorkTypes()
{
    return ReadRows<TTPSvLayerRow>(DM->cdsDop, QStringLiteral("NetWorkTypes"), {0, 0},
                                   [](TClientDataSet &ds) { return TTPSvLayerRow{I(ds, "Id"), I(ds, "IdBase"), S(ds, "Caption")}; });
}

void TTPSvAppBackend::GetNormTempersPodPom(double &tempPomesch, double &tempPodval)
{
    QVariant pom = tempPomesch, pod = tempPodval;
    DM->AppServer(QStringLiteral("GetNormTempersPodPom"), {VarRef(pom), VarRef(pod)});
    tempPomesch = pom.toDouble();
    tempPodval = pod.toDouble();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::GetIstokChilds(int idIstok)
{
    QVariant id = idIstok;
    return ReadRows<TTPSvIstokRow>(DM->cdsSpisok, QStringLiteral("GetIstokChilds"), {VarRef(id), 0, 0},
                                   [](TClientDataSet &ds) { return TTPSvIstokRow{I(ds, "Id"), S(ds, "Caption")}; });
}

QVector<TTPSvNetRow> TTPSvAppBackend::Istochniki(int idIstok, int idLayer)
{
    QVariant layer = idLayer;
    return ReadRows<TTPSvNetRow>(DM->cdsSpisok, QStringLiteral("Istochniki"), {-idIstok, VarRef(layer)}, [](TClientDataSet &ds) {
        return TTPSvNetRow{I(ds, "TipSetei"), S(ds, "NaznCap"), I(ds, "BaseNazn"), I(ds, "KolChasov")};
    });
}

TTPSvGrafikRow TTPSvAppBackend::IstokNetworkParams(int idIstok, int idLayer)
{
    QVariant ist = idIstok, layer = idLayer;
    const QVector<TTPSvGrafikRow> rows =
        ReadRows<TTPSvGrafikRow>(DM->cdsDop, QStringLiteral("IstokNetworkParams"), {VarRef(ist), VarRef(layer), 0, 50}, [](TClientDataSet &ds) {
            return TTPSvGrafikRow{S(ds, "Tvod_p"), S(ds, "Tvod_o"), F(ds, "Tvod_p"), F(ds, "Tvod_o"), F(ds, "Tnvoz")};
        });
    return rows.isEmpty() ? TTPSvGrafikRow{QStringLiteral("0"), QStringLiteral("0")} : rows.first();
}

QVector<TTPSvPeriodRow> TTPSvAppBackend::NormTempers()
{
    return ReadRows<TTPSvPeriodRow>(DM->cdsSpisok, QStringLiteral("NormTempers"),
                                    {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 10}, [](TClientDataSet &ds) {
                                        return TTPSvPeriodRow{I(ds, "Id"),          I(ds, "Month"),         S(ds, "Period"),
                                                              I(ds, "KolChasov"),   F(ds, "Temp_Grunt"),    F(ds, "Temp_Voz"),
                                                              F(ds, "TempHolodVoda"), B(ds, "IsOtop"),      B(ds, "Zapolnenie"),
                                                              B(ds, "Ispitanie"),   B(ds, "SredneGod")};
                                    });
}

std::optional<TTPSvVolumesRow> TTPSvAppBackend::CalcPotrObem(int idLayer, int idIstok, const QString &potrs, int mode)
{
    QVariant ist = idIstok, text = potrs;
    const QVector<TTPSvVolumesRow> rows =
        ReadRows<TTPSvVolumesRow>(DM->cdsDop, QStringLiteral("CalcPotrObem"), {idLayer, VarRef(ist), VarRef(text), mode},
                                  [](TClientDataSet &ds) { return TTPSvVolumesRow{F(ds, "ZSO"), F(ds, "VNV"), F(ds, "VVV")}; });
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QVector<TTPSvStatRow> TTPSvAppBackend::Stat(int idLayer, int idIstok, const QString &pipes)
{
    QVariant ist = idIstok, text = pipes;
    return ReadRows<TTPSvStatRow>(DM->cdsDop, QStringLiteral("Stat"), {idLayer, VarRef(ist), 0, VarRef(text), 200}, [](TClientDataSet &ds) {
        return TTPSvStatRow{I(ds, "Prin"), I(ds, "AllYear"), B(ds, "IsPipeP", true), F(ds, "DiamP"), F(ds, "DlinaP"),
                            B(ds, "IsPipeO", true), F(ds, "DiamO"), F(ds, "DlinaO")};
    });
}

double TTPSvAppBackend::SARZ(int idLayer, int idIstok)
{
    QVariant ist = idIstok;
    return DM->AppServer(QStringLiteral("SARZ"), {0, 0, idLayer, VarRef(ist), QString(), 0, 0, QString(), 0, 50}).toDouble();
}

int TTPSvAppBackend::CalcUchTeploPoteri(int idIstok, int idLayer, const QString &params)
{
    QVariant ist = idIstok, layer = idLayer;
    return DM->AppServer(QStringLiteral("CalcUchTeploPoteri"), {0, VarRef(ist), VarRef(layer), QString(), params, 1}).toInt();
}

QVector<TTPSvUchRow> TTPSvAppBackend::UchProkladka(int idLayer, int idIstok)
{
    QVariant ist = idIstok;
    return ReadRows<TTPSvUchRow>(DM->cdsDop, QStringLiteral("UchProkladka"), {idLayer, VarRef(ist), 0, 10, ParamSet.Tables.IspDiam},
                                 [](TClientDataSet &ds) {
        TTPSvUchRow r;
        r.Id = I(ds, "Id");
        r.Cod = S(ds, "Cod");
        r.Prin = I(ds, "Prin");
        r.UchType = I(ds, "UchType");
        r.Prokladka = I(ds, "Prokladka");
        r.KoefNormPoteriP = F(ds, "KoefNormPoteriP");
        r.NormTeploPoteriP = F(ds, "NormTeploPoteriP");
        r.KoefNormPoteriO = F(ds, "KoefNormPoteriO");
        r.NormTeploPoteriO = F(ds, "NormTeploPoteriO");
        r.IsPipeP = B(ds, "IsPipeP", true);
        r.IsPipeO = B(ds, "IsPipeO", true);
        r.DiamP = F(ds, "DiamP");
        r.DiamO = F(ds, "DiamO");
        r.DlinaP = F(ds, "DlinaP");
        r.DlinaO = F(ds, "DlinaO");
        r.RashodP = F(ds, "RashodP");
        r.RashodO = F(ds, "RashodO");
        r.IspDiam = S(ds, "IspDiam");
        r.UDiamP = F(ds, "UDiamP");
        r.UDiamO = F(ds, "UDiamO");
        r.SysVolume = F(ds, "SysVolume");
        r.UsedChasi = B(ds, "UsedChasi");
        r.TeploPoteriP = F(ds, "TeploPoteriP");
        r.TeploPoteriO = F(ds, "TeploPoteriO");
        r.NormUtechP = F(ds, "NormUtechP");
        r.NormUtechO = F(ds, "NormUtechO");
        r.NormUtechTP = F(ds, "NormUtechTP");
        r.NormUtechTO = F(ds, "NormUtechTO");
        r.SysUtech = F(ds, "SysUtech");
        r.SysUtechT = F(ds, "SysUtechT");
        r.PrinCap = S(ds, "PrinCap");
        if (const TField *f = ds.FindField("DataVvoda"); f && !f->IsNull())
            r.DataVvoda = f->AsDateTime().date();
        r.KolChasov = ds.FindField("KolChasov") ? I(ds, "KolChasov") : 1;
        for (auto [end, suffix] : {std::pair{&r.NU, "_NU"}, std::pair{&r.KU, "_KU"}}) {
            const auto field = [suffix](const char *name) { return QByteArray(name) + suffix; };
            end->Tip = I(ds, field("Tip_"));
            end->Cod = S(ds, field("Cod_"));
            end->ShortCap = S(ds, field("ShortCap_"));
            end->Number = S(ds, field("Number_"));
            end->Block = S(ds, field("Block_"));
            end->Structure = S(ds, field("Structure_"));
            end->AbonNumber = S(ds, field("AbonNumber_"));
        }
        return r;
    });
}

double TTPSvAppBackend::GetFullPotrRashod(int idPotr)
{
    QVariant object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0, potr = idPotr;
    const QVector<double> flow =
        ReadRows<double>(DM->cdsSpisok, QStringLiteral("GetFullPotrRashod"), {VarRef(object), 0, VarRef(potr)}, [](TClientDataSet &ds) {
            return ds.FieldCount() > 0 ? ds.Fields(0).AsFloat() : 0.0;
        });
    return flow.isEmpty() ? 0.0 : flow.first();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::Organizations()
{
    return ReadRows<TTPSvIstokRow>(DM->cdsDop, QStringLiteral("Organiz"), {0, 1},
                                   [](TClientDataSet &ds) { return TTPSvIstokRow{I(ds, "Id"), S(ds, "Cap")}; });
}

TTPSvIstokRow TTPSvAppBackend::ActiveIstok()
{
    if (!ObjectsManadger)
        return {-1, QString()};
    return {ObjectsManadger->ActiveIstok.Id, ObjectsManadger->ActiveIstok.Caption};
}

int TTPSvAppBackend::ActiveNetworkId()
{
    return ::ActiveNetworkId();
}

QVector<TTPSvIstokRow> TTPSvAppBackend::SelectedIstoks()
{
    QVector<TTPSvIstokRow> out;
    if (ObjectsManadger)
        for (const TIstokRec &r : ObjectsManadger->GetIstoks(2, ObjectsManadger->ActiveIstok))
            out.push_back({r.Id, r.Cap});
    return out;
}

QVector<int> TTPSvAppBackend::SelectedPotrs()
{
    return ObjectsManadger ? ObjectsManadger->SelectedIds(obPotr) : QVector<int>();
}

QVector<int> TTPSvAppBackend::SelectedPipes()
{
    return ObjectsManadger ? ObjectsManadger->SelectedIds(obTruba) : QVector<int>();
}

bool TTPSvAppBackend::IsPipeSelected(int id)
{
    return ObjectsManadger && ObjectsManadger->IsElemSelected(id, ObjTypes()[obTruba].TypeInd);
}

TTPSvSettings TTPSvAppBackend::Settings()
{
    return {TempRezhim.Tn,
            ParamSet.RasPoteri.UchVvod,
            ParamSet.RasPoteri.TPNullRash,
            ParamSet.TeploPoteri.DolMasRash,
            ParamSet.Raschet.UtechKoef,
            ParamSet.TeploPoteri.NeedSys};
}

void TTPSvAppBackend::ShowMessage(const QString &text)
{
    ::ShowMessage(text);
}

void TTPSvAppBackend::PauseSynhro(bool pause)
{
    if (ObjectsManadger)
        ObjectsManadger->PauseSynhro(pause);
}

void TTPSvAppBackend::ShowWait()
{
    ::ShowWait();
}

void TTPSvAppBackend::HideWait()
{
    ::HideWait();
}

void TTPSvAppBackend::SetProgressMax(int max)
{
    SetWaitProgressMax(max);
}

void TTPSvAppBackend::ResetProgress()
{
    ResetWaitProgress();
}

void TTPSvAppBackend::StepProgress()
{
    StepWaitProgress(1);
}
