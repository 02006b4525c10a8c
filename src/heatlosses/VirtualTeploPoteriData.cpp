/*
 * Reads and saves single records of the virtual heat networks and turns their codes and numbers
 * into grid text and back. A record function takes two callbacks: the first makes the server call
 * that fills cdsDop, the second works on the open row. CallVirtualTeploPoteri serves as the first
 * for the virtual networks, while ReadDopRecord and SaveDopRecord accept other calls too. cdsDop
 * is shared, so the second callback must not run anything that closes or refills it.
 */
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include <cmath>

void SetUpHeatLossBookGrid(TTreeGrid *Grid, const QVector<TGridColumn> &Columns)
{
    Grid->SetColumns(Columns);
    Grid->SetSelectionColor(QColor(159, 255, 215));
    Grid->FirstSortOrder = Qt::DescendingOrder; // the first click on a header sorts descending
    Grid->setRootIsDecorated(false);
    Grid->OnGetHint = [Grid](TTreeNode *Node, int Column) { return Grid->Text(Node, Column); };
}

QVariant CallVirtualTeploPoteri(int &Id, int &IdGroup, int Mode)
{
    DM->cdsDop.Close();
    return DM->AppServer(QStringLiteral("VirtualTeploPoteri"), {VarRef(Id), VarRef(IdGroup), VarRef(CurrObjectId), Mode});
}

const QStringList &VirtualTipSetiNames()
{
    static const QStringList n{QStringLiteral("Магистральные"), QStringLiteral("Разводящие"), QStringLiteral("ГВС")};
    return n;
}

QString VirtualProkladkaText(int Code)
{
    // The code is the list index, so the order must not change: 2 gives "воздушная", while -1 or 6
    // gives an empty string.
    static const QStringList n{QStringLiteral("не задано"),    QStringLiteral("канальная"), QStringLiteral("воздушная"),
                               QStringLiteral("бесканальная"), QStringLiteral("в тоннеле"), QStringLiteral("в помещении")};
    return n.value(Code);
}

QString VirtualUchTypeText(int Code)
{
    static const QStringList n{QStringLiteral("не определен"), QStringLiteral("круглый год"), QStringLiteral("отопительный период")};
    return n.value(Code);
}

QString VirtualNumberText(const QVariant &Value)
{
    return Value.isNull() || !Value.isValid() ? QString() : FloatToLocaleStr(Value.toDouble());
}

void WriteVirtualNumber(TField &Field, const QString &Text)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Field.Clear();
        return;
    }
    const bool whole = Field.DataType() == vlproto::FieldType::Integer || Field.DataType() == vlproto::FieldType::LargeInt;
    // NaN marks a text that does not parse. For a whole-number field 12.5 fails because floor
    // gives 12, and 3000000000 fails the range test, which applies to LargeInt too.
    const double v = StrToFloatAnySep(t, qQNaN());
    if (std::isnan(v) || (whole && (v != std::floor(v) || std::fabs(v) > 2147483647.0)))
        throw ETextError(QStringLiteral("\"%1\" не является %2").arg(t, whole ? QStringLiteral("целым числом") : QStringLiteral("числом")));
    Field.SetValue(v);
}

void ReadDopRecord(const std::function<void()> &Call, const std::function<void(TClientDataSet &)> &Read)
{
    DM->cdsDop.Close();
    Call();
    TClientDataSet &ds = DM->cdsDop;
    ds.Open();
    TCloseOnExit closer{ds};
    if (!ds.Eof())
        Read(ds);
}

bool SaveDopRecord(const std::function<void()> &Call, const std::function<void(TClientDataSet &)> &Write)
{
    DM->cdsDop.Close();
    Call();
    TClientDataSet &ds = DM->cdsDop;
    ds.Open();
    TCloseOnExit closer{ds};
    if (ds.Eof())
        ds.Append();
    else
        ds.Edit();
    try {
        Write(ds);
        ds.Post();
    } catch (...) {
        // Leaves the edit state before the error travels on, so the half-filled row is neither
        // posted nor applied.
        ds.Cancel();
        throw;
    }
    if (!ApplyUpdatesOrShow(ds, QString())) {
        ds.CancelUpdates();
        return false;
    }
    return true;
}

void ReadVirtualRecord(int Id, int IdGroup, int Mode, const std::function<void(TClientDataSet &)> &Read)
{
    ReadDopRecord([&] { CallVirtualTeploPoteri(Id, IdGroup, Mode); }, Read);
}

bool SaveVirtualRecord(int Id, int IdGroup, int Mode, const std::function<void(TClientDataSet &)> &Write)
{
    // The lambda refers to this function's own copies of Id and IdGroup, so the caller's values
    // stay as they were.
    return SaveDopRecord([&] { CallVirtualTeploPoteri(Id, IdGroup, Mode); }, Write);
}
