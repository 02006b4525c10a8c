// Element metadata from the embedded document: its contents, the lookup rules, the element query
// builder and the formula translation.
#include "ExternalTool.h"
#include "model/FormulaToSQL.h"
#include "model/MetaElements.h"
#include "schemcore/ObjTypeParams.h"
#include "platform/core/TextError.h"
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// GenQuery writes the current date into its text; a fixed one lets the tests compare whole
// queries.
QString FixedDate() { return QStringLiteral("2020-01-29"); }

// Shares one loaded manager among the tests of the suite, since reading the document is needed
// once and the tests just look things up in it. A test that has to load or change metadata makes a
// manager of its own.
struct Meta : ::testing::Test
{
    static void SetUpTestSuite()
    {
        m = new TMetaElementsManadger;
        // Must be set before loading. Without user parameters from a server, the counts and the
        // digest below depend on the embedded document alone.
        m->ReadUserParamsFromServer = false;
        m->Load_XML();
        m->Fill();
        // This hook is global. ReaderRules replaces it with another date, but that test belongs to
        // a different suite, and GoogleTest runs the tests of one suite together, so the date
        // holds for all tests here.
        MetaQueryDate = FixedDate;
    }
    static void TearDownTestSuite()
    {
        delete m;
        m = nullptr;
    }
    // Turns the type name of the document into its index and looks up the entry for a network
    // kind. The result is null when no entry fits, so callers that are unsure have to check it.
    static const TMetaElement *El(const char *meta, int net) { return m->GetElement(GetTypeIndByMetaName(QString::fromUtf8(meta)), net); }
    static TMetaElementsManadger *m;
};
TMetaElementsManadger *Meta::m = nullptr;

