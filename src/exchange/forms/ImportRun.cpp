/*
 * Turns the records of an opened file into schematic elements and writes their field values with
 * SQL statements. A source object hides the file format behind records, parts, column values and
 * geometry. RunImport creates and saves an element first, because its statements need the
 * element's Id, then expands the field templates for that record and sends one text per table
 * group. The server, dictionary and progress calls come in as functions, and ServerImportCalls
 * supplies the real ones. The last functions store templates as JSON and put them back into the
 * fields.
 */
#include "exchange/forms/ImportRun.h"
#include "exchange/ExchangeIO.h"
#include "exchange/VLMapInfo.h"
#include "exchange/VLShape.h"
#include "geo/SystemCoordinates.h"
#include "model/ElemDefaults.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

TFieldNodes ImportFieldsOf(int TypeInd, int NetBase)
{
    TFieldNodes out;
    // Each field starts with an empty template, and an empty template takes no part in the import.
    for (TMetaField *f : MetaElements.GetImportFields(TypeInd, NetBase, {gtIsh, gtUser, gtStyle}))
        out.push_back({f, QString()});
    return out;
}

TQueryTables MakeQueryGroups(const TFieldNodes &Fields)
{
    TQueryTables groups;
    for (int i = 0; i < int(Fields.size()); ++i) {
        // A field without a description or with a blank template is left out, so a column nobody
        // filled in is not overwritten.
        const TMetaField *f = Fields[size_t(i)].MetaField;
        if (!f || Fields[size_t(i)].Value.trimmed().isEmpty())
            continue;
        const QString table = f->TableName();
        const bool insert = f->Group == gtUser;
        // Fields share a group only if both the table and the kind of statement match. Two filled
        // fields of one table give one UPDATE with two assignments; gtUser fields become INSERT
        // statements.
        auto g = std::find_if(groups.begin(), groups.end(), [&](const TQueryTable &q) { return q.TableName == table && q.IsInsert == insert; });
        if (g == groups.end())
            g = groups.insert(groups.end(), TQueryTable{table, insert, {}});
        g->Fields.push_back(i);
    }
    return groups;
}

QString ImportQueryText(const TQueryTable &Group, const TFieldNodes &Fields, int ElemId, int IdObject, const TImportValueGetter &Getter,
                        const TDictionaryId &Dictionary)
{
    const QString id = QString::number(ElemId), object = QString::number(IdObject);
    QString text;
    if (Group.IsInsert) {
        // Each user field becomes a row of its own, identified by IdParam; two fields give two
        // INSERT statements in one text, separated by line ends.
        for (int i : Group.Fields) {
            const TMetaField &f = *Fields[size_t(i)].MetaField;
            text += QStringLiteral("INSERT ") + Group.TableName + QStringLiteral("(Id,IdObject,IdParam,") + f.FieldCap + QStringLiteral(") VALUES(") + id +
                    QLatin1Char(',') + object + QLatin1Char(',') + QString::number(f.Id) + QLatin1Char(',') +
                    ExpandImportText(Fields[size_t(i)].Value, Getter) + QStringLiteral(")\r\n");
        }
    } else {
        QStringList sets;
        for (int i : Group.Fields) {
            const TMetaField &f = *Fields[size_t(i)].MetaField;
            QString value = ExpandImportText(Fields[size_t(i)].Value, Getter);
            // A directory field stores the number of a dictionary entry, not the text. Blank text
            // is written as null before the dictionary is asked, so no entry is requested for it.
            // Without a dictionary function the number is 0.
            if (f.aType == tpDirectory) {
                if (value.trimmed().isEmpty()) {
                    sets << f.FieldCap + QStringLiteral("=null");
                    continue;
                }
                // The dictionary takes the text itself, not its SQL spelling.
                value = QString::number(Dictionary ? Dictionary(f, value.replace(QStringLiteral("''"), QStringLiteral("'"))) : 0);
            }
            sets << f.FieldCap + QLatin1Char('=') + value;
        }
        // For element 15 of object 7 this ends as "... WHERE Id=15 AND IdObject=7".
        text = QStringLiteral("UPDATE ") + Group.TableName + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE Id=") + id;
        // The table whose name carries the object number needs no filter by object; for object 7
        // its name becomes Schem_7.
        if (Group.TableName.compare(QLatin1String("Schem_#IdObject#"), Qt::CaseInsensitive) != 0)
            text += QStringLiteral(" AND IdObject=#IdObject#");
    }
    // The replacement runs last, over the finished text, so it fills both the table name and the
    // WHERE clause, in any letter case. The static pattern is compiled once.
    static const QRegularExpression placeholder(QStringLiteral("#IdObject#"), QRegularExpression::CaseInsensitiveOption);
    return text.replace(placeholder, object);
}

