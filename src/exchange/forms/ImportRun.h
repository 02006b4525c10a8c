#pragma once
// The element import of shapefile sets and MIF/MID pairs, apart from its windows: the fields of a
// type with their templates, the query groups, the statement texts, the parameter set file and
// the run itself, which makes one element per record (or per part of a record), stores it and
// writes its parameters through client queries.
#include "exchange/ImportText.h"
#include "model/MetaElements.h"
#include "schemcore/ObjTypeParams.h"
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TMapInfoFile;
class TSchemObject;
class TVLShape;

// One importable field of the chosen type and its template (blank: the field is not filled).
// (In a namespace: the field pickers of the schematic have field nodes of their own.)
namespace imp {
struct TFieldNode
{
    TMetaField *MetaField = nullptr;
    QString Value;
};
} // namespace imp
using TFieldNodes = std::vector<imp::TFieldNode>;

// The statements of one table: an insert line per field of the user-defined group, else one
// update of all its fields. Fields are indices into the field list, in field order.
struct TQueryTable
{
    QString TableName;
    bool IsInsert = false;
    std::vector<int> Fields;
};
using TQueryTables = std::vector<TQueryTable>;

// The importable fields of a type (by its server code) for a network base, templates empty.
TFieldNodes ImportFieldsOf(int TypeInd, int NetBase);

// The groups of the fields whose template is not blank, in the order of their first field.
TQueryTables MakeQueryGroups(const TFieldNodes &Fields);

// The id a directory field stores for a text (a new dictionary row when the text is new).
using TDictionaryId = std::function<int(const TMetaField &Field, const QString &Text)>;

// The statement text of one group for the element ElemId, values taken by Getter, every
// "#IdObject#" replaced by IdObject.
QString ImportQueryText(const TQueryTable &Group, const TFieldNodes &Fields, int ElemId, int IdObject, const TImportValueGetter &Getter,
                        const TDictionaryId &Dictionary);

// The records of an open file.
class TImportSource
{
public:
    virtual ~TImportSource() = default;
    virtual int Count() const = 0;
    // Parts of record Index: rings, sections, points of a multipoint, members of a collection.
    virtual int PartsCount(int Index) const = 0;
    virtual QString Value(int Index, const QString &Column) const = 0;
    // The element's geometry from part Part of record Index (-1: the whole record).
    virtual void Graph(TSchemObject &Elem, int Index, int Part) const = 0;
};
// A set of shape type 0 has no records to import; null records make no element.
std::unique_ptr<TImportSource> ShapeImportSource(const TVLShape &Shape);
std::unique_ptr<TImportSource> MapInfoImportSource(const TMapInfoFile &File);

// The server side of a run; ServerImportCalls sends them through the connection.
struct TImportCalls
{
    std::function<int(const QString &Sql)> Query;   // raises when the statement fails
    std::function<void()> Live;
    TDictionaryId Dictionary;
    std::function<void(int Done, int Count)> Progress;   // at least every 1000 records
};
TImportCalls ServerImportCalls();

// Imports every record as elements of Type in the active network and contour, with the
// parameters of Fields; the result lines "[успешно] i", "[не найден]i", "[не удачно] i".
// Live is called at records 0, 1000, 2000, ...
QStringList RunImport(const TImportSource &Source, TObjType Type, const TFieldNodes &Fields, int IdObject, const TImportCalls &Calls);

// The parameter set file: ActObj and the fields with a template, in list order.
QByteArray ParamSetText(int ActObj, const TFieldNodes &Fields);
struct TImportParamSet
{
    int ActObj = 0;
    std::vector<std::pair<QString, QString>> Items;   // code, template
};
// False for a text that is no parameter set.
bool ReadParamSet(const QByteArray &Text, TImportParamSet &Set);
// Sets the template of each field whose code equals an item's (trimmed, any letter case).
void ApplyParamSet(const TImportParamSet &Set, TFieldNodes &Fields);