QByteArray ResourceBytes()
{
    // Reads the embedded resource as raw bytes, undecoded, so that the test can check the encoding
    // itself.
    QFile f(QStringLiteral(":/META_ELEMS_XML"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Every value the reader takes from the document, element by element, as text.
QString Dump(const TMetaElementsManadger &M)
{
    // Builds one line per element, table, group and field, with the values joined by bars. The
    // order of the lines and of the values within them is part of the digest, so any change here
    // needs a new digest even when the metadata stays the same.
    QStringList out;
    // Shared by the fields of an element and those of its groups. A group's fields differ in the
    // dump merely by following a group line.
    auto field = [&out](const TMetaField &f) {
        out << QStringList{QStringLiteral("  field"), f.Cap, QString::number(f.aType), f.FieldCap, f.Alies, f.ExpCod,
                           QString::number(f.Size), f.TableAlies, f.NeedTables, f.DirField, f.DirTable,
                           f.StrValues.join(QLatin1Char('#')), QString::number(f.Group), QString::number(f.Id)}
                   .join(QLatin1Char('|'));
    };
    for (const auto &e : M.Elements) {
        out << QStringList{QStringLiteral("element"), e->Cap, QString::number(e->BaseNet), QString::number(e->aType),
                           QString::number(e->IsGost()), e->MainTable.Name, e->MainTable.Alies, e->StrZapr}
                   .join(QLatin1Char('|'));
        for (const TMetaTable &t : e->Tables)
            out << QStringList{QStringLiteral("  table"), t.Name, t.Alies, t.ConnectType, t.ConnectCond, QString::number(t.IsDepend)}
                       .join(QLatin1Char('|'));
        for (const TMetaField &f : e->Fields)
            field(f);
        for (const auto &g : e->Groups) {
            out << QStringLiteral(" group|%1|%2").arg(g->Cap).arg(g->BaseNet);
            for (const TMetaField &f : g->Fields)
                field(f);
        }
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The embedded document read to the same elements, value for value, as its reader has always
// read it (the digest of their text).
TEST_F(Meta, TheEmbeddedDocumentReadsToTheSameValues)
{
    // The digest finds that something changed but not what. On failure the number of line breaks
    // is printed as a first hint whether lines were added or lost; comparing two dumps shows the
    // rest.
    const QString dump = Dump(*m);
    EXPECT_EQ(QCryptographicHash::hash(dump.toUtf8(), QCryptographicHash::Sha1).toHex().toStdString(), "7af66c92bbc0465d97d1d5a1f27aacd5d5894440")
        << dump.count(QLatin1Char('\n'));
}

TEST_F(Meta, TheDocumentIsWellFormedWindows1251WithTheEntriesOfTheTable)
{
    const QByteArray bytes = ResourceBytes();
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    // The Cyrillic is single-byte windows-1251: "Узел" is C3 E7 E5 EB.
    EXPECT_TRUE(bytes.contains("caption=\"\xD3\xE7\xE5\xEB\""));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meta.xml"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    // The check by an outside tool is optional: without xmllint the test logs a note and goes on
    // with the checks that need no tool.
    if (const auto r = RunExternalToolFull(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}))
        EXPECT_EQ(r->ExitCode, 0) << r->Err.toStdString();
    else
        GTEST_LOG_(INFO) << "xmllint is absent: the well-formedness cross-check is skipped";

    int elements = 0, gost = 0;
    // Entries of the internal schemes are counted apart from the map elements. Together they make
    // 47 + 37 = 84, the number that the T-SQL test relies on.
    for (const auto &e : m->Elements)
        (e->IsGost() ? gost : elements)++;
    EXPECT_EQ(elements, 47);
    EXPECT_EQ(gost, 37);
    // Type, caption and network kinds of every entry of the table.
    struct Row { const char *type; const char *cap; std::vector<int> nets; };
    // The last column lists the network kind of each entry of the type, in document order; -1
    // stands for an entry that serves any kind. The lists add up to 47 entries, the count checked
    // above, so an entry added to the document has to be added here too.
    const Row rows[] = {
        {"Build", "Строение", {-1}}, {"Potr", "Потребитель", {-1}}, {"Pipe", "Трубопровод", {0, 1}},
        {"HVSPipe", "Трубопровод (ХВС)", {2}}, {"DrPipe", "Трубопровод (водоотведение)", {3}},
        {"Ist", "Источник теплоснабжения", {-1}}, {"CTP", "ЦТП", {-1}}, {"PNS", "ПНС", {0, 1, 2}},
        {"TKUzel", "Камера", {0, 1, 2}}, {"Usel", "Узел", {-1}}, {"Reg", "Регулятор давления", {0, 1, 2}},
        {"RegDH", "Регулятор перепада давления", {0, 1}}, {"Perem", "Перемычка", {0, 1}},
        {"Shaiba", "Магистральная шайба", {0, 1, 2}}, {"BackKlapan", "Обратный клапан", {0, 1}},
        {"Schet", "Счетчик", {-1}}, {"PozhGidr", "Водопроводный колодец", {2}},
        {"Reserv", "Резервуар чистой воды", {2}}, {"DrainKolodec", "Перепадный колодец", {3}},
        {"DrainClear", "Очистное сооружение", {3}}, {"DrainSeeWell", "Смотровой колодец", {3}},
        {"Line", "Линия и полигон", {-1}}, {"Isoline", "Изолинии", {-1}}, {"Kadastr", "Кадастр", {-1}},
        {"GeoLab", "Географическая точка", {-1}}, {"Road", "Дорога", {-1}}, {"Symbol", "Символ", {-1}},
        {"EL_TP", "Трансформаторная подстанция", {5}}, {"EL_Opora", "Опора ЛЭП", {5}},
        {"EL_Mufta", "Кабельная муфта", {5}}, {"EL_Truba", "Кабельная труба", {5}},
        {"EL_VRU", "Вводно-распределительное устройство", {5}}, {"EL_KomApparat", "Коммутационный аппарат", {5}},
        {"EL_KabLine", "Участок кабельной линии", {5}}, {"EL_AirLine", "Участок воздушной линии", {5}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        const int typeInd = GetTypeIndByMetaName(QString::fromUtf8(r.type));
        // A name without a type index would match no meaningful entry, so the row stops the test
        // at once.
        ASSERT_GT(typeInd, 0);
        std::vector<int> nets;
        // Gathers all entries of the type instead of asking GetElement, so that missing, surplus
        // and reordered entries show up in nets.
        for (const auto &e : m->Elements)
            if (!e->IsGost() && e->aType == typeInd) {
                nets.push_back(e->BaseNet);
                EXPECT_EQ(e->Cap, QString::fromUtf8(r.cap));
                // Free lines and polygons have a table of their own; the other types share the
                // table whose name contains the object's number. Both get the alias Schem, which
                // lets the same conditions be written for either.
                EXPECT_EQ(e->MainTable.Name, QLatin1String(r.type) == QLatin1String("Line") ? "SchemPolygons" : "Schem_#IdObject#");
                EXPECT_EQ(e->MainTable.Alies, "Schem");
            }
        EXPECT_EQ(nets, r.nets);
    }
    // Captions are compared as an ordered list, so moving an entry in the document fails here just
    // as renaming one does.
    QStringList gostNames;
    for (const auto &e : m->Elements)
        if (e->IsGost()) {
            gostNames << e->Cap;
            EXPECT_EQ(e->MainTable.Name, "ElemsSchemsContent");
            EXPECT_EQ(e->BaseNet, -1);
        }
    EXPECT_EQ(gostNames, (QStringList{"Трубопровод", "Запорная арматура", "Спускники и воздушники", "ПНС", "Шайба",
                                      "Регулятор давления", "Регулятор перепада давления", "Обратный клапан", "Котел",
                                      "Теплообменник", "Датчик", "Бак", "Вход холодной воды", "Воздуховоды", "Фитинги",
                                      "Вытяжные и приточные устройства", "Элементы систем вентиляции", "Элементы трубопроводов",
                                      "Дополнительные изделия", "Отопительные приборы и агрегаты", "Кондиционеры", "Вентиляторы",
                                      "Холодильная техника", "Пылеуловители", "Фильтры", "Приводы", "Трубные соединения",
                                      "Реакторное оборудование", "Турбинное оборудование", "Мельницы и оборудование",
                                      "Точка входа/выхода", "Трансформаторы напряжения",
                                      "Трансформаторы напряжения (однолинейная схема)", "Коммутационные аппараты",
                                      "Коммутационные аппараты (однолинейная схема)", "Маршрутизатор",
                                      "Маршрутизатор (однолинейная схема)"}));
}

TEST_F(Meta, TheRowsQuotedVerbatimAreRead)
{
    // The node entry, whole.
    const TMetaElement *usel = El("Usel", 0);
    // Kind 0 is asked for, but the document has one node entry for any kind, which is why its
    // BaseNet is -1.
    ASSERT_NE(usel, nullptr);
    EXPECT_EQ(usel->BaseNet, -1);
    ASSERT_EQ(usel->Tables.size(), 1u);
    EXPECT_EQ(usel->Tables[0].Name, "UzInfo");
    EXPECT_EQ(usel->Tables[0].Alies, "UzInfo");
    EXPECT_EQ(usel->Tables[0].ConnectType, "INNER");
    EXPECT_EQ(usel->Tables[0].ConnectCond, "Schem.ID=UzInfo.Id AND #IdObject#=UzInfo.IdObject");
    // The join condition compares with the object's number through a placeholder, which stays in
    // the metadata and in the generated query.
    EXPECT_TRUE(usel->Tables[0].IsDepend);
    struct F { const char *cap; TMETA_Type type; const char *fieldCap; const char *alies; const char *exp; int size; };
    const F uselFields[] = {{"Наименование", tpString, "Cod", "Код", "Name", 250},
                            {"Геодезия, м", tpFloat, "Geo", "Гео", "Geo", 0},
                            {"Перспектива - дата начала", tpDate, "DateB", "ПДатаН", "DateB", 10},
                            {"Перспектива - дата окончания", tpDate, "DateE", "ПДатаК", "DateE", 10}};
    // The number of fields is checked first, because the loop indexes both lists by the same i.
    ASSERT_EQ(usel->Fields.size(), std::size(uselFields));
    for (std::size_t i = 0; i < std::size(uselFields); ++i) {
        const TMetaField &f = usel->Fields[i];
        EXPECT_EQ(f.Cap, QString::fromUtf8(uselFields[i].cap));
        EXPECT_EQ(f.aType, uselFields[i].type);
        EXPECT_EQ(f.FieldCap, uselFields[i].fieldCap);
        EXPECT_EQ(f.Alies, QString::fromUtf8(uselFields[i].alies));
        EXPECT_EQ(f.ExpCod, uselFields[i].exp);
        EXPECT_EQ(f.TableAlies, "Schem");
        // Text has its maximum length, dates have 10, which fits a form such as 2020-01-29, and
        // floats have 0.
        EXPECT_EQ(f.Size, uselFields[i].size);
        EXPECT_EQ(f.Group, gtIsh);
        // Each field points back to the element that holds it, so elements must not move in memory
        // after their fields are linked.
        EXPECT_EQ(f.MetaElement, usel);
    }
    // The directory and the expression field of buildings, the list field of consumers.
    const TMetaElement *build = El("Build", -1);
    // A directory field stores an id in the element's own table and shows a caption from another.
    // NeedTables names both, the table of the id first, since the directory is joined through it.
    // TableName gives the table that is written, and DirQuery lists the ids with their captions.
    const TMetaField nazn = build->GetFieldByCod(QStringLiteral("Назн"));
    EXPECT_EQ(nazn.aType, tpDirectory);
    EXPECT_EQ(nazn.Cap, "Назначение");
    EXPECT_EQ(nazn.FieldCap, "Nazn");
    EXPECT_EQ(nazn.DirTable, "spr_Nazn");
    EXPECT_EQ(nazn.DirField, "Cap");
    EXPECT_EQ(nazn.NeedTables, "BuildingInfo,spr_Nazn");
    EXPECT_EQ(nazn.DirQuery(), "SELECT Id,Cap AS Cap FROM spr_Nazn");
    EXPECT_EQ(nazn.TableName(), "BuildingInfo");
    // The address is an expression over several joined tables. It has no table alias, so FieldName
    // returns the expression unchanged instead of putting a table name before it.
    const TMetaField addr = build->GetFieldByCod(QStringLiteral("Код"));
    EXPECT_EQ(addr.Cap, "Адрес");
    EXPECT_TRUE(addr.TableAlies.isEmpty());
    EXPECT_EQ(addr.ExpCod, "Address");
    EXPECT_EQ(addr.FieldName(), "(ISNULL(AddrObjs.Caption,'') + ISNULL(','+NULLIF(Houses.Number,''),'') + "
                                "ISNULL(','+NULLIF(Houses.Block,''),'') + ISNULL(','+NULLIF(Houses.Structure,''),''))");
    // This field belongs to a group of the consumer entry, not to its own fields, and reads a
    // separate table. Its values are a fixed list held in the metadata.
    const TMetaField sposob = m->GetField(1, 0, QStringLiteral("СпПр"));
    EXPECT_EQ(sposob.Cap, "Тип присоединения");
    EXPECT_EQ(sposob.TableAlies, "ZavisimSource");
    EXPECT_EQ(sposob.StrValues, (QStringList{"Элеваторное", "Прямое"}));
    // The chamber fields of the worked example.
    const TMetaField type = m->GetField(3, 0, QStringLiteral("Тип"));
    EXPECT_EQ(type.DirTable, "TKTypes");
    EXPECT_EQ(type.DirField, "Caption");
    // The directory is joined through TkInfo.IdType, so TkInfo has to come earlier in the FROM
    // clause.
    EXPECT_EQ(El("TKUzel", 0)->FindTable(QStringLiteral("TKTypes"))->ConnectCond, "TKTypes.Id=TkInfo.IdType");
}

TEST_F(Meta, LookupRules)
{
    // GetElement: the entry of the kind, else the last any-kind entry of the type, else none.
    struct E { const char *meta; int net; int expectNet; };
    // The value -2 marks a lookup that must find nothing. Pipes have entries for kinds 0 and 1, so
    // kind 2 gives null, while the node's any-kind entry answers even for 5. Asking with -1 is no
    // wildcard: EL_TP has just an entry for kind 5 and is not found.
    const E elems[] = {{"Pipe", 0, 0}, {"Pipe", 1, 1}, {"Pipe", 2, -2}, {"Usel", 0, -1}, {"Usel", 5, -1},
                       {"TKUzel", 2, 2}, {"TKUzel", 3, -2}, {"EL_TP", 5, 5}, {"EL_TP", -1, -2}};
    for (const E &e : elems) {
        SCOPED_TRACE(std::string(e.meta) + " " + std::to_string(e.net));
        const TMetaElement *el = El(e.meta, e.net);
        if (e.expectNet == -2) {
            EXPECT_EQ(el, nullptr);
        } else {
            ASSERT_NE(el, nullptr);
            EXPECT_EQ(el->BaseNet, e.expectNet);
        }
    }
    // An unknown type index gives null rather than a default element.
    EXPECT_EQ(m->GetElement(999, 0), nullptr);
    EXPECT_EQ(m->GetElement(0, -1), nullptr);

    // GetField: exact codes, the first of repeated codes, groups after own fields, the last group wins.
    struct F { int type; int net; const char *cod; const char *fieldCap; TMETA_GroupType group; };
    // An unknown type, an unknown code and a code in the wrong letter case all end the same way:
    // an empty field whose group is gtNil. The rows for type 1 with kind 3 show that the kind does
    // not limit the search in groups, so the heating load Qот is found there as well.
    const F fields[] = {
        {73, 0, "Регул", "HasRegul", gtIsh},      // repeated in PNS: the first
        {3, 1, "Высота", "Visota", gtIsh},        // repeated in TKUzel: the first
        {3, 1, "высота", "", gtNil},              // letter case counts
        {1, 0, "Qот", "Nagr", gtIsh},             // own fields of Potr lack it: its group's
        {1, 0, "Qгвс", "Nagr", gtIsh},
        {1, 0, "Qгвс2пЗ", "NagrGVS_R", gtIsh},
        {1, 0, "Код", "Cod", gtIsh},
        {1, 3, "Qот", "Nagr", gtIsh},             // groups of every network kind are searched
        {1, 3, "Qхв", "Rashod", gtIsh},
        {2, 0, "Авар", "(SELECT COUNT(*) FROM Avarii A WHERE A.IdUch=Schem.Id AND A.IdObject=#IdObject#)", gtIsh},
        {2, 0, "Нет такого", "", gtNil},
        {999, 0, "Код", "", gtNil},
    };
    for (const F &f : fields) {
        SCOPED_TRACE(f.cod);
        // GetField returns a field by value, so a miss is told by its group and not by a null
        // pointer.
        const TMetaField r = m->GetField(f.type, f.net, QString::fromUtf8(f.cod));
        EXPECT_EQ(r.Group, f.group);
        EXPECT_EQ(r.FieldCap, QString::fromUtf8(f.fieldCap));
    }
    // Each consumer load has its own code and reads the store the input tables and the calculation
    // use: the system table of its kind.
    struct L { int net; const char *cod, *table, *column; };
    // The column name alone would not tell the loads apart, since several tables have a column
    // Nagr; the table is therefore checked with it. Qот and Qнсо, for example, both read Nagr, one
    // from ZavisimSource and the other from NezavisimSource.
    const L loads[] = {{0, "Qот", "ZavisimSource", "Nagr"},           {0, "Qнсо", "NezavisimSource", "Nagr"},
                       {0, "Qгвс", "GVSparSource", "Nagr"},           {0, "Qгвс2см", "GVS2StupSource", "RNagr"},
                       {0, "Qгвсо", "GVSelevSource", "NagrGVS"},      {0, "Qгвс2пЗ", "GVSPoslZSOSource", "NagrGVS_R"},
                       {0, "Qгвс2пН", "GVSPoslNSOSource", "NagrGVS_R"}, {0, "Qгвс1п", "GVSPredZSOSource", "NagrGVS"},
                       {0, "Qвент", "VentNVSource", "Nagr"},          {0, "Qвентвв", "VentVVSource", "Nagr"},
                       {2, "Qхв", "HVS_Source", "Rashod"},            {3, "Qст", "Drain_Source", "Rashod"}};
    for (const L &l : loads) {
        SCOPED_TRACE(l.cod);
        const TMetaField f = m->GetField(1, l.net, QString::fromUtf8(l.cod));
        EXPECT_EQ(f.TableAlies, QString::fromLatin1(l.table));
        EXPECT_EQ(f.FieldCap, QString::fromLatin1(l.column));
    }
    // GetFieldByCod ignores the letter case.
    EXPECT_EQ(El("TKUzel", 1)->GetFieldByCod(QStringLiteral("высота")).FieldCap, "Visota");
    EXPECT_EQ(El("TKUzel", 1)->GetFieldByCod(QStringLiteral("ДЛИНА")).FieldCap, "Dlina");
    EXPECT_EQ(El("TKUzel", 1)->GetFieldByCod(QStringLiteral("нет")).Group, gtNil);

    // Table lookup: main table by alias or name, then the tables by alias or name, any case.
    const TMetaElement *potr = El("Potr", -1);
    // Compares addresses: the result must be the element's own main table and not a copy. The
    // alias and the full name with its placeholder both lead to it.
    EXPECT_EQ(potr->FindTable(QStringLiteral("schem")), &potr->MainTable);
    EXPECT_EQ(potr->FindTable(QStringLiteral("SCHEM_#IDOBJECT#")), &potr->MainTable);
    ASSERT_NE(potr->FindTable(QStringLiteral("potrinfo")), nullptr);
    EXPECT_EQ(potr->FindTable(QStringLiteral("potrinfo"))->Name, "PotrInfo");
    EXPECT_EQ(potr->FindTable(QStringLiteral("Nothing")), nullptr);

    // Groups by network kind, fields by group, import fields.
    QStringList caps;
    // A group belongs to one network kind, so the same consumer type shows ten groups for kind 0
    // and a single one for kind 2.
    for (const TMetaGroup *g : m->GetGroups(1, 0))
        caps << g->Cap;
    EXPECT_EQ(caps.size(), 10);   // the ten heating groups of kind 0
    caps.clear();
    for (const TMetaGroup *g : m->GetGroups(1, 2))
        caps << g->Cap;
    EXPECT_EQ(caps, QStringList{"Холодное водоснабжение"});
    for (const TMetaField &f : m->GetFields(2, 0, {gtResult}))
        EXPECT_EQ(f.Group, gtResult);
    // The size check is needed beside the loop above, which would also pass on an empty list.
    EXPECT_EQ(m->GetFields(2, 0, {gtResult}).size(), 3u);
    // An empty set of groups means no filter, not an empty result.
    EXPECT_EQ(m->GetFields(2, 0, {}).size(), El("Pipe", 0)->Fields.size());
    // Fields offered for import are stored directly in the element's main table or its detail
    // table. Computed fields such as Авар, which counts rows of another table, have neither alias
    // and stay out.
    for (const TMetaField *f : m->GetImportFields(2, 0, {gtIsh}))
        EXPECT_TRUE(f->TableAlies == "Schem" || f->TableAlies == "UchInfo") << f->Cap.toStdString();
    EXPECT_EQ(m->GetImportFields(2, 0, {gtIsh}).size(), 11u);

    // Element field lists with the groups of a kind.
    const TMetaElement *pipe = El("Pipe", 0);
    // The element's own fields come first and those of its groups for kind 0 are added after them,
    // five in this case.
    EXPECT_EQ(pipe->GetFields(0).size(), pipe->Fields.size() + 5);
    EXPECT_EQ(pipe->GetFieldsCods(0).first(), "Код");
    // field_moscow entries are never read
    for (const auto &e : m->Elements)
        for (const TMetaField &f : e->GetFields(e->BaseNet))
            EXPECT_NE(f.FieldCap, "EasuCod");
}

TEST(MetaElementsDocument, ReaderRules)
{
    // The text is made as UTF-8, and its Cyrillic is then replaced by windows-1251 bytes or by
    // Latin letters to agree with the declared encoding. Searching for "а<" rather than the bare
    // letter limits the change to the list values. New Cyrillic text in this document needs a
    // replacement of its own, or it would be decoded wrongly.
    const QByteArray doc = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
        "<elements>"
        "<element caption=\"Узел\" type=\"Usel\"><idnetwork id=\"-1\">"
        "<maintable name=\"Schem_#IdObject#\" alies=\"Другой\"/>"
        "<table name=\"T1\" connect=\"LEFT\" on=\"T1.Id=Schem.Id\"><on>T1.A=1</on><on>T1.B=2</on></table>"
        "<table name=\"T2\" alies=\"X\" connect=\"inner\"><on>X.Id=Schem.Id</on></table>"
        "<field name=\"Ф\" type=\"tpArrStr\" FieldCap=\"F\" Table=\"T1\"><value>а</value><value>б</value></field>"
        "<field_gis name=\"Площадь\" FieldCap=\"Schem.Shape\" Function=\"STArea\" Table=\"\" type=\"tpFloat\"/>"
        "<field_gis name=\"Расстояние\" FieldCap=\"Schem.Shape\" Function=\"STDistance\" Table=\"\" type=\"tpFloat\" NeedParam=\"1\"/>"
        "<field_moscow name=\"М\" type=\"tpInt\" FieldCap=\"M\" Table=\"T1\"/>"
        "<unknown/>"
        "</idnetwork></element>"
        "<other/>"
        "</elements>").toUtf8().replace("Узел", "\xD3\xE7\xE5\xEB").replace("Ф", "\xD4").replace("Другой", "X")
        .replace("а<", "\xE0<").replace("б<", "\xE1<").replace("Площадь", "S").replace("Расстояние", "D").replace("\"М\"", "\"M\"");
    TMetaElementsManadger m;
    m.ReadUserParamsFromServer = false;
    m.Load_XML(doc);
    m.Fill();
    // The tags <other/> and <unknown/> are passed over without an error and without an element.
    ASSERT_EQ(m.Elements.size(), 1u);
    const TMetaElement &e = *m.Elements[0];
    EXPECT_EQ(e.Cap, "Узел");
    EXPECT_EQ(e.MainTable.Alies, "Schem");           // whatever the attribute says
    EXPECT_EQ(e.Tables[0].Alies, "T1");              // no alies: the name
    // The condition in the attribute comes first and the <on> children follow in document order,
    // joined by AND. T2 has no attribute, so its condition is the child alone, with no AND before
    // it.
    EXPECT_EQ(e.Tables[0].ConnectCond, "T1.Id=Schem.Id AND T1.A=1 AND T1.B=2");
    EXPECT_EQ(e.Tables[1].ConnectCond, "X.Id=Schem.Id");
    // One plain field and two of field_gis; the field_moscow entry adds none.
    ASSERT_EQ(e.Fields.size(), 3u);
    EXPECT_EQ(e.Fields[0].StrValues, (QStringList{"а", "б"}));
    // The document gives no size for this field, so 250 is the reader's default for it.
    EXPECT_EQ(e.Fields[0].Size, 250);
    // The column and the function are joined to a method call, Schem.Shape plus STArea giving
    // Schem.Shape.STArea(), and the function's name becomes the code of the field. With NeedParam
    // the brackets hold a placeholder for the argument.
    EXPECT_EQ(e.Fields[1].FieldCap, "Schem.Shape.STArea()");
    EXPECT_EQ(e.Fields[1].Alies, "STArea");
    EXPECT_EQ(e.Fields[1].Group, gtGIS);
    EXPECT_EQ(e.Fields[2].FieldCap, "Schem.Shape.STDistance(#PAR_2#)");
    // a join type that is neither INNER nor LEFT is never joined
    QString q;
    // Replaces the global date hook, because GenQuery asks for a date and this suite does not use
    // the fixture that sets one.
    MetaQueryDate = [] { return QStringLiteral("2021-02-03"); };
    // The field has no alias of its own in the document, so it is asked for by its column name F.
    e.GenQuery({QStringLiteral("F")}, false, q, true);
    EXPECT_TRUE(q.contains("LEFT OUTER JOIN T1 T1 ON")) << q.toStdString();

    // A document that is not well-formed raises with a Russian text.
    TMetaElementsManadger bad;
    try {
        // The inner element is closed by the wrong tag. The reader has to raise instead of keeping
        // the part read so far, and FAIL reports the case where it returns normally.
        bad.Load_XML("<elements><element></elements>");
        FAIL() << "accepted";
    } catch (const ETextError &err) {
        EXPECT_TRUE(err.Text().startsWith("Описание элементов повреждено")) << err.Text().toStdString();
    }
}

TEST_F(Meta, TheDocumentReadAheadGivesTheSameElements)
{
    // Read on a thread of its own, taken by the next Fill: the same elements as read in place.
    TMetaElementsManadger ahead;
    ahead.ReadUserParamsFromServer = false;
    // The flag is set before the thread starts. Fill takes what the thread has read, so no
    // Load_XML call is needed between them.
    ahead.StartLoad_XML();
    ahead.Fill();
    // Sizes are compared before the loop, which indexes both lists by the same i.
    ASSERT_EQ(ahead.Elements.size(), m->Elements.size());
    for (size_t i = 0; i < ahead.Elements.size(); ++i) {
        EXPECT_EQ(ahead.Elements[i]->Cap, m->Elements[i]->Cap);
        EXPECT_EQ(ahead.Elements[i]->Fields.size(), m->Elements[i]->Fields.size());
    }
    // Taken once: the next read is made in place again.
    ahead.Load_XML();
    ahead.Fill();
    // The count stays the same after a second load, so Fill replaces the elements and does not add
    // to them.
    EXPECT_EQ(ahead.Elements.size(), m->Elements.size());
}

TEST(MetaElementsDocument, UserParameterListText)
{
    struct R { const char *text; QStringList values; };
    // Here # separates values and | quotes them, so the # inside |b#c| is part of the value. A
    // doubled bar inside quotes stands for one bar. Outside quotes a blank separates as well,
    // which makes three values of "a b#c", while quoted blanks are kept. A # at the end adds an
    // empty last value, but an empty text gives no values at all.
    const R rows[] = {
        {"|a|#|b#c|", {"a", "b#c"}},
        {"| с пробелами |#|x|", {" с пробелами ", "x"}},
        {"", {}},
        {"|a|#", {"a", ""}},
        {"a b#c", {"a", "b", "c"}},
        {"|a||b|", {"a|b"}},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ListValuesFromText(QString::fromUtf8(r.text)), r.values);
    }
}

TEST_F(Meta, GenQueryOfTheWorkedExample)
{
    const TMetaElement *tk = El("TKUzel", 0);
    QString q;
    // The third flag decides how a directory field is read and the last one how rows are chosen.
    // Код lies in the main table and needs no join. Тип needs TkInfo for the id and then TKTypes
    // for the caption, in that order, and Длина finds TkInfo joined already. The date is put in a
    // variable once, and an empty start or end date leaves the period open on that side.
    tk->GenQuery({QStringLiteral("Код"), QStringLiteral("Тип"), QStringLiteral("Длина")}, true, q, false);
    EXPECT_EQ(q, "DECLARE @D DateTime\r\nSET @D=CAST('2020-01-29' AS datetime)\r\n SELECT Schem.Id,Schem.Cod AS [Код],TKTypes.Caption AS [Тип],"
                 "TkInfo.Dlina AS [Длина] FROM Schem_#IdObject# Schem INNER JOIN TkInfo TkInfo ON Schem.ID=TkInfo.Id AND "
                 "#IdObject#=TkInfo.IdObject LEFT OUTER JOIN TKTypes TKTypes ON TKTypes.Id=TkInfo.IdType WHERE 1=1 AND "
                 "(((@D>=Schem.DateB) OR (Schem.DateB is Null)) AND ((@D<=Schem.DateE) OR (Schem.DateE is Null))) AND Schem.Tip=3 "
                 "AND #IdKontur#");
    // With the flag for directories off, Тип gives the id instead of the caption, as an editor
    // needs it. With the last flag on, the filter by ids takes the place of the contour filter.
    tk->GenQuery({QStringLiteral("Код"), QStringLiteral("Тип"), QStringLiteral("Длина")}, false, q, true);
    EXPECT_TRUE(q.contains(",TKTypes.Id AS [Тип],"));
    EXPECT_TRUE(q.endsWith("AND Schem.Tip=3 AND #Id#"));
}

TEST_F(Meta, GenQueryProperties)
{
    // A row names a piece the query must contain and one it must not; an empty lacks means there
    // is nothing to exclude.
    struct R { const char *meta; int net; QStringList cods; bool withId; const char *contains; const char *lacks; };
    // The long lacks text of the BuildingInfo row ends in INNER: it describes a query in which
    // another inner join follows the complete chain of joins, which would mean a table joined a
    // second time. The two consumer rows show that a group field brings in its own table and
    // leaves the tables of the other loads out.
    const R rows[] = {
        // no fields: the ids from the main table alone
        {"Build", -1, {}, false, " SELECT Schem.Id FROM Schem_#IdObject# Schem WHERE 1=1", "JOIN"},
        // not IsThrough: the network filter follows the contour condition
        {"Build", -1, {}, false, "Schem.Tip=5 AND #IdKontur# AND Schem.IdNetwork IN (#IdNetwork#)", ""},
        // IsThrough types have no network filter
        {"TKUzel", 0, {}, false, "Schem.Tip=3 AND #IdKontur#", "IdNetwork"},
        {"Ist", -1, {}, false, "Schem.Tip=71 AND #IdKontur#", "IdNetwork"},
        // a field of the main table adds no join
        {"Usel", -1, {"Гео", "Код"}, false, "SELECT Schem.Id,Schem.Geo AS [Гео],Schem.Cod AS [Код] FROM Schem_#IdObject# Schem WHERE", "JOIN"},
        // two fields of one table join it once; join order is the order of first need
        {"Build", -1, {"Назн", "Этажн", "Код"}, true,
         "FROM Schem_#IdObject# Schem INNER JOIN BuildingInfo BuildingInfo ON Schem.ID=BuildingInfo.Id AND #IdObject#=BuildingInfo.IdObject "
         "LEFT OUTER JOIN spr_Nazn spr_Nazn ON spr_Nazn.Id=BuildingInfo.Nazn LEFT OUTER JOIN Houses Houses ON", "BuildingInfo BuildingInfo ON Schem.ID=BuildingInfo.Id AND #IdObject#=BuildingInfo.IdObject LEFT OUTER JOIN spr_Nazn spr_Nazn ON spr_Nazn.Id=BuildingInfo.Nazn LEFT OUTER JOIN Houses Houses ON Houses.Id=BuildingInfo.IdAddr LEFT OUTER JOIN AddrObjs AddrObjs ON AddrObjs.Id=Houses.ParentId INNER"},
        // free lines: no period filter and no type
        {"Line", -1, {"Код"}, false, " FROM SchemPolygons Schem WHERE 1=1 AND #IdKontur# AND Schem.IdNetwork IN (#IdNetwork#)", "DateB"},
        {"Line", -1, {}, true, " WHERE 1=1 AND #Id#", "Tip"},
        // group fields join their tables
        {"Potr", -1, {"Qот", "СпПр"}, false, "ZavisimSource.Nagr AS [Qот]", "NezavisimSource"},
        {"Potr", -1, {"Qнсо", "Qгвс"}, false, "LEFT OUTER JOIN NezavisimSource NezavisimSource ON NezavisimSource.Id=Schem.Id AND NezavisimSource.IdObject=#IdObject# "
         "LEFT OUTER JOIN GVSparSource GVSparSource ON GVSparSource.Id=Schem.Id", "ZavisimSource"},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(std::string(r.meta) + ": " + r.contains);
        QString q;
        // A new string for each row, and directory captions switched on throughout; what varies is
        // the list of codes and the filter by ids.
        El(r.meta, r.net)->GenQuery(r.cods, true, q, r.withId);
        EXPECT_TRUE(q.contains(QString::fromUtf8(r.contains))) << q.toStdString();
        // The guard is needed because every string contains the empty string, so the check would
        // fail for rows without a lacks text.
        if (*r.lacks) {
            EXPECT_FALSE(q.contains(QString::fromUtf8(r.lacks))) << q.toStdString();
        }
    }
    // the internal-scheme entries: their own WHERE, never the period filter
    for (const auto &e : m->Elements) {
        if (!e->IsGost())
            continue;
        QString q;
        e->GenQuery(e->GetFieldsCods(-1), true, q, false);
        EXPECT_TRUE(q.endsWith(" WHERE Schem.IdObject=#IdObject# AND Schem.IdSchem=#IdSchem#")) << q.toStdString();
        e->GenQuery({}, true, q, true);
        EXPECT_TRUE(q.endsWith(" WHERE Schem.IdObject=#IdObject# AND Schem.IdSchem=#IdSchem# AND #Id#"));
        EXPECT_FALSE(q.contains("DateB"));
    }
}

// Every generated text, placeholders replaced, is T-SQL that an independent parser reads.
TEST_F(Meta, EveryGeneratedTextParsesAsTsql)
{
    QStringList texts;
    for (const auto &e : m->Elements) {
        // Both flags in all combinations give four queries per element, with all fields of the
        // entry requested so that every join it can need appears.
        for (bool sprav : {false, true})
            for (bool withId : {false, true}) {
                QString q;
                e->GenQuery(e->GetFieldsCods(e->BaseNet), sprav, q, withId);
                // #Id# and #IdKontur# stand for whole conditions, the others for a number. The
                // closing # belongs to each pattern, so replacing #Id# does not touch #IdObject#.
                // Letter case is ignored because the metadata need not spell the placeholders
                // alike.
                q.replace("#Id#", "Schem.Id IN (1,2)", Qt::CaseInsensitive).replace("#IdObject#", "1", Qt::CaseInsensitive)
                    .replace("#IdNetwork#", "1", Qt::CaseInsensitive).replace("#IdUserRes#", "1", Qt::CaseInsensitive)
                    .replace("#IdKontur#", "Schem.IdKontur IN (1)", Qt::CaseInsensitive).replace("#IdSchem#", "1", Qt::CaseInsensitive);
                // the old parser reads DECLARE as one command: the SET and the SELECT are checked
                texts << q.section("\r\n", 1, 1) + ";" << q.section("\r\n", 2) + ";";
            }
    }
    // Reads all texts from standard input, parses each one and prints the beginning of those that
    // fail. The count of failures comes last, so the test has just the end of the output to look
    // at.
    const QString script = QStringLiteral(
        "import sys, sqlglot\n"
        "bad = 0\n"
        "for t in sys.stdin.read().split('\\x1e'):\n"
        "    try:\n"
        "        s = sqlglot.parse(t, read='tsql')\n"
        "        assert s and s[0] is not None\n"
        "    except Exception as e:\n"
        "        bad += 1; print(t[:300], e)\n"
        "print('bad', bad)\n");
    // The texts are joined by the control character 0x1E, which the script splits on. SQL itself
    // does not use it, while line breaks do occur inside a SELECT.
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script}, texts.join(QChar(0x1e)));
    // Python may be missing altogether, or just the module; either way the test is skipped and not
    // failed. The skip also leaves out the check of the number of texts below.
    if (!r || r->Err.contains("No module named")) {
        GTEST_SKIP() << "python3-sqlglot is absent: the T-SQL cross-check is skipped";
    }
    EXPECT_TRUE(r->Out.trimmed().endsWith("bad 0")) << r->Out.toStdString() << r->Err.toStdString();
    // 84 entries, four flag combinations and two texts each make 672. The check keeps a run with
    // too few texts from passing unnoticed.
    EXPECT_EQ(texts.size(), 84 * 4 * 2);
}

TEST_F(Meta, FormulaToSqlTable)
{
    const TMetaElement *tk = El("TKUzel", 0);
    struct R { const char *formula; const char *sql; };   // sql: the result, or "!" + the start of the error
    // In the first row [Тип] becomes the id column TkInfo.IdType, not the caption, because
    // #5|Подземная# is cut to the 5 before the bar. Three blanks stand between 100 and AND: one
    // added after the number, one copied and one added before the word. Text in quotes stays as it
    // is, so the и inside 'а и б' is not translated. In @6|15@ the first number is the type, which
    // picks the table to read, and the second is the id.
    const R rows[] = {
        // every translated word gets one blank on either side, besides the blanks copied
        {"[Длина] > 100 и [Тип] = #5|Подземная#", "TkInfo.Dlina >  100   AND  TkInfo.IdType = 5"},
        {"", ""},
        {"ИЛИ", " OR "},
        {"или", " OR "},
        {"Или Пусто", " OR   IS NULL "},
        {"[код] как 'а и б'", "Schem.Cod  LIKE  'а и б'"},
        {"модуль([Длина])", " ABS (TkInfo.Dlina)"},
        {"площадь()>1", " Schem.Shape.STArea ()> 1 "},
        {"[Длина]+1.5*2", "TkInfo.Dlina+ 1.5 * 2 "},
        {"степень([Длина],2)", " POWER (TkInfo.Dlina ,2 )"},
        {"[Длина]%2=0", "TkInfo.Dlina %2 = 0 "},
        {"ДА Да да", " 1   1   1 "},
        {"окрвниз([Длина])", " FLOOR (TkInfo.Dlina)"},
        {"[Тип]=#-1|Не задано#", "TkInfo.IdType=-1"},
        {"расстояние(@6|15@)<5", " Schem.Shape.STDistance ((SELECT Shape FROM SchemPolygons SG WHERE SG.Id=15 AND SG.IdObject=#IdObject#))< 5 "},
        {"содержит(@3|15@)=да", " Schem.Shape.STContains ((SELECT Shape FROM Schem_#IdObject# SG WHERE SG.Id=15))= 1 "},
        // unclosed openers are dropped
        {"[Тип", "!В формуле неизвестное слово: Тип"},
        {"'1", " 1 "},
        {"#5", " 5 "},
        {"@3", " 3 "},
        // words that are neither keywords nor numbers are refused, never pasted
        {"Word", "!В формуле неизвестное слово: Word"},
        {"a,b", "!В формуле неизвестное слово: a,b"},
        {"1.2.3", "!В формуле неизвестное слово: 1.2.3"},
        {"[Длина]>1\nИ [Тип] ПУСТО", "!В формуле неизвестное слово: 1\nИ"},
        {"1 UNION SELECT 1", "!В формуле неизвестное слово: UNION"},
        {"[Длина]>1;", "!В формуле неизвестное слово: 1;"},
        // bad references are refused, never pasted
        {"[Нет такого]", "!В формуле указано неизвестное поле"},
        {"[Тип]=#1;DROP TABLE x|a#", "!В формуле неверное значение"},
        {"[Тип]=#x|a#", "!В формуле неверное значение"},
        {"[Тип]=#5#|", "!В формуле неверное значение"},
        {"расстояние(@3|1 OR 1=1@)", "!В формуле неверная ссылка на элемент"},
        {"расстояние(@x|1@)", "!В формуле неверная ссылка на элемент"},
        {"расстояние(@-3|1@)", "!В формуле неверная ссылка на элемент"},
    };
    for (const R &r : rows) {
        SCOPED_TRACE(r.formula);
        QString sql;
        // The mark splits the table into two kinds of check: a formula that has to raise, and one
        // whose SQL must match exactly, blanks included.
        if (r.sql[0] == '!') {
            try {
                FormulaToSQL(QString::fromUtf8(r.formula), tk, sql);
                FAIL() << "translated to " << sql.toStdString();
            } catch (const ETextError &e) {
                // Skips the mark and compares the start of the message, since the text may go on
                // with the word or value at fault.
                EXPECT_TRUE(e.Text().startsWith(QString::fromUtf8(r.sql + 1))) << e.Text().toStdString();
            }
            continue;
        }
        FormulaToSQL(QString::fromUtf8(r.formula), tk, sql);
        EXPECT_EQ(sql, QString::fromUtf8(r.sql)) << sql.toStdString();
    }
}

TEST(FormulaCodes, CollectingAndMerging)
{
    TCodsArr arr;
    GetFormulaFieldCods(QStringLiteral("[a] + [A] + [Тип] + [b"), arr);
    // Codes are collected in upper case, so [a] and [A] make one entry. The unclosed [b at the end
    // is not a reference and adds nothing.
    EXPECT_EQ(arr, (TCodsArr{"A", "ТИП"}));
    TCodsArr dest{"x", "Y"};
    // Merging compares exactly: x and Y are there already, but y differs from Y and is added. The
    // entries that were there keep their places and the new ones follow in their order.
    MergeCodsArr(dest, {"y", "x", "z", "Y"});
    EXPECT_EQ(dest, (TCodsArr{"x", "Y", "y", "z"}));
    // In contrast to the merge, adding a single code ignores letter case: X matches the x in the
    // list, so the size stays 4.
    AddCodToArr(QStringLiteral("X"), dest);
    EXPECT_EQ(dest.size(), 4);
    // Positions count from 1 and the start position is included in the search. In "[a]b]" the
    // brackets are at 3 and 5, so starting at 4 finds 5; starting at 6, past the end, gives 0 for
    // not found.
    EXPECT_EQ(PosCharFrom(QLatin1Char(']'), QStringLiteral("[a]b]"), 1), 3);
    EXPECT_EQ(PosCharFrom(QLatin1Char(']'), QStringLiteral("[a]b]"), 4), 5);
    EXPECT_EQ(PosCharFrom(QLatin1Char(']'), QStringLiteral("[a]b]"), 6), 0);
    // The colours have blue in the high byte and red in the low one: 0x0000FF is red, and 0x808000
    // for other words is the teal that the next test reads back as QColor(0, 0x80, 0x80).
    EXPECT_EQ(GetFormulaWordColor(QStringLiteral("И")), 0x0000FF);
    EXPECT_EQ(GetFormulaWordColor(QStringLiteral("площадь")), 0x008000);
    EXPECT_EQ(GetFormulaWordColor(QStringLiteral("x")), 0x808000);
}

TEST(FormulaCodes, ColouringOfATypedFormula)
{
    QTextEdit edit;
    // One sample of each part that is coloured differently: a field, a number, a keyword, quoted
    // text, a plain word and a value, with an unclosed bracket at the end.
    edit.setPlainText(QStringLiteral("[Длина] > 100 и 'текст' x #5|a# [b"));
    QTextCursor c = edit.textCursor();
    // The caret is put inside the field name. Colouring changes formats through the document and
    // must bring neither a moved caret nor a selection, or typing would be disturbed.
    c.setPosition(5);
    edit.setTextCursor(c);
    ColorFormula(&edit);
    EXPECT_EQ(edit.textCursor().position(), 5);
    EXPECT_FALSE(edit.textCursor().hasSelection());
    const auto fmtAt = [&](int pos) {
        QTextCursor k(edit.document());
        // QTextCursor::charFormat gives the format of the character before the cursor, so the
        // cursor is set one position after the character asked for.
        k.setPosition(pos + 1);
        return k.charFormat();
    };
    const QString text = edit.toPlainText();
    EXPECT_EQ(fmtAt(text.indexOf("Длина")).fontWeight(), QFont::Bold);
    EXPECT_EQ(fmtAt(text.indexOf("Длина")).foreground().color(), QColor(Qt::black));
    EXPECT_EQ(fmtAt(text.indexOf("100")).foreground().color(), QColor(0, 0x80, 0x80));    // teal word
    // The search includes the blanks so that it finds the word и and not a letter inside another
    // word; adding 1 steps over the first blank.
    EXPECT_EQ(fmtAt(text.indexOf(" и ") + 1).foreground().color(), QColor(0xFF, 0, 0));   // red keyword
    EXPECT_EQ(fmtAt(text.indexOf("текст")).foreground().color(), QColor(0, 0, 0xFF));     // blue literal
    EXPECT_EQ(fmtAt(text.indexOf("5|a")).foreground().color(), QColor(0, 0, 0xFF));       // blue value
    // an unclosed "[" leaves the rest as it was: black, not bold
    EXPECT_EQ(fmtAt(text.size() - 1).fontWeight(), QFont::Normal);
    EXPECT_EQ(fmtAt(text.size() - 1).foreground().color(), QColor(Qt::black));
}