namespace {

// Keeps a reference to the shape, which must outlive the source. Coordinates count as geographic
// if the file is geographic and either states so itself or the program's coordinate system is not
// local; a missing SystemCoord counts as not local.
class TShapeSource : public TImportSource
{
public:
    explicit TShapeSource(const TVLShape &Shape)
        : fShape(Shape), fGeo(Shape.IsGeografic() && (Shape.GeoStated() || !(SystemCoord && SystemCoord->IsLocal())))
    {
    }
    int Count() const override { return fShape.ShapeType() == 0 ? 0 : fShape.ObjectsCount(); }
    int PartsCount(int Index) const override
    {
        const TVLShapeObject *r = fShape.GetObject(Index);
        // Returns 0 for a missing or typeless record, which makes RunImport pass over it.
        return r && r->ShapeType() != 0 ? r->PartsCount() : 0;
    }
    QString Value(int Index, const QString &Column) const override
    {
        const TVLShapeObject *r = fShape.GetObject(Index);
        return r ? r->GetValueByCod(Column) : QString();
    }
    // Dereferences the record without a check, so it may be called only for an index whose
    // PartsCount is above 0, as RunImport does.
    void Graph(TSchemObject &Elem, int Index, int Part) const override { Elem.GraphFromShape(*fShape.GetObject(Index), fGeo, Part); }

private:
    const TVLShape &fShape;
    const bool fGeo;
};

// Keeps a reference to the file, which must outlive the source. As with shapes, Graph relies on
// PartsCount having been above 0 for the record.
class TMapInfoSource : public TImportSource
{
public:
    explicit TMapInfoSource(const TMapInfoFile &File) : fFile(File), fGeo(File.IsGeografic()) {}
    int Count() const override { return fFile.ObjectsCount(); }
    int PartsCount(int Index) const override
    {
        const TMI_Object *o = fFile.GetObject(Index);
        return o ? o->PartsCount() : 0;
    }
    QString Value(int Index, const QString &Column) const override
    {
        const TMI_Object *o = fFile.GetObject(Index);
        return o ? o->GetValueByCod(Column) : QString();
    }
    void Graph(TSchemObject &Elem, int Index, int Part) const override { Elem.GraphFromMapInfo(*fFile.GetObject(Index), fGeo, Part); }

private:
    const TMapInfoFile &fFile;
    const bool fGeo;
};

} // namespace

std::unique_ptr<TImportSource> ShapeImportSource(const TVLShape &Shape)
{
    return std::make_unique<TShapeSource>(Shape);
}

std::unique_ptr<TImportSource> MapInfoImportSource(const TMapInfoFile &File)
{
    return std::make_unique<TMapInfoSource>(File);
}

TImportCalls ServerImportCalls()
{
    TImportCalls c;
    c.Query = [](const QString &Sql) { return DM->AppServer(QStringLiteral("ClientQuery"), {Sql}).toInt(); };
    c.Live = [] { DM->AppServer(QStringLiteral("IamLive")); };
    c.Dictionary = [](const TMetaField &Field, const QString &Text) { return Field.InsertNewDictionary(Text); };
    c.Progress = [](int Done, int Count) {
        // The maximum is set by the call with 0, so a run has to report 0 first; RunImport does so
        // at its first record.
        if (Done == 0)
            SetWaitProgressMax(Count);
        SetWaitProgress(Done);
    };
    return c;
}

