/*
 * Turns an XML description of element types into descriptors of tables and fields, and writes
 * SELECT texts from them. Parsing gives a plain node tree; Fill rebuilds the descriptors from it
 * and, when allowed, adds the user parameters read from the server. A query starts from field
 * codes: each is looked up, gives a column and brings in the joins it needs. Parsing may be
 * started early in the background, and the next load then collects its result. Fill destroys the
 * previous descriptors, so pointers to them must not be kept across it.
 */
#include "model/MetaElements.h"
#include "exchange/ExchangeIO.h"
#include "schemcore/ObjTypeParams.h"
#include "model/ObjectsManadger.h"
#include "shell/settings/VLSettings.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <future>

TMetaElementsManadger MetaElements;

// An element of the metadata document: its tag, its attributes, the text under it and its child
// elements.
struct TMetaNode
{
    QString Tag;
    std::vector<std::pair<QString, QString>> Attributes;
    // Holds the text of the nested elements as well, in document order, not just the element's
    // own.
    QString Text;
    std::vector<TMetaNode> Children;

    const QString *Find(QLatin1String Name) const
    {
        for (const auto &a : Attributes)
            if (a.first == Name)
                return &a.second;
        return nullptr;
    }
    QString Attribute(QLatin1String Name) const
    {
        const QString *v = Find(Name);
        return v ? *v : QString();
    }
    // Tells a missing attribute from one that is present but empty; Attribute gives an empty
    // string for both.
    bool HasAttribute(QLatin1String Name) const { return Find(Name) != nullptr; }
};

namespace {

QString TodayText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

int NoGostType(const QString &) { return -1; }

// The position is the enum value: MetaTypeByName casts the index to TMETA_Type, so the order here
// must match the enum. "tpDate" sits at index 3 and must be the value 3 there.
const char *const kTypeNames[] = {"tpInt", "tpFloat", "tpBool", "tpDate", "tpString", "tpArrStr", "tpDirectory", "tpFormula"};

// Export text widths by kind.
int SizeOfKind(TMETA_Type t)
{
    // Kinds outside the cases, the numeric ones among them, get 0: no fixed text width.
    switch (t) {
    case tpBool: return 5;
    case tpDate: return 10;
    case tpString:
    case tpArrStr:
    case tpDirectory: return 250;
    default: return 0;
    }
}

TMetaTable ReadTable(const TMetaNode &e, bool depend)
{
    TMetaTable t;
    t.Name = e.Attribute(QLatin1String("name"));
    // The name stands in only when the attribute is absent.
    t.Alies = e.HasAttribute(QLatin1String("alies")) ? e.Attribute(QLatin1String("alies")) : t.Name;
    t.ConnectType = e.Attribute(QLatin1String("connect"));
    t.ConnectCond = e.Attribute(QLatin1String("on"));
    t.IsDepend = depend;
    // The condition may come from the "on" attribute, from "on" children, or from both, joined in
    // that order: an attribute "a.Id=b.Id" and a child "b.Kind=2" give "a.Id=b.Id AND b.Kind=2".
    for (const TMetaNode &on : e.Children)
        if (on.Tag == QLatin1String("on"))
            t.ConnectCond = t.ConnectCond.isEmpty() ? on.Text : t.ConnectCond + QStringLiteral(" AND ") + on.Text;
    return t;
}

// A field of the tags field, field_res and field_style.
TMetaField ReadField(const TMetaNode &e, TMetaElement *owner, TMETA_GroupType group)
{
    TMetaField f;
    // Init wipes the whole field, so it has to come before any attribute is stored.
    f.Init(owner, group);
    f.Cap = e.Attribute(QLatin1String("name"));
    f.aType = MetaTypeByName(e.Attribute(QLatin1String("type")));
    f.FieldCap = e.Attribute(QLatin1String("FieldCap"));
    f.TableAlies = e.Attribute(QLatin1String("Table"));
    f.Alies = e.Attribute(QLatin1String("Alies"));
    f.ExpCod = e.Attribute(QLatin1String("ExpCod"));
    f.NeedTables = e.Attribute(QLatin1String("NeedTables"));
    f.DirField = e.Attribute(QLatin1String("DirField"));
    f.DirTable = e.Attribute(QLatin1String("DirTable"));
    // Only a list field has values of its own; each child gives one, whatever its tag.
    if (f.aType == tpArrStr)
        for (const TMetaNode &v : e.Children)
            f.StrValues << v.Text;
    f.Size = SizeOfKind(f.aType);
    return f;
}

// gtNil means the tag is no plain field. "field_gis" falls there too, since its column text is put
// together differently and only TMetaElement::ReadNode builds it.
TMETA_GroupType FieldGroupOfTag(const QString &tag)
{
    if (tag == QLatin1String("field"))
        return gtIsh;
    if (tag == QLatin1String("field_res"))
        return gtResult;
    if (tag == QLatin1String("field_style"))
        return gtStyle;
    return gtNil;
}

// Any-case comparison of two names.
bool SameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

TMetaQueryDate MetaQueryDate = TodayText;
int (*GetGostTypeIndByMetaName)(const QString &MetaName) = NoGostType;

// The comparison is case-sensitive, and an unknown or missing name counts as tpFloat.
TMETA_Type MetaTypeByName(const QString &Name)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (Name == QLatin1String(kTypeNames[i]))
            return TMETA_Type(i);
    return tpFloat;
}

