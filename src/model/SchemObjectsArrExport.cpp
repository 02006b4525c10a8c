// The MapInfo and shapefile exports of an object array: the type's metadata fields as columns,
// their values read through ClientQuery in groups of 50 element ids.
#include "model/SchemObjectsArr.h"
#include "exchange/ExchangeIO.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "model/MetaElements.h"
#include "schemcore/ModelMessages.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"

namespace {

// Upper bound on the ids in one IN list; 120 exported elements make three queries, with 50, 50 and
// 20 ids.
constexpr int kIdsPerQuery = 50;

// Must agree with the tpDirectory branch of ExportToMapInfo: without SpravValues the column holds
// the directory id as an integer, with it the directory text.
QString MapInfoColumnType(const TMetaField &f, bool SpravValues)
{
    switch (f.aType) {
    case tpInt: return QStringLiteral("integer");
    case tpFloat: return QStringLiteral("float");
    case tpDirectory:
        if (!SpravValues)
            return QStringLiteral("integer");
        // With directory texts wanted, the field becomes a character column as wide as its Size,
        // like the plain text fields.
        [[fallthrough]];
    default: return QStringLiteral("char (%1)").arg(f.Size);
    }
}

// The dataset column of a field.
QString ColumnOf(const TMetaField &f) { return f.Alies.isEmpty() ? f.FieldCap : f.Alies; }

// The list text of a stored index; empty outside the list.
QString ListText(const TMetaField &f, const TField &v) { return v.IsNull() ? QString() : f.StrValues.value(v.AsInteger()); }

// Up to 15 significant digits without trailing zeros, so 12.50 is written as "12.5" and 0.1 stays
// "0.1".
QString FloatText(double v) { return QString::number(v, 'g', 15); }

} // namespace

// Each group is the ids joined with a comma after every one, the last included: elements 7 and 9
// give "7,9,". ExportRows relies on that trailing comma when it chops one character.
QStringList TSchemObjectsArr::ExportIdGroups(int _ExpArea, int _IdKontur) const
{
    QStringList groups;
    QString group;
    int inGroup = 0;
    for (const auto &o : ObjsArr) {
        // Empty slots are passed over, and so are elements hidden by their layer or network; no
        // view is given, so visibility is asked without one.
        if (!o || !o->IsVisible(nullptr))
            continue;
        // Area 1 keeps the elements of contour _IdKontur and area 2 the selected ones; with
        // another value every visible element is exported.
        if ((_ExpArea == 1 && o->IdKontur() != _IdKontur) || (_ExpArea == 2 && !o->IsSelected()))
            continue;
        group += QString::number(o->Id()) + QLatin1Char(',');
        if (++inGroup == kIdsPerQuery) {
            groups << group;
            group.clear();
            inGroup = 0;
        }
    }
    // Keeps the last, incomplete group. When the count is an exact multiple of 50 the text was
    // just cleared and no empty group is added.
    if (!group.isEmpty())
        groups << group;
    return groups;
}

// Runs one query per id group and hands every returned record to Row together with the element of
// the same id. Rows therefore come in the order of the dataset within a group, not in that of the
// array.
void TSchemObjectsArr::ExportRows(const TMetaElement &Meta, const TNetworkRec &_Network, int _ExpArea, int _IdKontur, bool _SpravValues,
                                  const std::function<void(TSchemObject &, TClientDataSet &)> &Row) const
{
    const TCodsArr cods = Meta.GetFieldsCods(_Network.Base);
    for (QString group : ExportIdGroups(_ExpArea, _IdKontur)) {
        // Drops the trailing comma, which would make the IN list invalid SQL.
        group.chop(1);
        QString query;
        Meta.GenQuery(cods, _SpravValues, query, true);
        if (query.isEmpty())
            continue;
        // The #Id# mark is replaced by a whole condition, for example "Schem.Id IN (7,9)", while
        // the other marks get bare numbers. The closing # keeps #Id# from matching inside
        // #IdObject#. The user is IdUserRes when it is positive, otherwise the current one.
        query.replace(QStringLiteral("#Id#"), QStringLiteral("Schem.Id IN (") + group + QLatin1Char(')'), Qt::CaseInsensitive)
            .replace(QStringLiteral("#IdObject#"), QString::number(CurrObjectId), Qt::CaseInsensitive)
            .replace(QStringLiteral("#IdNetwork#"), QString::number(_Network.Id), Qt::CaseInsensitive)
            .replace(QStringLiteral("#IdUserRes#"), QString::number(IdUserRes > 0 ? IdUserRes : CurrUserId), Qt::CaseInsensitive);
        // The dataset belongs to the data module and stays open while Row runs, so Row may read
        // its fields but must not close or move it. The guard closes it at the end of each group.
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        TCloseOnExit guard{ds};
        DM->AppServer(QStringLiteral("ClientQuery"), {query});
        ds.Open();
        TField &id = ds.FieldByName(QStringLiteral("Id"));
        // A record whose id is not found in the array is skipped.
        for (ds.First(); !ds.Eof(); ds.Next())
            if (TSchemObject *o = Find(id.AsInteger()))
                Row(*o, ds);
    }
}