QStringList RunImport(const TImportSource &Source, TObjType Type, const TFieldNodes &Fields, int IdObject, const TImportCalls &Calls)
{
    QStringList results;
    TSchemObjectsArr *arr = ObjTypes()[Type].ObjectsArr.get();
    // A type without an object array gives an empty result, and no record is read.
    if (!arr)
        return results;
    const TQueryTables groups = MakeQueryGroups(Fields);
    // A polygon type takes all parts of a record as one element, other types make one element per
    // part.
    const bool whole = ObjTypes()[Type].GeomType == gPolygon;
    const int count = Source.Count();
    for (int i = 0; i < count; ++i) {
        // With 2500 records, progress is reported at 0, 1000, 2000 and 2499, then at 2500 after
        // the loop; the live call goes out at the first three.
        if (Calls.Progress && (i % 1000 == 0 || i == count - 1))
            Calls.Progress(i, count);
        if (i % 1000 == 0 && Calls.Live)
            Calls.Live();
        const int parts = Source.PartsCount(i);
        if (parts <= 0)
            continue;
        const TImportValueGetter getter = [&](const QString &Column) { return Source.Value(i, Column); };
        // A polygon runs once with part -1, standing for the whole record. For other types a
        // record of 3 parts runs with 0, 1 and 2 and makes three elements.
        for (int part = whole ? -1 : 0; part < (whole ? 0 : parts); ++part) {
            TSchemObject *o = arr->Add(-1);
            // Defaults come before the geometry and the save, so the element is stored with them
            // already set.
            ApplyTypeDefaults(*o);
            Source.Graph(*o, i, part);
            if (!o->SaveToBase(true)) {
                // An element that was not saved must leave the array again, otherwise the
                // schematic would show something the database lacks. Only this part is lost; the
                // next one is still tried.
                arr->Del(o);
                results << QStringLiteral("[не удачно] ") + QString::number(i);
                continue;
            }
            // Entered in the tree only after a successful save, so the failure path above has only
            // the array to undo.
            arr->InsertInTree(o);
            for (const TQueryTable &g : groups) {
                try {
                    // Query has to be set, unlike Progress and Live, which may be empty. An answer
                    // of 0 is reported as not found.
                    const int answer = Calls.Query(ImportQueryText(g, Fields, o->Id(), IdObject, getter, Calls.Dictionary));
                    results << (answer != 0 ? QStringLiteral("[успешно] ") + QString::number(i) : QStringLiteral("[не найден]") + QString::number(i));
                } catch (const std::exception &e) {
                    // A failed statement costs only its own group: the element stays, and the
                    // remaining groups and records go on. Result lines carry the record number
                    // counted from 0, one line per group, so an import without templates adds none
                    // for saved elements.
                    qCWarning(lcExchange).noquote() << "import statement of record" << i << "failed:" << e.what();
                    results << QStringLiteral("[не удачно] ") + QString::number(i);
                }
            }
        }
    }
    if (Calls.Progress && count > 0)
        Calls.Progress(count, count);
    return results;
}

QByteArray ParamSetText(int ActObj, const TFieldNodes &Fields)
{
    QJsonArray items;
    for (const imp::TFieldNode &f : Fields)
        if (f.MetaField && !f.Value.trimmed().isEmpty())
            items.append(QJsonObject{{QStringLiteral("Cod"), f.MetaField->GetCod()}, {QStringLiteral("Value"), f.Value}});
    return QJsonDocument(QJsonObject{{QStringLiteral("ActObj"), ActObj}, {QStringLiteral("Items"), items}}).toJson(QJsonDocument::Compact);
}

bool ReadParamSet(const QByteArray &Text, TImportParamSet &Set)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QJsonValue act = o.value(QStringLiteral("ActObj"));
    const QJsonValue items = o.value(QStringLiteral("Items"));
    // A missing Items is accepted as an empty set, but any other non-array value is refused.
    if (!act.isDouble() || !(items.isArray() || items.isUndefined()))
        return false;
    TImportParamSet set;
    // toInt gives 0 for a number that is not whole, such as 2.5.
    set.ActObj = act.toInt();
    for (const QJsonValue &v : items.toArray()) {
        const QJsonObject item = v.toObject();
        // One malformed item rejects the entire set instead of loading part of it.
        if (!v.isObject() || !item.value(QStringLiteral("Cod")).isString() || !item.value(QStringLiteral("Value")).isString())
            return false;
        set.Items.emplace_back(item.value(QStringLiteral("Cod")).toString(), item.value(QStringLiteral("Value")).toString());
    }
    // The caller's set is replaced only here, after every check, and stays untouched on failure.
    Set = std::move(set);
    return true;
}

void ApplyParamSet(const TImportParamSet &Set, TFieldNodes &Fields)
{
    for (const auto &[cod, value] : Set.Items) {
        // Codes are matched without regard to case or surrounding spaces. Codes the type lacks are
        // ignored, fields not named keep their value, and if a code occurs twice the later item
        // wins.
        const QString key = cod.trimmed().toLower();
        for (imp::TFieldNode &f : Fields)
            if (f.MetaField && f.MetaField->GetCod().trimmed().toLower() == key)
                f.Value = value;
    }
}