// "a b#|c#d|" gives a, b and "c#d": the blank ends the first value, and the quotes protect the
// second "#". "a##b" keeps an empty value in the middle, and "a#" ends with one. Inside quotes
// "||" stands for one "|", and an unclosed quote runs to the end of the text.
QStringList ListValuesFromText(const QString &Text)
{
    // A delimited list: "#" between values, "|" quotes (doubled inside), and outside quotes a
    // blank or control character ends a value too.
    QStringList out;
    // The zero character is left out on purpose: outside quotes it ends the whole list.
    const auto blank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
    qsizetype p = 0;
    const qsizetype n = Text.size();
    while (p < n && blank(Text[p]))
        ++p;
    while (p < n && Text[p] != QChar(0)) {
        QString s;
        if (Text[p] == QLatin1Char('|')) {
            ++p;
            while (p < n) {
                if (Text[p] == QLatin1Char('|')) {
                    if (p + 1 < n && Text[p + 1] == QLatin1Char('|')) {
                        s += QLatin1Char('|');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += Text[p++];
            }
        } else {
            const qsizetype from = p;
            while (p < n && Text[p].unicode() > ' ' && Text[p] != QLatin1Char('#'))
                ++p;
            s = Text.mid(from, p - from);
        }
        out << s;
        while (p < n && blank(Text[p]))
            ++p;
        if (p < n && Text[p] == QLatin1Char('#')) {
            // A separator as the very last character still announces a value, an empty one, which
            // the outer loop would never reach.
            if (p + 1 == n)
                out << QString();
            do
                ++p;
            while (p < n && blank(Text[p]));
        }
    }
    return out;
}

// --- TMetaField ---------------------------------------------------------------------------------

void TMetaField::Init(TMetaElement *_Parent, TMETA_GroupType _gType)
{
    *this = TMetaField();
    MetaElement = _Parent;
    Group = _gType;
}

// "Schem" and "Len" give "Schem.Len"; without an alias the column text stands alone.
QString TMetaField::FieldName() const
{
    return TableAlies.isEmpty() ? FieldCap : TableAlies + QLatin1Char('.') + FieldCap;
}

QString TMetaField::TableName() const
{
    const TMetaTable *t = MetaElement ? MetaElement->FindTable(TableAlies) : nullptr;
    return t ? t->Name : QString();
}

// The column is renamed to Cap whatever its real name, so FillComboBox can read every directory by
// the same two names, Id and Cap.
QString TMetaField::DirQuery() const
{
    const TMetaTable *t = MetaElement ? MetaElement->FindTable(DirTable) : nullptr;
    return QStringLiteral("SELECT Id,") + DirField + QStringLiteral(" AS Cap FROM ") + (t ? t->Name : QString());
}

// The item's data is what callers can store: the position for a list value, the row's Id for a
// directory entry, -1 for the "not set" item that heads a directory. Other kinds leave the box
// empty.
void TMetaField::FillComboBox(QComboBox *CB) const
{
    CB->clear();
    if (aType == tpArrStr) {
        for (int i = 0; i < StrValues.size(); ++i)
            CB->addItem(StrValues[i], i);
    } else if (aType == tpDirectory) {
        CB->addItem(QStringLiteral("Не задано"), -1);
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        // Closes the shared dataset on every way out, including an exception from the call or from
        // opening it.
        TCloseOnExit guard{ds};
        DM->AppServer(QStringLiteral("ClientQuery"), {DirQuery()});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            CB->addItem(ds.FieldByName(QStringLiteral("Cap")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    }
    if (CB->count() > 0)
        CB->setCurrentIndex(0);
}

int TMetaField::InsertNewDictionary(const QString &_Value) const
{
    const TMetaTable *t = MetaElement ? MetaElement->FindTable(DirTable) : nullptr;
    // DirTable may be an alias of a table described in the element; when no such table is found,
    // it is taken as the table's name itself.
    const QString table = t ? t->Name : DirTable;
    const QJsonObject o{{QStringLiteral("Table"), table}, {QStringLiteral("Field"), DirField}, {QStringLiteral("Value"), _Value}};
    const QString text = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    // A reply that does not convert to a number comes back as 0.
    return DM->AppServer(QStringLiteral("TableQuery"), {table, text, 1}).toInt();
}

// --- TMetaGroup ---------------------------------------------------------------------------------

TMetaGroup::TMetaGroup(TMetaElement *_Parent, const TMetaNode &Node, const QString &Caption, int _BaseNet)
    : Parent(_Parent), Cap(Caption), BaseNet(_BaseNet)
{
    // Children with other tags are passed over. The fields belong to the element, not to the
    // group, so their aliases are resolved against the element's tables.
    for (const TMetaNode &e : Node.Children) {
        const TMETA_GroupType g = FieldGroupOfTag(e.Tag);
        if (g != gtNil)
            Fields.push_back(ReadField(e, Parent, g));
    }
}

// --- TMetaElement -------------------------------------------------------------------------------

TMetaElement::TMetaElement(TMetaElementsManadger *Owner, int _BaseNet, int _aType, const QString &Caption, const TMetaNode &Node)
    : BaseNet(_BaseNet), aType(_aType), Cap(Caption), fOwner(Owner)
{
    // The alias is fixed because GenWhere and the joins of the user parameters write "Schem"
    // literally into the SQL.
    MainTable.Alies = QStringLiteral("Schem");
    ReadNode(Node);
}

TMetaElement::~TMetaElement() = default;

// Sorts the children by tag into the main table, joined tables, fields and groups, and ignores the
// rest. Fields keep their document order, which the numbering of GIS parameters relies on.
void TMetaElement::ReadNode(const TMetaNode &Node)
{
    for (const TMetaNode &e : Node.Children) {
        const QString &tag = e.Tag;
        if (tag == QLatin1String("maintable")) {
            MainTable.Name = e.Attribute(QLatin1String("name"));
            MainTable.Alies = QStringLiteral("Schem");
        } else if (tag == QLatin1String("table") || tag == QLatin1String("table_depend")) {
            Tables.push_back(ReadTable(e, tag == QLatin1String("table_depend")));
        } else if (const TMETA_GroupType g = FieldGroupOfTag(tag); g != gtNil) {
            Fields.push_back(ReadField(e, this, g));
        } else if (tag == QLatin1String("field_gis")) {
            TMetaField f;
            f.Init(this, gtGIS);
            f.Cap = e.Attribute(QLatin1String("name"));
            const QString function = e.Attribute(QLatin1String("Function"));
            // A GIS field is a method call on a column: FieldCap "Shape" and Function "STLength"
            // make "Shape.STLength()", and the function name becomes the column's alias.
            f.FieldCap = e.Attribute(QLatin1String("FieldCap")) + QLatin1Char('.') + function;
            f.Alies = function;
            f.TableAlies = e.Attribute(QLatin1String("Table"));
            f.NeedTables = e.Attribute(QLatin1String("NeedTables"));
            f.aType = MetaTypeByName(e.Attribute(QLatin1String("type")));
            // The number is the index this field is about to take in Fields, as it is appended
            // just below. A field that becomes the third one gets "(#PAR_2#)".
            f.FieldCap += e.HasAttribute(QLatin1String("NeedParam"))
                              ? QStringLiteral("(#PAR_%1#)").arg(Fields.size())
                              : QStringLiteral("()");
            Fields.push_back(f);
        } else if (tag == QLatin1String("element")) {
            const QString caption = e.Attribute(QLatin1String("caption"));
            // Each child stands for one network kind and gives a group of its own; all of them
            // share the caption of the enclosing tag.
            for (const TMetaNode &net : e.Children)
                Groups.push_back(std::make_unique<TMetaGroup>(this, net, caption, net.Attribute(QLatin1String("id")).toInt()));
        }
    }
}

// Alias and name both match, in any letter case, with the main table tried first. Several entries
// may share a name, as the user parameter tables do, so only the alias picks a certain one. The
// pointer leads into Tables and is good until that list changes.
const TMetaTable *TMetaElement::FindTable(const QString &Text) const
{
    if (SameName(Text, MainTable.Alies) || SameName(Text, MainTable.Name))
        return &MainTable;
    for (const TMetaTable &t : Tables)
        if (SameName(Text, t.Alies) || SameName(Text, t.Name))
            return &t;
    return nullptr;
}

TMetaField TMetaElement::GetFieldByCod(const QString &Value) const
{
    for (const TMetaField &f : Fields)
        if (SameName(f.GetCod(), Value))
            return f;
    TMetaField found;
    // A code that is not found gives a field of group gtNil tied to this element, so callers test
    // the group. The const_cast is needed only because Init takes a plain pointer.
    found.Init(const_cast<TMetaElement *>(this), gtNil);
    for (const auto &g : Groups)
        for (const TMetaField &f : g->Fields)
            if (SameName(f.GetCod(), Value)) {
                found = f;
                break;
            }
    return found;
}

// Copies the element's own fields first, then those of the groups that fit the network. The groups
// are looked up through the owner by type and network, so they may belong to another element of
// the same type.
TMetaFieldsArr TMetaElement::GetFields(int _BaseNet) const
{
    TMetaFieldsArr out = Fields;
    for (const TMetaGroup *g : fOwner->GetGroups(aType, _BaseNet))
        out.insert(out.end(), g->Fields.begin(), g->Fields.end());
    return out;
}

TCodsArr TMetaElement::GetFieldsCods(int _BaseNet) const
{
    TCodsArr out;
    for (const TMetaField &f : GetFields(_BaseNet))
        out << f.GetCod();
    return out;
}

// The columns come out as Id followed by one per code, in the order of FieldsCod, so a caller can
// match them by position. The result is still a template: the #...# marks of the conditions have
// to be replaced before it can run.
void TMetaElement::GenQuery(const TCodsArr &FieldsCod, bool SpravValues, QString &Query, bool WithId) const
{
    const QString crlf = QStringLiteral("\r\n");
    Query = QStringLiteral("DECLARE @D DateTime") + crlf;
    // GenWhere compares the validity dates with @D, so the declaration has to head the text.
    Query += QStringLiteral("SET @D=CAST('") + MetaQueryDate() + QStringLiteral("' AS datetime)") + crlf;
    Query += QStringLiteral(" SELECT ") + MainTable.Alies + QStringLiteral(".Id");
    std::vector<TMetaField> fields;
    fields.reserve(FieldsCod.size());
    for (const QString &cod : FieldsCod)
        fields.push_back(GetFieldByCod(cod));
    for (const TMetaField &f : fields) {
        if (f.aType == tpDirectory) {
            // A directory field gives either its readable text or the Id of the directory row, as
            // SpravValues asks.
            const QString column = SpravValues ? f.DirField : QStringLiteral("Id");
            Query += f.DirTable.isEmpty() ? QLatin1Char(',') + column : QLatin1Char(',') + f.DirTable + QLatin1Char('.') + column;
        } else {
            Query += QLatin1Char(',') + f.FieldName();
        }
        if (!f.Alies.isEmpty())
            Query += QStringLiteral(" AS [") + f.Alies + QLatin1Char(']');
    }
    Query += QStringLiteral(" FROM ") + MainTable.Name + QLatin1Char(' ') + MainTable.Alies;
    QStringList joined;
    for (const TMetaField &f : fields) {
        std::vector<const TMetaTable *> need;
        // With no NeedTables the field's own table is enough. Otherwise the names are joined in
        // the order listed, so a table whose condition mentions another must stand after it.
        if (f.NeedTables.isEmpty()) {
            need.push_back(FindTable(f.TableAlies));
        } else {
            for (const QString &name : f.NeedTables.split(QLatin1Char(',')))
                need.push_back(FindTable(name));
        }
        for (const TMetaTable *t : need) {
            // Tables are remembered by alias: two fields from one table cause one join, while one
            // table under two aliases is joined twice. The main table comes through here as well,
            // but without a connect type it adds no join.
            if (!t || joined.contains(t->Alies))
                continue;
            joined << t->Alies;
            if (t->ConnectType == QLatin1String("INNER"))
                Query += QStringLiteral(" INNER JOIN ") + t->Name + QLatin1Char(' ') + t->Alies + QStringLiteral(" ON ") + t->ConnectCond;
            else if (t->ConnectType == QLatin1String("LEFT"))
                Query += QStringLiteral(" LEFT OUTER JOIN ") + t->Name + QLatin1Char(' ') + t->Alies + QStringLiteral(" ON ") + t->ConnectCond;
        }
    }
    QString where;
    GenWhere(WithId, where);
    Query += where;
}

void TMetaElement::GenWhere(bool WithId, QString &Where) const
{
    // The condition that is true for every row lets each later part begin with AND, whichever of
    // them apply.
    Where = QStringLiteral(" WHERE 1=1");
    const TObjType ot = GetObjTypeByTypeInd(aType);
    const TObjTypeParams &entry = ObjTypes()[ot];
    if (ot != obLine) {
        // A missing start or end date leaves the period open on that side, so an element without
        // both is valid on any date.
        Where += QStringLiteral(" AND (((@D>=Schem.DateB) OR (Schem.DateB is Null)) AND ((@D<=Schem.DateE) OR (Schem.DateE is Null)))");
        Where += QStringLiteral(" AND Schem.Tip=") + QString::number(entry.TypeInd);
    }
    // When the elements are picked by id, contour and network play no part, but the type and date
    // conditions above still hold.
    if (WithId) {
        Where += QStringLiteral(" AND #Id#");
        return;
    }
    Where += QStringLiteral(" AND #IdKontur#");
    if (!entry.IsThrough)
        Where += QStringLiteral(" AND Schem.IdNetwork IN (#IdNetwork#)");
}

void TMetaElement::ReadUserParams()
{
    fOwner->ReadUserParams({this});
}

// Replaces the user parameters with the rows the dataset shows now; the caller must have filtered
// it to this element's type. Running it again is harmless, as the previous ones are removed first.
void TMetaElement::TakeUserParams(TClientDataSet &ds)
{
    // The user fields are the tail of Fields, their tables the tail of Tables.
    for (std::size_t i = 0; i < Fields.size();) {
        // Overwriting with the last entry and shortening the list avoids shifting. As only user
        // fields stand at the tail, the document's own fields keep their indexes. The index does
        // not advance here, because the entry moved in must be examined too.
        if (Fields[i].Group == gtUser) {
            Fields[i] = Fields.back();
            Fields.pop_back();
        } else {
            ++i;
        }
    }
    std::erase_if(Tables, [](const TMetaTable &t) { return t.Name == QLatin1String("DopParamsValues"); });
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        const QString n = QString::number(id);
        // Parameter 7 gets a join of its own under the alias DPV_7, the column alias ПП_7 and the
        // code P_7, so many parameters can read one values table in a single query.
        const QString a = QStringLiteral("DPV_") + n;
        TMetaTable t;
        t.Name = QStringLiteral("DopParamsValues");
        t.Alies = a;
        // A LEFT join keeps the elements that have no value stored for the parameter.
        t.ConnectType = QStringLiteral("LEFT");
        t.ConnectCond = a + QStringLiteral(".Id=Schem.Id AND ") + a + QStringLiteral(".IdObject=#IdObject# AND ") + a + QStringLiteral(".IdParam=") + n;
        // Marks the table as dependent, which lets GetImportFields offer the parameter as
        // writable.
        t.IsDepend = true;
        Tables.push_back(t);
        TMetaField f;
        f.Init(this, gtUser);
        f.Id = id;
        f.Cap = ds.FieldByName(QStringLiteral("Cap")).AsString();
        f.Alies = QStringLiteral("ПП_") + n;
        f.ExpCod = QStringLiteral("P_") + n;
        f.TableAlies = a;
        f.FieldCap = QStringLiteral("nValue");
        // Strings alone are read from sValue; every other kind keeps the nValue column set above,
        // dates and list values included.
        switch (ds.FieldByName(QStringLiteral("aType")).AsInteger()) {
        case 0:
            f.aType = tpString;
            f.FieldCap = QStringLiteral("sValue");
            f.Size = 250;
            break;
        case 2: f.aType = tpDate; break;
        case 3: f.aType = tpBool; break;
        case 4:
            f.aType = tpArrStr;
            f.StrValues = ListValuesFromText(ds.FieldByName(QStringLiteral("ListValues")).AsString());
            break;
        default: f.aType = tpFloat; break;
        }
        Fields.push_back(f);
    }
}

// These elements are chosen by object and scheme instead of type, date, contour and network, so
// the base conditions are replaced as a whole.
void TMetaGOSTElement::GenWhere(bool WithId, QString &Where) const
{
    Where = QStringLiteral(" WHERE Schem.IdObject=#IdObject# AND Schem.IdSchem=#IdSchem#");
    if (WithId)
        Where += QStringLiteral(" AND #Id#");
}

// --- TMetaElementsManadger ----------------------------------------------------------------------

struct TMetaElementsManadger::TDocument
{
    TMetaNode root;
};

// Carries either a document or an error text, so a failure on the background thread reaches the
// loading thread as data and is raised there.
struct TMetaElementsManadger::TParsed
{
    std::unique_ptr<TDocument> doc;
    QString error; // the text for the user when the document is missing or damaged
};

struct TMetaElementsManadger::TPending
{
    // A future made by std::async waits in its destructor, so dropping a pending load blocks until
    // the parsing ends.
    std::future<TParsed> parsed;
};

TMetaElementsManadger::TMetaElementsManadger() = default;
TMetaElementsManadger::~TMetaElementsManadger() = default;

TMetaElementsManadger::TParsed TMetaElementsManadger::Parse(const QByteArray &Document)
{
    // The elements alone, as a tree: runs of blanks between elements, comments and instructions
    // dropped.
    TParsed out;
    out.doc = std::make_unique<TDocument>();
    QXmlStreamReader reader(FromCp1251(Document));
    // Tags and attribute names are taken as written, with any prefix left in.
    reader.setNamespaceProcessing(false);
    // The chain from the root to the current element. The pointers stay valid although Children
    // may reallocate: a new child is added only to the innermost open element, and its earlier
    // children are already closed and off the stack.
    std::vector<TMetaNode *> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            TMetaNode *node = nullptr;
            if (open.empty())
                node = &out.doc->root;
            else
                node = &open.back()->Children.emplace_back();
            node->Tag = reader.qualifiedName().toString();
            const QXmlStreamAttributes attributes = reader.attributes();
            node->Attributes.reserve(size_t(attributes.size()));
            for (const QXmlStreamAttribute &a : attributes)
                node->Attributes.emplace_back(a.qualifiedName().toString(), a.value().toString());
            open.push_back(node);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // The text goes to every open element, so a parent collects what its children contain.
            if (!open.empty() && !reader.isWhitespace())
                for (TMetaNode *n : open)
                    n->Text += reader.text();
            break;
        default:
            break;
        }
    }
    // A damaged document is dropped whole; the part read before the error is not used.
    if (reader.hasError()) {
        out.doc.reset();
        out.error = QStringLiteral("Описание элементов повреждено (строка %1): %2").arg(reader.lineNumber()).arg(reader.errorString());
    }
    return out;
}

// Throws before touching fDoc, so after a failed load the document read earlier is still in place.
void TMetaElementsManadger::Take(TParsed &&Parsed)
{
    if (!Parsed.doc)
        throw ETextError(Parsed.error);
    fDoc = std::move(Parsed.doc);
}

TMetaElementsManadger::TParsed TMetaElementsManadger::ParseEmbedded()
{
    QFile f(QStringLiteral(":/META_ELEMS_XML"));
    if (!f.open(QIODevice::ReadOnly))
        return {nullptr, QStringLiteral("Не найдено описание элементов (META_ELEMS_XML)")};
    return Parse(f.readAll());
}

// The task captures nothing and does not touch the manager; its result waits in the future until
// Load_XML takes it.
void TMetaElementsManadger::StartLoad_XML()
{
    fPending = std::make_unique<TPending>();
    fPending->parsed = std::async(std::launch::async, [] { return ParseEmbedded(); });
}

void TMetaElementsManadger::Load_XML()
{
    if (fPending) {
        // Moved out first, so the pending load is used up even when its result raises an error,
        // and the next call parses anew.
        const std::unique_ptr<TPending> pending = std::move(fPending);
        Take(pending->parsed.get());
        return;
    }
    Take(ParseEmbedded());
}

void TMetaElementsManadger::Load_XML(const QByteArray &Document)
{
    Take(Parse(Document));
}

// Loads the document only if there is none yet and keeps it, so a repeated Fill rebuilds the
// elements without parsing.
void TMetaElementsManadger::Fill()
{
    if (!fDoc)
        Load_XML();
    Elements.clear();
    std::vector<TMetaElement *> withUserParams;
    for (const TMetaNode &e : fDoc->root.Children) {
        const QString caption = e.Attribute(QLatin1String("caption"));
        const QString type = e.Attribute(QLatin1String("type"));
        if (e.Tag == QLatin1String("element")) {
            const int typeInd = GetTypeIndByMetaName(type);
            // One descriptor per network under the type: a type with three networks gives three
            // elements with the same type index and caption, each with its own tables and fields.
            for (const TMetaNode &net : e.Children) {
                Elements.push_back(std::make_unique<TMetaElement>(this, net.Attribute(QLatin1String("id")).toInt(), typeInd, caption, net));
                withUserParams.push_back(Elements.back().get());
            }
        } else if (e.Tag == QLatin1String("gostelement")) {
            // These are left out of withUserParams and so never receive user parameters.
            Elements.push_back(std::make_unique<TMetaGOSTElement>(this, caption, GetGostTypeIndByMetaName(type), e));
        }
    }
    if (ReadUserParamsFromServer && DM)
        ReadUserParams(withUserParams);
}

void TMetaElementsManadger::ReadUserParams(const std::vector<TMetaElement *> &Of)
{
    // The parameters belong to the type, whatever the network kind: the definitions of every type
    // come in one call, each type taking its own rows.
    std::vector<int> types;
    // Each type is listed once however many networks it has, so its filter is set a single time.
    for (const TMetaElement *e : Of)
        if (std::find(types.begin(), types.end(), e->aType) == types.end())
            types.push_back(e->aType);
    if (types.empty())
        return;
    TClientDataSet &ds = DM->cdsDop;
    DM->AppServerThenOpen(QStringLiteral("DopParams"), {0, CurrObjectId > 0 ? CurrObjectId : 0, 0, 6}, {&ds});
    TCloseOnExit close{ds};
    // Declared after the closing guard and so destroyed before it: the filter is removed while the
    // dataset is still open, and other users of cdsDop do not inherit it.
    struct TUnfiltered
    {
        TClientDataSet &ds;
        ~TUnfiltered()
        {
            ds.SetFiltered(false);
            ds.SetFilter(QString());
        }
    } unfiltered{ds};
    ds.SetFiltered(true);
    for (const int type : types) {
        ds.SetFilter(QStringLiteral("ObjType=%1").arg(type));
        for (TMetaElement *e : Of)
            if (e->aType == type)
                e->TakeUserParams(ds);
    }
}

// An exact network match wins at once; an element with network -1 serves any network and is the
// fallback. With elements for 1 and -1, asking for 1 gives the first and asking for 2 gives the
// second. Null when the type has neither.
TMetaElement *TMetaElementsManadger::GetElement(int _ObjType, int _NetBase) const
{
    TMetaElement *any = nullptr;
    for (const auto &e : Elements) {
        if (e->aType != _ObjType)
            continue;
        if (e->BaseNet == _NetBase)
            return e.get();
        if (e->BaseNet == -1)
            any = e.get();
    }
    return any;
}

// Here the code must match in letter case too, unlike in TMetaElement::GetFieldByCod. An unknown
// type or code gives a field of group gtNil without an element.
TMetaField TMetaElementsManadger::GetField(int _ObjType, int _NetBase, const QString &_Cod) const
{
    TMetaField found;
    found.Init(nullptr, gtNil);
    const TMetaElement *e = GetElement(_ObjType, _NetBase);
    if (!e)
        return found;
    for (const TMetaField &f : e->Fields)
        if (f.GetCod() == _Cod)
            return f;
    for (const auto &g : e->Groups)
        for (const TMetaField &f : g->Fields)
            if (f.GetCod() == _Cod) {
                found = f;
                break;
            }
    return found;
}

TMetaFieldsArr TMetaElementsManadger::GetFields(int _ObjType, int _NetBase, TMETA_GroupType_Set _types) const
{
    TMetaFieldsArr out;
    if (const TMetaElement *e = GetElement(_ObjType, _NetBase))
        for (const TMetaField &f : e->Fields)
            if (_types.Allows(f.Group))
                out.push_back(f);
    return out;
}

// Groups marked -1 fit every network. The pointers belong to the element and end with it.
TMetaGroupsArr TMetaElementsManadger::GetGroups(int _ObjType, int _NetBase) const
{
    TMetaGroupsArr out;
    if (const TMetaElement *e = GetElement(_ObjType, _NetBase))
        for (const auto &g : e->Groups)
            if (g->BaseNet == -1 || g->BaseNet == _NetBase)
                out.push_back(g.get());
    return out;
}

// Offers the fields that can be written back: those of the main table and of the dependent tables.
// Fields from plain joined tables are left out, as are those without a table alias. The pointers
// lead into the element's own list, so reading the user parameters again makes them invalid.
TMetaFieldsPointsArr TMetaElementsManadger::GetImportFields(int _ObjType, int _NetBase, TMETA_GroupType_Set _types) const
{
    TMetaFieldsPointsArr out;
    TMetaElement *e = GetElement(_ObjType, _NetBase);
    if (!e)
        return out;
    for (TMetaField &f : e->Fields) {
        if (!_types.Allows(f.Group) || f.TableAlies.isEmpty())
            continue;
        bool writable = f.TableAlies == e->MainTable.Alies;
        for (const TMetaTable &t : e->Tables)
            writable = writable || (t.IsDepend && f.TableAlies == t.Alies);
        if (writable)
            out.push_back(&f);
    }
    return out;
}

// Refreshes the parameters of one type across all its networks in a single server call, leaving
// the other types as they are.
void TMetaElementsManadger::UpdateUserParams(int _ObjType)
{
    std::vector<TMetaElement *> of;
    for (const auto &e : Elements)
        if (e->aType == _ObjType && !e->IsGost())
            of.push_back(e.get());
    if (!of.empty())
        ReadUserParams(of);
}

void InstallMetaElements()
{
    // The date is worked out at each query, so a change of the active period takes effect without
    // installing anything again. Without an objects manager it is today's date.
    MetaQueryDate = [] {
        return ObjectsManadger ? SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"))
                               : TodayText();
    };
    MainHooks.LoadMetaElements = [] {
        MetaElements.Load_XML();
        MetaElements.Fill();
    };
}
