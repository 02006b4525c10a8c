#pragma once
// Element metadata: for every element type and network kind, where its stored data lives on the
// server (main table, joined tables, join conditions) and which data fields it has. Read once at
// start-up from the embedded document META_ELEMS_XML (windows-1251) and completed with the
// user-defined parameters of each type; the one source of the SQL the client composes about
// elements (GenQuery) and of the formula translation (FormulaToSQL).
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QComboBox;
struct TMetaNode;
class TClientDataSet;

// Field kinds, named in the document by exactly these texts.
enum TMETA_Type { tpInt, tpFloat, tpBool, tpDate, tpString, tpArrStr, tpDirectory, tpFormula };
// Field groups; gtNil marks a failed lookup.
enum TMETA_GroupType { gtNil, gtIsh, gtResult, gtUser, gtMoscow, gtGIS, gtFormula, gtStyle };

// A set of field groups; the empty set passed to a lookup means all groups.
class TMETA_GroupType_Set
{
public:
    TMETA_GroupType_Set() = default;
    TMETA_GroupType_Set(std::initializer_list<TMETA_GroupType> Types)
    {
        for (TMETA_GroupType t : Types)
            fBits |= 1u << t;
    }
    bool IsEmpty() const { return fBits == 0; }
    bool Contains(TMETA_GroupType t) const { return fBits & (1u << t); }
    // Empty (all) or holding t.
    bool Allows(TMETA_GroupType t) const { return IsEmpty() || Contains(t); }

private:
    unsigned fBits = 0;
};

// Field codes.
using TCodsArr = QStringList;

class TMetaElement;
class TMetaElementsManadger;

struct TMetaTable
{
    QString Name;         // as written in SQL, may hold "#IdObject#"
    QString Alies;        // the name when the document gives none
    QString ConnectType;  // "INNER" or "LEFT"; anything else is never joined
    QString ConnectCond;
    bool IsDepend = false;
};
using TMetaTablesArr = std::vector<TMetaTable>;

struct TMetaField
{
    TMetaElement *MetaElement = nullptr;
    TMETA_Type aType = tpFloat;
    int Id = 0;               // the server id of a user-defined parameter
    QString Cap;
    QString FieldCap;         // a column, or a whole SQL expression when TableAlies is empty
    QString Alies;
    QString ExpCod;
    int Size = 0;             // text width of exports
    QString TableAlies;
    QString NeedTables;       // comma-separated tables to join, in join order
    QString DirField;
    QString DirTable;
    QStringList StrValues;
    TMETA_GroupType Group = gtNil;

    void Init(TMetaElement *_Parent, TMETA_GroupType _gType);
    // Alies when set, else FieldCap.
    QString GetCod() const { return Alies.isEmpty() ? FieldCap : Alies; }
    // TableAlies.FieldCap, or FieldCap alone for an expression.
    QString FieldName() const;
    // The Name of the element table found for TableAlies; empty when none.
    QString TableName() const;
    // The dictionary's rows (Id and its display text as Cap).
    QString DirQuery() const;
    // The list values, or "Не задано" and the dictionary's rows; the first item selected.
    void FillComboBox(QComboBox *CB) const;
    // Adds a dictionary row with that text through the server; its id.
    int InsertNewDictionary(const QString &_Value) const;
};
using TMetaFieldsArr = std::vector<TMetaField>;
using TMetaFieldsPointsArr = std::vector<TMetaField *>;

class TMetaGroup
{
public:
    TMetaGroup(TMetaElement *_Parent, const TMetaNode &Node, const QString &Caption, int _BaseNet);
    TMetaElement *Parent;
    QString Cap;
    int BaseNet = -1;
    TMetaFieldsArr Fields;
};
using TMetaGroupsArr = std::vector<TMetaGroup *>;

class TMetaElement
{
public:
    // Reads the children of an idnetwork (or gostelement) node.
    TMetaElement(TMetaElementsManadger *Owner, int _BaseNet, int _aType, const QString &Caption, const TMetaNode &Node);
    virtual ~TMetaElement();
    TMetaElement(const TMetaElement &) = delete;
    TMetaElement &operator=(const TMetaElement &) = delete;

    int BaseNet = -1;
    int aType = 0;
    TMetaTable MainTable;
    TMetaTablesArr Tables;
    QString StrZapr;
    TMetaFieldsArr Fields;
    std::vector<std::unique_ptr<TMetaGroup>> Groups;
    QString Cap;

    // " WHERE ..." of element queries (period, type, ids or contours and networks).
    virtual void GenWhere(bool WithId, QString &Where) const;
    virtual bool IsGost() const { return false; }
    // The whole element query; placeholders stay for the caller.
    void GenQuery(const TCodsArr &FieldsCod, bool SpravValues, QString &Query, bool WithId) const;