// Declares the columns, fills them row by row through ExportRows, then saves. The result stays
// false, and a message line is added, when the type has no metadata in this network base or the
// save fails.
bool TSchemObjectsArr::ExportToMapInfo(const QString &_FileName, int _ExpArea, const TNetworkRec &_Network, int _IdKontur, bool _SpravValues)
{
    const TObjTypeParams &type = ObjTypes()[ObjType];
    bool ok = false;
    if (const TMetaElement *meta = MetaElements.GetElement(type.TypeInd, _Network.Base)) {
        TMetaFieldsArr fields = meta->GetFields(_Network.Base);
        // Formula fields go before the columns are declared, so that the column loop and the value
        // loop below run over the same list.
        std::erase_if(fields, [](const TMetaField &f) { return f.aType == tpFormula; });
        TMapInfoFile file(ViewSystemCoord, QStringLiteral(","));
        file.AddColumn(QStringLiteral("Id"), QStringLiteral("integer"));
        for (const TMetaField &f : fields)
            file.AddColumn(f.ExpCod, MapInfoColumnType(f, _SpravValues));
        ExportRows(*meta, _Network, _ExpArea, _IdKontur, _SpravValues, [&](TSchemObject &o, TClientDataSet &ds) {
            // An element that yields no MapInfo object gets no data row either.
            TMI_Object *mi = o.ExportMapInfo(file);
            if (!mi)
                return;
            // Values are matched to columns by position: Id first, then the fields in the order of
            // the AddColumn calls.
            mi->AddData(ds.FieldByName(QStringLiteral("Id")).AsString());
            for (const TMetaField &f : fields) {
                const TField &v = ds.FieldByName(ColumnOf(f));
                switch (f.aType) {
                // A null is written as empty text, which keeps it apart from a real 0.
                case tpInt: mi->AddData(v.IsNull() ? QString() : QString::number(v.AsLargeInt())); break;
                case tpFloat: mi->AddData(v.IsNull() ? QString() : FloatText(v.AsFloat())); break;
                case tpArrStr: mi->AddData(ListText(f, v)); break;
                case tpDirectory:
                    // The condition groups as (_SpravValues || IsNull) ? text : number, so a null
                    // directory id also takes the text branch.
                    mi->AddData(_SpravValues || v.IsNull() ? v.AsString() : QString::number(v.AsLargeInt()));
                    break;
                default: mi->AddData(v.AsString()); break;
                }
            }
        });
        ok = file.Save(_FileName);
        if (!ok)
            qCWarning(lcExchange).noquote() << "MapInfo export failed:" << file.ErrorText();
    }
    if (!ok)
        AddMessageLine(QStringLiteral("Экспорт элементов типа \"%1\" с ошибкой").arg(type.Cap));
    return ok;
}

// Works like ExportToMapInfo, except that directory fields are always exported as text: ExportRows
// is called with true.
bool TSchemObjectsArr::ExportToShape(const QString &_FileName, int _ExpArea, const TNetworkRec &_Network, int _IdKontur)
{
    const TObjTypeParams &type = ObjTypes()[ObjType];
    bool ok = false;
    if (const TMetaElement *meta = MetaElements.GetElement(type.TypeInd, _Network.Base)) {
        TMetaFieldsArr fields = meta->GetFields(_Network.Base);
        std::erase_if(fields, [](const TMetaField &f) { return f.aType == tpFormula; });
        // CreateNew gets the name without its extension, so "roads.SHP" becomes "roads".
        QString base = _FileName;
        if (base.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive))
            base.chop(4);
        TVLShape shape;
        // Shape types of the shapefile format: 1 is a point, 5 a polygon and 3 a polyline, which
        // serves every other geometry.
        shape.CreateNew(base, type.GeomType == gPoint ? 1 : type.GeomType == gPolygon ? 5 : 3);
        shape.AddField({QStringLiteral("ID"), 1, 0});
        for (const TMetaField &f : fields)
            shape.AddField({f.ExpCod, f.aType == tpInt ? 1 : f.aType == tpFloat ? 2 : 0, f.Size});
        ExportRows(*meta, _Network, _ExpArea, _IdKontur, true, [&](TSchemObject &o, TClientDataSet &ds) {
            // The pointer owns the new record until it is moved into the shape; without a figure
            // the element is left out.
            std::unique_ptr<TVLShapeObject> rec(o.GraphToShape());
            if (!rec)
                return;
            // Values are positional here too, so the list starts empty and takes the id first, as
            // the ID field was added first.
            rec->DBValues.clear();
            rec->DBValues.push_back(ds.FieldByName(QStringLiteral("Id")).AsInteger());
            for (const TMetaField &f : fields) {
                const TField &v = ds.FieldByName(ColumnOf(f));
                switch (f.aType) {
                // An invalid QVariant stands for null, so that a missing number is not stored as
                // 0.
                case tpInt: rec->DBValues.push_back(v.IsNull() ? QVariant() : QVariant(v.AsLargeInt())); break;
                case tpFloat: rec->DBValues.push_back(v.IsNull() ? QVariant() : QVariant(v.AsFloat())); break;
                case tpArrStr: rec->DBValues.push_back(ListText(f, v)); break;
                default: rec->DBValues.push_back(v.AsString()); break;
                }
            }
            shape.AddObject(std::move(rec));
        });
        ok = shape.Save();
        if (!ok)
            qCWarning(lcExchange).noquote() << "shapefile export failed:" << shape.ErrorText();
    }
    if (!ok)
        AddMessageLine(QStringLiteral("Экспорт элементов типа \"%1\" с ошибкой").arg(type.Cap));
    return ok;
}