    // As GetField of the manager on this element, codes compared without regard to case.
    TMetaField GetFieldByCod(const QString &Value) const;
    // Own fields, then the fields of the groups that apply to _BaseNet.
    TMetaFieldsArr GetFields(int _BaseNet) const;
    TCodsArr GetFieldsCods(int _BaseNet) const;
    // The main table by alias or name, else the first table by alias or name (any case); none.
    const TMetaTable *FindTable(const QString &Text) const;
    TMetaElementsManadger *Manadger() const { return fOwner; }

    // Drops the user-defined parameters and reads them from the server again.
    void ReadUserParams();
    // Drops the user-defined parameters and takes them from the rows of the server's answer in ds.
    void TakeUserParams(TClientDataSet &ds);

protected:
    void ReadNode(const TMetaNode &Node);

private:
    TMetaElementsManadger *fOwner;
};

class TMetaGOSTElement : public TMetaElement
{
public:
    TMetaGOSTElement(TMetaElementsManadger *Owner, const QString &Caption, int GostType, const TMetaNode &Node)
        : TMetaElement(Owner, -1, GostType, Caption, Node) {}
    void GenWhere(bool WithId, QString &Where) const override;
    bool IsGost() const override { return true; }
};

class TMetaElementsManadger
{
public:
    TMetaElementsManadger();
    ~TMetaElementsManadger();
    TMetaElementsManadger(const TMetaElementsManadger &) = delete;
    TMetaElementsManadger &operator=(const TMetaElementsManadger &) = delete;

    // Reads the embedded document on a thread of its own; the next Load_XML (or Fill) takes it.
    void StartLoad_XML();
    // Reads the embedded document (or takes the one StartLoad_XML read, waiting for it); raises
    // ETextError when it is missing or not well-formed.
    void Load_XML();
    // The same from a document's bytes (as the resource holds them).
    void Load_XML(const QByteArray &Document);
    // Builds Elements from the document (loaded first when needed), each element of a network
    // kind with its user-defined parameters when the server is connected.
    void Fill();

    // The element of that server type code and network kind, else the last of that type for
    // any kind (-1); none.
    TMetaElement *GetElement(int _ObjType, int _NetBase) const;
    // The field of that exact code in that element: its own first, else the last group (of any
    // network kind) that has it. Group gtNil when none.
    TMetaField GetField(int _ObjType, int _NetBase, const QString &_Cod) const;
    // Copies of the element's own fields of those groups (empty: all).
    TMetaFieldsArr GetFields(int _ObjType, int _NetBase, TMETA_GroupType_Set _types = {}) const;
    // The element's groups for any kind or for _NetBase.
    TMetaGroupsArr GetGroups(int _ObjType, int _NetBase) const;
    // The element's own fields of those groups that an import may write (main or dependent table).
    TMetaFieldsPointsArr GetImportFields(int _ObjType, int _NetBase, TMETA_GroupType_Set _types = {}) const;
    // Reads the user-defined parameters of every element of that type again.
    void UpdateUserParams(int _ObjType);
    // Reads the user-defined parameters of those elements again, the calls of all in one round trip.
    void ReadUserParams(const std::vector<TMetaElement *> &Of);

    std::vector<std::unique_ptr<TMetaElement>> Elements;
    // Whether Fill asks the server for user-defined parameters (not before a connection).
    bool ReadUserParamsFromServer = true;

private:
    struct TDocument;
    struct TParsed;
    struct TPending;
    static TParsed Parse(const QByteArray &Document);
    static TParsed ParseEmbedded();
    void Take(TParsed &&Parsed);

    std::unique_ptr<TDocument> fDoc;
    std::unique_ptr<TPending> fPending;
};

// The program's metadata.
extern TMetaElementsManadger MetaElements;

// Field kind by its name; tpFloat for a name outside the eight.
TMETA_Type MetaTypeByName(const QString &Name);
// Values of the user-parameter list text: "|a|#|b#c|" gives "a" and "b#c".
QStringList ListValuesFromText(const QString &Text);
// The date placed into the element queries' @D: the objects manager's active period date once
// InstallMetaElements ran, today before.
using TMetaQueryDate = QString (*)();
extern TMetaQueryDate MetaQueryDate;

// The internal-scheme type code of a catalogue name ("es_GPipe"); -1 when none. Filled by the
// internal schemes; until then every name gives -1.
extern int (*GetGostTypeIndByMetaName)(const QString &MetaName);

// Fills MainHooks.LoadMetaElements and takes @D from the objects manager.
void InstallMetaElements();
