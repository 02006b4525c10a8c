// Demo rows of the internal schemes: a symbol for every point type of the catalogue (pivots with
// their codes and the state layers the element classes switch), layers and drawn elements in the
// chamber's and the boiler house's schemes (supply, return and a crossing drain pipe, valves
// open, half open and closed, an orifice, both regulators, captions, a free text, a filled
// figure), a substation scheme of ТП-1 fed through its entry point, and a one-line scheme of its
// network.
#include "SchemDemoData.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Point type codes of the catalogue and the state codes of their symbol layers.
struct TGostDemoType
{
    int Tip;
    const char *Caption;
    QStringList States;
};

// Builds the catalogue the symbols are made from. Lines (505, 731, 831), bus bars (750, 850),
// captions (1000) and figures (1002) have no entry, so the seeding code gives them a Vid without
// SymbolOf.
QList<TGostDemoType> DemoTypes()
{
    const QStringList valve{QStringLiteral("o"), QStringLiteral("m"), QStringLiteral("c")};
    const QStringList point{QStringLiteral("p"), QStringLiteral("o")};
    const QStringList regul{QStringLiteral("a"), QStringLiteral("b")};
    const QStringList windings{QStringLiteral("tr1"), QStringLiteral("tr2"), QStringLiteral("tr3"),
                               QStringLiteral("zi1"), QStringLiteral("zi2"), QStringLiteral("zi3")};
    const QStringList onOff{QStringLiteral("on"), QStringLiteral("off")};
    // The position in this list fixes the symbol's Id, as SeedGostDemoData numbers the entries
    // from 5000: 710 gets 5000, 701 gets 5001. An entry inserted in the middle shifts the Ids
    // after it.
    QList<TGostDemoType> r{{710, "Точка входа/выхода", {}}, {701, "Трансформатор напряжения", windings},
                           {707, "Трансформатор тока", windings}, {702, "Разрядник", {}}, {703, "Предохранитель", {}},
                           {704, "Заземление", {}}, {705, "Выключатель", onOff}, {706, "Генератор", {}},
                           {708, "Прибор учета", {}}, {709, "Маршрутизатор", onOff}, {801, "Трансформатор напряжения", windings},
                           {807, "Трансформатор тока", windings}, {802, "Разрядник", {}}, {803, "Предохранитель", {}},
                           {805, "Выключатель", onOff}, {809, "Маршрутизатор", onOff}, {502, "Точка входа/выхода", point},
                           {501, "Воздушник", valve}, {503, "Задвижка", valve}, {508, "Задвижка", valve},
                           {504, "Регулятор давления", regul}, {511, "Регулятор перепада", regul}, {509, "Обратный клапан", valve},
                           {506, "Шайба", {}}, {507, "Насосная станция", {}}, {510, "Заглушка", {}},
                           {1001, "Узел", {}}, {1003, "Символ", {}}};
    // The equipment codes share a caption and have no states; 606, 612 and 619 are not in the
    // list. With these 22 the catalogue holds 50 types, Ids 5000 to 5049.
    for (int tip : {601, 602, 603, 604, 605, 607, 608, 609, 610, 611, 613, 614, 615, 616, 617, 618, 620, 621, 622, 623, 624, 625})
        r.append({tip, "Оборудование", {}});
    return r;
}

// A 10 x 5 mm box with pivots "in" and "out" at its sides, and one figure per state layer.
QString SymbolParams(const TGostDemoType &t)
{
    QJsonArray layers, elems;
    // Describes a filled rectangle by two opposite corners, hence vCount 2; layer ties the figure
    // to the Id of an entry in Layers, and 0 is an Id no state layer has.
    auto box = [](double x0, double y0, double x1, double y1, int fill, int layer) {
        return QJsonObject{{QStringLiteral("Type"), 0}, {QStringLiteral("pCol"), 0}, {QStringLiteral("pWidth"), 0.3},
                           {QStringLiteral("vCount"), 2}, {QStringLiteral("bCol"), fill}, {QStringLiteral("Fill"), true},
                           {QStringLiteral("Layer"), layer},
                           {QStringLiteral("V"), QJsonArray{QJsonObject{{QStringLiteral("x"), x0}, {QStringLiteral("y"), y0}},
                                                            QJsonObject{{QStringLiteral("x"), x1}, {QStringLiteral("y"), y1}}}}};
    };
    elems.append(box(0, 0, 10, 5, 0xFFFFFF, 0));
    for (int i = 0; i < t.States.size(); ++i) {
        layers.append(QJsonObject{{QStringLiteral("Id"), i + 1}, {QStringLiteral("Cap"), t.States[i]}, {QStringLiteral("Cod"), t.States[i]},
                                  {QStringLiteral("Vis"), true}});
        // The figure's layer i + 1 has to equal the Id given just above. The figures stand side by
        // side, one millimetre wide: with six windings the last one spans x from 6 to 7, still
        // inside the 10 mm box.
        elems.append(box(1 + i, 1, 2 + i, 4, 0x0000FF >> (i % 3) * 8, i + 1));
    }
    // The origin (5, 2.5) is the middle of the box, so an unrotated symbol placed at x has its
    // pivots at x - 5 and x + 5. The boiler at (30, 30) thus offers "out" at (35, 30), where its
    // pipe starts, and the exchanger at (80, 30) offers "in" at (75, 30), where it ends.
    const QJsonObject o{{QStringLiteral("Xo"), 5},
                        {QStringLiteral("Yo"), 2.5},
                        {QStringLiteral("Pivots"), QJsonArray{QJsonObject{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 2.5}, {QStringLiteral("Cod"), QStringLiteral("in")}},
                                                              QJsonObject{{QStringLiteral("X"), 10}, {QStringLiteral("Y"), 2.5}, {QStringLiteral("Cod"), QStringLiteral("out")}}}},
                        {QStringLiteral("Layers"), layers},
                        {QStringLiteral("elems"), elems}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void PutLE(QByteArray &b, const void *v, int n)
{
    // Copies the bytes as they lie in memory, so the caller has to bring them to little endian
    // first.
    b.append(static_cast<const char *>(v), n);
}

// Packs the numbers as little endian doubles of 8 bytes with no count in front, so their number
// follows from the length alone: a point is 16 bytes, a polyline of three points 48.
QByteArray Doubles(std::initializer_list<double> mm)
{
    QByteArray b;
    for (double v : mm) {
        const double le = qToLittleEndian(v);
        PutLE(b, &le, 8);
    }
    return b;
}

// InsertLineEnds reads back the byte layout this function writes, so the two have to change
// together.
QByteArray LineXY(int n, int np, const char *nc, int k, int kp, const char *kc, std::initializer_list<double> mm);

// The kind row of a line: its ends as its field binds them.
void InsertLineEnds(SqlDb &db, int id, const QByteArray &x)
{
    // An end takes 14 bytes: id at 0, pivot at 4, code at 8. The second end therefore has its id
    // at 14 and its code at 22, and the field must hold at least 28 bytes.
    auto idAt = [&x](int off) { return qFromLittleEndian<qint32>(x.constData() + off); };
    auto codAt = [&x](int off) { return QString::fromLatin1(x.constData() + off + 1, int(std::uint8_t(x[off]))); };
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id, Nusel, Kusel, NuselCod, KuselCod) VALUES (1, ?, ?, ?, ?, ?)"),
            {id, idAt(0), idAt(14), codAt(8), codAt(22)});
}

// A line's field: the two bound ends (id, pivot, code), then its vertices in millimetres.
QByteArray LineXY(int n, int np, const char *nc, int k, int kp, const char *kc, std::initializer_list<double> mm)
{
    QByteArray b;
    // Both ends go through the same steps, start first. An unbound end is passed as id 0, pivot -1
    // and an empty code.
    for (auto [id, pivot, cod] : {std::tuple{n, np, nc}, std::tuple{k, kp, kc}}) {
        const qint32 i = qToLittleEndian<qint32>(id), p = qToLittleEndian<qint32>(pivot);
        PutLE(b, &i, 4);
        PutLE(b, &p, 4);
        // Six bytes: the length, then up to five characters, padded with zeros. "out" becomes 3,
        // 'o', 'u', 't', 0, 0. A code has to be at most five bytes long to fit.
        char s[6] = {};
        s[0] = char(std::strlen(cod));
        std::memcpy(s + 1, cod, std::strlen(cod));
        b.append(s, 6);
    }
    // The vertices follow the 28 bytes of the ends directly: a line of three points is 28 + 48 =
    // 76 bytes.
    return b + Doubles(mm);
}

// A figure's field: border and fill colour, width (mm), fill and closed flags, five reserved
// int32, then its vertices in millimetres.
QByteArray FigureXY(qint32 border, qint32 fill, double width, bool useFill, bool closed, std::initializer_list<double> mm)
{
    // The head is 4 + 4 + 8 + 1 + 1 + 20 = 38 bytes, so the vertices start at offset 38; the pit
    // with four corners takes 38 + 64 = 102 bytes.
    QByteArray b;
    for (const qint32 c : {border, fill}) {
        const qint32 le = qToLittleEndian(c);
        PutLE(b, &le, 4);
    }
    b += Doubles({width});
    b.append(char(useFill ? 1 : 0));
    b.append(char(closed ? 1 : 0));
    b.append(QByteArray(20, '\0'));
    return b + Doubles(mm);
}

// Turns a type code into the Vid of a content row, so the symbols must be inserted before this is
// called. With several symbols of one type the lowest Id wins; with none, MIN gives NULL and the
// result is 0.
int SymbolOf(SqlDb &db, int tip)
{
    return db.Scalar(QStringLiteral("SELECT MIN(Id) FROM Symbols WHERE ObjType = ?"), {tip}).toInt();
}

// The substation's smaller electric equipment with card data: a router on, a fuse and a current
// transformer beside the bus bar, a free text; the metering device's type, place and owner from
// the books.
void SeedElectricCardDemo(SqlDb &db, int schem)
{
    const struct
    {
        int id, tip;
        const char *caption;
        double x, y;
    } rows[] = {{14800, 709, "Маршрутизатор М-1", 140, 30}, {14801, 703, "FU-1", 140, 55}, {14802, 707, "ТТ-1", 140, 110}};
    // Layer 4 is the one SeedGostDemoData creates for this scheme before the call.
    for (const auto &r : rows)
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, 4, ?, ?, 0)"),
                {schem, r.id, r.tip, QString::fromUtf8(r.caption), Doubles({r.x, r.y}), SymbolOf(db, r.tip)});
    // A subquery is SQL, not a value, so arg puts it into the statement text instead of a bound
    // parameter. When the owner is missing from the book, IFNULL yields -1 and the row is still
    // inserted.
    const QString prin = QStringLiteral("IFNULL((SELECT MIN(Id) FROM Prin WHERE Cap = 'ООО «Велмортеплосеть»'), -1)");
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IsSwitch, ElTipText, ElPlaceText, ElDateSetup, ElPrin, ElExecutor, ElPrim) "
                           "VALUES (1, 14800, 1, 'Teltonika RUT240', 'Шкаф связи', '2022-03-15T00:00:00.000', %1, 'Иванов И. И.', 'Канал АСКУЭ')")
                .arg(prin));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ElMarka, ElUnom, ElInom, ElDateSetup, ElPrin, ElPrim) "
                           "VALUES (1, 14801, 'ПКТ-101', 10, 31.5, '2019-07-01T00:00:00.000', %1, 'Резерв')")
                .arg(prin));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ElMarka, ElIvnom, ElInnom, ElUnom, ElDateSetup, ElDatePoverka, "
                           "ElDateNextPoverka, ElExecutor, ElPrin, ElPrim) VALUES (1, 14802, 'ТОЛ-10', 300, 5, 10, '2018-05-20T00:00:00.000', "
                           "'2022-05-20T00:00:00.000', '2026-05-20T00:00:00.000', 'Петрова А. С.', %1, '')")
                .arg(prin));
    // A free text of the scheme in a style of its own.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, 14803, 1000, 'РУ-10 кВ', 4, ?, 0, 0)"),
            {schem, Doubles({100, 50})});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ByParent, Style) VALUES (1, 14803, 0, ?)"),
            {QStringLiteral(R"({"sName":"Arial","sHeight":10,"sMaxHeight":0,"sColor":0,"sBold":false,"sIsItalic":false,)"
                            R"("sIsUnderline":false,"sIsStrikeOut":false})")});
    // 9305 is the metering device SeedGostDemoData has drawn. It gets its state row here, hence
    // INSERT, unlike 10 and 11, which SeedElectricJournalCardDemo updates. The device type and the
    // place are looked up in their books and fall back to -1.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ElTip, ElIsASCUE, ElDateSetup, ElDatePoverka, ElDateNextPoverka, "
                           "ElPlaceSetup, ElExecutor, ElPrin, ElPrim) VALUES (1, 9305, IFNULL((SELECT MIN(Id) FROM EL_Pribors WHERE Caption = "
                           "'Меркурий 230'), -1), 1, '2020-02-10T00:00:00.000', '2020-02-10T00:00:00.000', '2030-02-10T00:00:00.000', "
                           "IFNULL((SELECT MIN(Id) FROM EL_PriborPlaces WHERE Caption = 'ВРУ здания'), -1), 'Иванов И. И.', %1, 'Учет отходящей линии')")
                .arg(prin));
}

// The switching device QF-1 (11) and the transformer Т-1 (10) of the substation's scheme: their
// card fields and their journals (relay protection and damages; service, defects and damages).
void SeedElectricJournalCardDemo(SqlDb &db, int schem)
{
    // A lookup with two holes: %1 is the table, %2 the caption searched. Filled first, it is then
    // spliced into the UPDATE; a caption the book lacks gives -1.
    const QString book = QStringLiteral("IFNULL((SELECT MIN(Id) FROM %1 WHERE Caption = '%2'), -1)");
    // Row 11 must already have its state row, which SeedGostDemoData inserts with IsSwitch 1;
    // without it the UPDATE would change nothing. The two lookups go through one arg call, so text
    // put in for %1 is not searched for %2.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ElMarka = 'ВВ/TEL-10', ElTip = %1, ElUnom = 10, ElInom = 630, ElUr = 10.5, ElIdin = 32000, "
                           "ElIkz = 12500, ElZavod = 'Таврида Электрик', ElZavNumber = '15420', ElYearVupusk = 2015, "
                           "ElDateSetup = '2016-04-12T00:00:00.000', ElDateRemont = '2023-08-01T00:00:00.000', ElDateTest = '2023-08-02T00:00:00.000', "
                           "ElTipPrivod = %2, ElPeremInfo = 'Не перемещался', ElZemlyaNogiInfo = 'ЗН-1 на стороне линии', ElExecutor = 'Сидоров П. П.', "
                           "ElPrim = 'Ячейка №3' WHERE IdObject = 1 AND Id = 11")
                .arg(book.arg(QStringLiteral("ELG_ComAppTypes_Spr"), QStringLiteral("Вакуумный выключатель")),
                     book.arg(QStringLiteral("ELG_ComPrivods_Spr"), QStringLiteral("Пружинный"))));
    // The card's figures agree with each other: 400 / (1.732 x 10) = 23.1 gives ElInom1 and 400 /
    // (1.732 x 0.4) = 577 gives ElInom2. ElPBVPos 3 points at the step whose delta is 0.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET ElNazn = 0, ElTip = %1, ElNumber = '1', ElInventNumber = 'ИН-00412', ElYearVupusk = 1998, "
                           "ElYearSetup = 1999, ElWeight = 2650, ElOilWeight = 610, ElUkz = 4.5, ElIxx = 2.8, ElPower = 400, ElIsPBV = 1, ElPBVPos = 3, "
                           "ElPBVDelta1 = 5, ElPBVDelta2 = 2.5, ElPBVDelta3 = 0, ElPBVDelta4 = -2.5, ElPBVDelta5 = -5, ElNObmotok = 2, ElGroupUnion = 11, "
                           "ElUnom1 = 10, ElInom1 = 23.1, ElUnom2 = 0.4, ElInom2 = 577, ElReplaceInfo = '', ElPrim = 'ТМ-400/10' "
                           "WHERE IdObject = 1 AND Id = 10")
                .arg(book.arg(QStringLiteral("EL_TransfTypes"), QStringLiteral("НАМИ-10"))));
    // ?1 is a numbered parameter, so a single bound schem serves both rows. IdParent 11 hangs them
    // on QF-1.
    db.Exec(QStringLiteral("INSERT INTO EL_ReleZazhita (IdObject, Id, IdParent, IdSchem, Tip, UstavkaI, UstavkaT, DateSetup, Prin, Prim) VALUES "
                           "(1, 15400, 11, ?1, 'МТЗ', 400, 0.5, '2016-04-12T00:00:00.000', 0, ''), "
                           "(1, 15401, 11, ?1, 'ТО', 2500, 0.05, '2016-04-12T00:00:00.000', 0, '')"),
            {schem});
    // The three rows of QF-1 start in 2021, 2019 and 2024, so their order by Id is not their order
    // by date. The second one runs past midnight, and the fourth belongs to the transformer.
    db.Exec(QStringLiteral("INSERT INTO EL_Damages (IdObject, Id, IdParent, IdSchem, Date, DateEnd, Founder, Executor, Info) VALUES "
                           "(1, 15402, 11, ?1, '2021-11-03T07:40:00.000', '2021-11-03T15:10:00.000', 'Диспетчер Орлов', 'Бригада №2', 'Отказ привода'), "
                           "(1, 15403, 11, ?1, '2019-02-14T22:05:00.000', '2019-02-15T09:30:00.000', 'Обходчик Белов', 'Бригада №1', 'Пробой изолятора'), "
                           "(1, 15404, 11, ?1, '2024-06-21T13:15:00.000', '2024-06-21T18:00:00.000', 'Автоматика', 'Антонов А. А.', 'Срабатывание МТЗ'), "
                           "(1, 15405, 10, ?1, '2020-08-09T03:20:00.000', '2020-08-10T12:00:00.000', 'Газовое реле', 'Бригада №2', 'Течь масла')"),
            {schem});
    db.Exec(QStringLiteral("INSERT INTO EL_Servise (IdObject, Id, IdParent, IdSchem, Date, Vid, Executor, Info) VALUES "
                           "(1, 15406, 10, ?1, '2019-03-01T00:00:00.000', 1, 'Бригада №1', 'Плановое ТО'), "
                           "(1, 15407, 10, ?1, '2022-09-15T00:00:00.000', 0, 'Бригада №2', 'Замена прокладок')"),
            {schem});
    // DateClose NULL leaves the second defect open; the first was closed after 40 days.
    db.Exec(QStringLiteral("INSERT INTO EL_Defects (IdObject, Id, IdParent, IdSchem, DateOpen, DateClose, Defect, Executor, Info) VALUES "
                           "(1, 15408, 10, ?1, '2019-03-01T00:00:00.000', '2019-04-10T00:00:00.000', 'Низкий уровень масла', 'Бригада №1', ''), "
                           "(1, 15409, 10, ?1, '2023-05-12T00:00:00.000', NULL, 'Коррозия бака', '', '')"),
            {schem});
}

// The point and regulator cards of the chamber, the equipment cards of the boiler house: the
// boiler and the heat exchanger, a sensor, a tank, a cold water inlet and a filter added.
void SeedSchemCardDemo(SqlDb &db, int boiler)
{
    // Rows 6, 9323 and 4 already have state rows when this runs, because SeedGostDemoData writes
    // them before the call. The updates add card fields and leave the earlier ones, such as
    // IsBefore and LinkId, as they were.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET FixNapor = 35, IsInvert = 0, Diam = 100, MarkaText = 'РД-3М', "
                           "Data = '2017-05-12T00:00:00.000', DataRem = '2022-08-01T00:00:00.000' WHERE IdObject = 1 AND Id = 6"));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Perepad = 12, Diam = 80, MarkaText = 'РПД-1М', Data = '2019-04-01T00:00:00.000', "
                           "DopInfo = 'На перемычке' WHERE IdObject = 1 AND Id = 9323"));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET DopInfo = 'Ввод от котельной' WHERE IdObject = 1 AND Id = 4"));
    const struct
    {
        int id, tip;
        const char *caption;
        double x, y;
    } rows[] = {{15300, 616, "Манометр М-1", 55, 50}, {15301, 613, "Бак-аккумулятор", 110, 30}, {15302, 625, "Вход ХВ", 10, 60},
                {15303, 615, "Фильтр Ф-1", 80, 60}};
    for (const auto &r : rows)
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, 3, ?, ?, 0)"),
                {boiler, r.id, r.tip, QString::fromUtf8(r.caption), Doubles({r.x, r.y}), SymbolOf(db, r.tip)});
    // A lookup by name that falls back to 0, not to -1 as in the electric cards.
    const QString person = QStringLiteral("IFNULL((SELECT MIN(Id) FROM Otvet WHERE FIO = '%1'), 0)");
    // Makes sure rows 7 and 8 exist, so that the two updates below have something to change; a row
    // already there is kept.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (1, 7), (1, 8)"));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IstTip = 1, Sopr = 5, Rashod_R = 250, Power = 2500, NomPower = 3000, UseSetRashod = 1, "
                           "SetRashod = 200, StanNumber = 'К-1', RegNumber = '12345', DataIzg = '2010-03-01T00:00:00.000', MarkaText = 'КВ-ГМ-3', "
                           "ZavNumber = '778', Otvet = %1, Data = '2011-06-01T00:00:00.000', DataRem = '2021-07-15T00:00:00.000', "
                           "RemInfo = 'Замена горелки' WHERE IdObject = 1 AND Id = 7")
                .arg(person.arg(QStringLiteral("Сидоров П. Н."))));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET KolSek = 4, DiamSekNaruzh = 219, DlinaSek = 4, KolTrub = 37, KolZaglush = 2, "
                           "DataZaglush = '2020-11-10T00:00:00.000', MassaSek = 520, MarkaText = 'ПВ-219', Otvet = %1 WHERE IdObject = 1 AND Id = 8")
                .arg(person.arg(QStringLiteral("Кузнецов В. А."))));
    // The limits nest: Zona1 from 4 to 8 lies inside Zona2 from 2 to 10.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IstTip, Zona2Min, Zona1Min, Zona1Max, Zona2Max, MarkaText, Otvet) "
                           "VALUES (1, 15300, 1, 2, 4, 8, 10, 'МП-100', %1)")
                .arg(person.arg(QStringLiteral("Кузнецов В. А."))));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, MarkaText, Napor, Volume, Material) VALUES (1, 15301, 'БА-50', 12, 50, 'Сталь')"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Napor, MaxRashod, MaxPodpitka, UseFixPodpitka, FixPodpitka, DopInfo) "
                           "VALUES (1, 15302, 25, 15, 5, 1, 3, 'Городской водопровод')"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, MarkaText, ZavNumber) VALUES (1, 15303, 'ФМ-50', '4411')"));
}

} // namespace

// Works in stages that depend on one another: symbols first, because SymbolOf reads them, then the
// chamber and the boiler house, then the substation, then the one-line scheme, with a card
// function called once the rows it updates exist. It returns early when a scheme or the substation
// is missing, and the return undoes nothing inserted before.
void SeedGostDemoData(SqlDb &db)
{
    // Ids from 5000, apart from the ids other demo rows name.
    int symbolId = 5000;
    for (const TGostDemoType &t : DemoTypes())
        db.Exec(QStringLiteral("INSERT INTO Symbols (Id, ObjType, Caption, IsScale, BaseScale, Params) VALUES (?, ?, ?, 0, 0, ?)"),
                {symbolId++, t.Tip, QString::fromUtf8(t.Caption), SymbolParams(t)});
    // The two schemes are found by caption, so those rows of object 1 and their exact texts are a
    // precondition. A missing one gives 0.
    const int tk = db.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
    const int boiler = db.Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема котельной №1'")).toInt();
    if (tk <= 0 || boiler <= 0)
        return;
    // Layers: two in the chamber, one in the boiler house.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (1, ?, 1, 'Трубопроводы'), "
                           "(1, ?, 2, 'Арматура'), (1, ?, 3, 'Оборудование')"),
            {tk, tk, boiler});
    // One drawn element. The bytes in xy depend on tip: Doubles for a point, a caption or a bus
    // bar, LineXY for a line, FigureXY for a figure.
    struct TRowDemo
    {
        int schem, id, tip, layer;
        const char *caption;
        QByteArray xy;
        double angle;
    };
    // The chamber: the valve З-1 (3) on the supply pipe 1 between the inlet 4 and the node 5, the
    // return pipe 2 below it; the rows 1 to 3 are those the labels demo names.
    const TRowDemo rows[] = {
        {tk, 1, 505, 1, "Подающий Т1", LineXY(4, 1, "out", 5, 0, "in", {20, 20, 60, 20, 60, 40}), 0},
        {tk, 2, 505, 1, "Обратный Т2", LineXY(0, -1, "", 0, -1, "", {20, 60, 90, 60}), 0},
        {tk, 3, 503, 2, "Задвижка З-1", Doubles({40, 20}), 0},
        {tk, 4, 502, 2, "Ввод", Doubles({15, 20}), 0},
        {tk, 5, 1001, 2, "Узел", Doubles({60, 45}), 0},
        {tk, 6, 504, 2, "РД-1", Doubles({75, 60}), 90},
        {tk, 9600, 505, 1, "Перемычка", LineXY(0, -1, "", 0, -1, "", {50, 5, 50, 75}), 0},
        {boiler, 7, 621, 3, "Котел №1", Doubles({30, 30}), 0},
        {boiler, 8, 620, 3, "Теплообменник", Doubles({80, 30}), 0},
        {boiler, 9, 505, 3, "Подача", LineXY(7, 1, "out", 8, 0, "in", {35, 30, 75, 30}), 0},
    };
    for (const TRowDemo &r : rows) {
        // Two steps, because some of these rows may already be there. The insert is skipped for
        // them, leaving their type and caption, and the update then gives place, layer and symbol
        // to old and new rows alike.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption) VALUES (1, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption)});
        db.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET IdLayer = ?, XY = ?, Angle = ?, Vid = ? WHERE IdObject = 1 AND Id = ?"),
                {r.layer, r.xy, r.angle, r.tip == 505 ? 0 : SymbolOf(db, r.tip), r.id});
    }
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsInfo (IdObject, Id, Diam, State) VALUES (1, 1, 219, 0), (1, 2, 219, 0), (1, 3, 200, 0)"));
    // Written by hand here, so these values have to agree with the LineXY calls above: pipe 1 runs
    // from 4 'out' to 5 'in', pipe 9 from 7 'out' to 8 'in'. Ends bound to nothing are stored as 0
    // and an empty code.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id, Nusel, Kusel, NuselCod, KuselCod) VALUES "
                           "(1, 1, 4, 5, 'out', 'in'), (1, 2, 0, 0, '', ''), (1, 9, 7, 8, 'out', 'in'), (1, 9600, 0, 0, '', '')"));
    // The valve at (40, 20) lies on the first leg of pipe 1, which runs from (20, 20) to (60, 20);
    // this row records the link.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsOnLine (IdObject, Id, IdPipe) VALUES (1, 3, 1)"));
    // The return pipe, the valve half open, the regulator before itself.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Pod) VALUES (1, 2, 0)"));
    // This row also has to exist for the card UPDATE of valve 3 further down.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Step) VALUES (1, 3, 0.5)"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IsBefore) VALUES (1, 6, 1)"));
    // The rest of the chamber: a closed valve and an orifice on the return pipe, an open valve on
    // the supply pipe's riser, the differential regulator linked to РД-1, a drain pipe crossing
    // both, captions following their elements, a free text in a style of its own and a filled pit.
    const char *ownStyle = R"({"sName":"Arial","sHeight":16,"sMaxHeight":0,"sColor":8388608,"sBold":true,"sIsItalic":false,)"
                           R"("sIsUnderline":false,"sIsStrikeOut":false})";
    // The drain pipe at x = 50 crosses the supply pipe at (50, 20) and the return pipe at (50,
    // 60). Its ends are unbound, so the crossings are drawn but no row joins the pipes.
    const TRowDemo more[] = {
        {tk, 9320, 503, 2, "Задвижка З-2", Doubles({30, 60}), 0},
        {tk, 9321, 503, 2, "Задвижка З-3", Doubles({60, 30}), 90},
        {tk, 9322, 506, 2, "Шайба Ш-1", Doubles({65, 60}), 0},
        {tk, 9323, 511, 2, "РПД-1", Doubles({75, 80}), 0},
        {tk, 9324, 505, 1, "Дренаж", LineXY(0, -1, "", 0, -1, "", {50, 10, 50, 75}), 0},
        {tk, 9325, 1002, 1, "Приямок", FigureXY(0, 0xC0C0C0, 0.3, true, true, {80, 85, 95, 85, 95, 95, 80, 95}), 0},
        {tk, 9330, 1000, 2, "З-1", Doubles({36, 12}), 0},
        {tk, 9331, 1000, 2, "Ввод", Doubles({8, 12}), 0},
        {tk, 9332, 1000, 1, "Т1", Doubles({24, 14}), 0},
        {tk, 9333, 1000, 2, "З-2", Doubles({24, 64}), 0},
        {tk, 9334, 1000, 1, "Т2", Doubles({80, 54}), 0},
        {tk, 9335, 1000, 2, "Дренаж", Doubles({52, 70}), 90},
        {tk, 9336, 1000, 1, "Тепловая камера ТК-1", Doubles({20, 100}), 0},
    };
    // Maps a caption's id to the id of the element it follows. 9336 has no entry, which makes it
    // the free text.
    const std::map<int, int> owners{{9330, 3}, {9331, 4}, {9332, 1}, {9333, 9320}, {9334, 2}, {9335, 9324}};
    for (const TRowDemo &r : more) {
        const bool symbol = r.tip != 505 && r.tip != 1000 && r.tip != 1002;
        const auto owner = owners.find(r.id);
        // Vid has three meanings, chosen here: the symbol's id for a point element, the owner's id
        // for a caption, 0 for a line, a figure or a free text. Valve 9320 gets the symbol of type
        // 503, its caption 9333 gets 9320.
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption), r.layer, r.xy,
                 symbol ? SymbolOf(db, r.tip) : owner != owners.end() ? owner->second : 0, r.angle});
        if (r.tip == 505)
            InsertLineEnds(db, r.id, r.xy);
        // A following caption gets ByParent 1 and a null style; the free text 9336 gets ByParent 0
        // and ownStyle.
        if (r.tip == 1000)
            db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ByParent, Style) VALUES (1, ?, ?, ?)"),
                    {r.id, r.id != 9336, r.id == 9336 ? QString::fromUtf8(ownStyle) : QString()});
    }
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsInfo (IdObject, Id, Diam, State) VALUES (1, 9320, 200, 1), (1, 9321, 200, 0), (1, 9324, 57, 0)"));
    // The positions match the pipes named: (30, 60) and (65, 60) lie on the return pipe 2, (60,
    // 30) on the upright leg of pipe 1, where 9321 is turned by 90.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsOnLine (IdObject, Id, IdPipe) VALUES (1, 9320, 2), (1, 9321, 1), (1, 9322, 2)"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Step) VALUES (1, 9320, 0), (1, 9321, 1)"));
    // 'in' is a pivot code that SymbolParams gives to the symbol of regulator 6.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, LinkId, LinkCod) VALUES (1, 9323, 6, 'in')"));
    // The valves' cards: a working flag, a diameter, a set-up date, a connection and a valve type
    // of the book; the node's note.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IsWork = 1, Diam = 200, DataSetup = '2015-06-01T00:00:00.000', Prisoed = 1, "
                           "Marka = IFNULL((SELECT MIN(Id) FROM Armatura WHERE Cap = 'Задвижка 30с41нж'), 0), DopInfo = 'Ревизия 2023' "
                           "WHERE IdObject = 1 AND Id = 3"));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IsWork = 0, Diam = 200, Prisoed = 3, "
                           "Marka = IFNULL((SELECT MIN(Id) FROM Armatura WHERE Cap = 'Затвор дисковый'), 0) WHERE IdObject = 1 AND Id IN (9320, 9321)"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, DopInfo) VALUES (1, 5, 'Узел на подающем трубопроводе')"));
    // A check valve and a cap in the chamber, the orifice's set-up date.
    const TRowDemo cards[] = {
        {tk, 13500, 509, 2, "Обратный клапан ОК-1", Doubles({85, 20}), 0},
        {tk, 13501, 510, 2, "Заглушка Зг-1", Doubles({95, 40}), 0},
    };
    for (const TRowDemo &r : cards)
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption), r.layer, r.xy, SymbolOf(db, r.tip), r.angle});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Diam, DataSetup, Prisoed, Marka) VALUES "
                           "(1, 13500, 150, '2018-09-15T00:00:00.000', 2, IFNULL((SELECT MIN(Id) FROM Armatura WHERE Cap = 'Кран шаровой 11б27п'), 0))"));
    // The cap's date goes into Date, while the orifice below uses Data and the check valve above
    // DataSetup: three different columns.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Date, DopInfo) VALUES (1, 13501, '2021-04-20T00:00:00.000', 'Временная')"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Diam, Data) VALUES (1, 9322, 35, '2019-10-01T00:00:00.000')"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Pod, pTip) VALUES (1, 9324, 1, 3)"));
    // The pipes' cards: the supply pipe of steel 89 x 3.5 (book record of nominal 80), the return
    // pipe's 219 x 6; the inlet entered through the network pipe from the boiler house, whose
    // stored result holds the heads and temperatures at the chamber.
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (1, 1), (1, 4)"));
    // The diameter is found through its material: the steel record whose DiamU is 80. Values are
    // bound in the order of the question marks: length, losses, nominal diameter, note, Id.
    // Without the book records the two ids become -1.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Dlina = ?, Sher = 0.5, Sopr = ?, Dol = 20, "
                           "IdDiamTab = IFNULL((SELECT MIN(Id) FROM Materials WHERE Cap = 'Сталь'), -1), "
                           "IdDiam = IFNULL((SELECT MIN(d.Id) FROM Diametrs d JOIN Materials m ON m.Id = d.IdMater AND m.Cap = 'Сталь' "
                           "WHERE d.DiamU = ?), -1), DopInfo = ? WHERE IdObject = 1 AND Id = ?"),
            {12.5, 2.5, 80, QStringLiteral("Ввод в камеру"), 1});
    // The return pipe's state row was inserted above with Pod 0, which this leaves alone.
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Dlina = ?, Sher = 0.5, Sopr = ?, Dol = 15, "
                           "IdDiamTab = IFNULL((SELECT MIN(Id) FROM Materials WHERE Cap = 'Сталь'), -1), "
                           "IdDiam = IFNULL((SELECT MIN(d.Id) FROM Diametrs d JOIN Materials m ON m.Id = d.IdMater AND m.Cap = 'Сталь' "
                           "WHERE d.DiamU = ?), -1), DopInfo = ? WHERE IdObject = 1 AND Id = ?"),
            {14.0, 1.5, 200, QString(), 2});
    // Looks for a network pipe that starts at an element of type 71 and ends at the chamber ТК-1;
    // with several, the lowest Id is taken. MIN gives a row even when nothing matches, so a
    // missing pipe shows as NULL.
    const QVariant inlet = db.Scalar(QStringLiteral("SELECT MIN(u.Id) FROM Uchastki u JOIN Schem t ON t.IdObject = u.IdObject AND t.Id = u.Kusel "
                                                    "AND t.Cod = 'ТК-1' JOIN Schem b ON b.IdObject = u.IdObject AND b.Id = u.Nusel AND b.Tip = 71 "
                                                    "WHERE u.IdObject = 1"));
    if (!inlet.isNull()) {
        db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET IdPipe = ? WHERE IdObject = 1 AND Id = 4"), {inlet});
        // The numbers fit the flow: from the boiler house to the chamber HPN falls to HPK by 3.25,
        // while HOK lies 2.3 above HON because the return water runs the other way. At the chamber
        // 187.15 - 167.6 = 19.55 remains between the two. The UPDATE needs an existing result row
        // for the pipe.
        db.Exec(QStringLiteral("UPDATE RezUch SET HPN = 190.4, HPK = 187.15, HON = 165.3, HOK = 167.6, TauPN = 95.2, TauPK = 94.6, "
                               "TauON = 60.1, TauOK = 60.4 WHERE IdObject = 1 AND Id = ?"),
                {inlet});
    }
    // Stands after the state rows of 4, 6 and 9323, which it updates, and before the substation
    // check, so the cards are filled even without ТП-1.
    SeedSchemCardDemo(db, boiler);
    // The substation's scheme.
    const QVariant tp = db.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-1'"));
    // Without ТП-1 the rest is skipped, including the boiler house's valve 16400 and the card of
    // pipe 9 at the end.
    if (!tp.isValid())
        return;
    const int next = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemSchems WHERE IdObject = 1")).toInt();
    db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, ?, ?, 'Схема ТП-1')"), {next, tp});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (1, ?, 4, 'Оборудование')"), {next});
    const TRowDemo electric[] = {
        {next, 10, 701, 4, "Т-1", Doubles({30, 30}), 0},
        {next, 11, 705, 4, "QF-1", Doubles({60, 30}), 0},
        {next, 12, 731, 4, "Ввод 10 кВ", LineXY(10, 1, "out", 11, 0, "in", {35, 30, 55, 30}), 0},
    };
    for (const TRowDemo &r : electric) {
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption), r.layer, r.xy, r.tip == 731 ? 0 : SymbolOf(db, r.tip)});
        // The ends are worked out from the line's own id: 12 - 2 = 10 is the transformer, 12 - 1 =
        // 11 the breaker. This fits row 12 alone; another line in the table would need
        // InsertLineEnds.
        if (r.tip == 731)
            db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id, Nusel, Kusel, NuselCod, KuselCod) VALUES (1, ?, ?, ?, 'out', 'in')"),
                    {r.id, r.id - 2, r.id - 1});
    }
    // The substation fed through its entry point: a bus bar with two nodes, the breaker QF-1 on
    // before the transformer, the breaker QF-2 off before a metering device.
    const TRowDemo fed[] = {
        {next, 9300, 710, 4, "Ввод", Doubles({10, 60}), 0},
        {next, 9301, 750, 4, "Ш-1", Doubles({20, 80, 50, 80, 90, 80, 120, 80}), 5},
        {next, 9302, 731, 4, "Ввод на шины", LineXY(9300, 0, "1", 9301, 1, "", {10, 65, 10, 80, 20, 80}), 0},
        {next, 9303, 705, 4, "QF-2", Doubles({90, 100}), 0},
        {next, 9304, 731, 4, "Отходящая", LineXY(9301, 2, "", 9303, 0, "in", {90, 80, 90, 95}), 0},
        {next, 9305, 708, 4, "Счетчик", Doubles({90, 130}), 0},
        {next, 9306, 731, 4, "К счетчику", LineXY(9303, 1, "out", 9305, 0, "2", {90, 105, 90, 125}), 0},
        {next, 9307, 731, 4, "К QF-1", LineXY(9301, 1, "", 11, 1, "out", {50, 80, 50, 40, 65, 40, 65, 30}), 0},
    };
    for (const TRowDemo &r : fed) {
        // Bus bars (750) get Vid 0 like lines, but their field is bare vertices with no bound
        // ends.
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption), r.layer, r.xy, r.tip == 731 || r.tip == 750 ? 0 : SymbolOf(db, r.tip), r.angle});
        // Bars must not get here: InsertLineEnds would read their vertices as ids and codes.
        if (r.tip == 731)
            InsertLineEnds(db, r.id, r.xy);
    }
    // The bar's caption above it.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid) VALUES (1, ?, 9308, 1000, 'Ш-1', 4, ?, 9301)"),
            {next, Doubles({66, 72})});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, ByParent) VALUES (1, 9308, 1)"));
    // The one-line scheme of the substation's network (a scheme of no element: variants carry it
    // with the network): the bar fed by the source (linked to the substation), a breaker on, a
    // line to the second bar, a transformer on it.
    const int oneLine = next + 1;
    const int network = db.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {tp}).toInt();
    // No element owns this scheme, so IdElem gets the negated scheme Id: with next 3, oneLine is 4
    // and IdElem -4. That keeps such schemes distinct and cannot match a positive element id.
    db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, IdNetwork, Caption) VALUES (1, ?, ?, ?, 'Однолинейная схема сети')"),
            {oneLine, -oneLine, network});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (1, ?, 5, 'Схема сети')"), {oneLine});
    const TRowDemo single[] = {
        {oneLine, 9310, 850, 5, "Ш ТП-1", Doubles({20, 20, 60, 20, 120, 20}), 5},
        {oneLine, 9311, 805, 5, "Q-1", Doubles({60, 45}), 0},
        {oneLine, 9312, 831, 5, "Отпайка", LineXY(9310, 1, "", 9311, 0, "1", {60, 20, 60, 40}), 0},
        {oneLine, 9313, 850, 5, "Ш РП-1", Doubles({20, 80, 60, 80, 120, 80}), 5},
        {oneLine, 9314, 831, 5, "Кабель 10 кВ", LineXY(9311, 1, "2", 9313, 1, "", {60, 50, 60, 80}), 0},
        {oneLine, 9315, 801, 5, "Т-2", Doubles({100, 100}), 0},
        {oneLine, 9316, 831, 5, "К Т-2", LineXY(9313, 1, "", 9315, 0, "1", {60, 80, 60, 100, 95, 100}), 0},
    };
    for (const TRowDemo &r : single) {
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.schem, r.id, r.tip, QString::fromUtf8(r.caption), r.layer, r.xy, r.tip == 831 || r.tip == 850 ? 0 : SymbolOf(db, r.tip), r.angle});
        if (r.tip == 831)
            InsertLineEnds(db, r.id, r.xy);
    }
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, LinkId) VALUES (1, 9310, ?)"), {tp});
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IsSwitch, Schema1) VALUES (1, 9311, 1, 0), (1, 9315, 1, 1)"));
    // The transformer's windings triangle and star; QF-1 on, QF-2 off.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Schema1, Schema2) VALUES (1, 10, 1, 2)"));
    // This row and the one above have to come before SeedElectricJournalCardDemo, which updates 10
    // and 11.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IsSwitch) VALUES (1, 11, 1), (1, 9303, 0)"));
    SeedElectricCardDemo(db, next);
    SeedElectricJournalCardDemo(db, next);
    // The boiler house's scheme for its input tables: a working valve on the supply pipe, the
    // pipe's length, roughness, losses and a steel diameter of nominal 100.
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) VALUES (1, ?, 16400, 503, "
                           "'Задвижка К-1', 3, ?, ?, 0)"),
            {boiler, Doubles({55, 30}), SymbolOf(db, 503)});
    // At (55, 30) the valve sits halfway along pipe 9, which runs from (35, 30) to (75, 30).
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsOnLine (IdObject, Id, IdPipe) VALUES (1, 16400, 9)"));
    db.Exec(QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, IsWork, Diam, DataSetup, Prisoed, Step) "
                           "VALUES (1, 16400, 1, 100, '2018-09-01T00:00:00.000', 3, 0.75)"));
    db.Exec(QStringLiteral("INSERT OR IGNORE INTO ElemsSchemsState (IdObject, Id) VALUES (1, 9)"));
    db.Exec(QStringLiteral("UPDATE ElemsSchemsState SET Dlina = 8, Sher = 0.5, Sopr = 1, Dol = 10, "
                           "IdDiamTab = IFNULL((SELECT MIN(Id) FROM Materials WHERE Cap = 'Сталь'), -1), "
                           "IdDiam = IFNULL((SELECT MIN(d.Id) FROM Diametrs d JOIN Materials m ON m.Id = d.IdMater AND m.Cap = 'Сталь' "
                           "WHERE d.DiamU = 100), -1) WHERE IdObject = 1 AND Id = 9"));
}

// Fills a new scheme with count content rows for a chamber of the object that has none, and
// returns the scheme's Id; returns 0 when there is no such chamber or count is below 1. Unlike the
// fixed ids of the seeding above, ids here continue after the highest present. The symbols should
// be in place, or Vid is 0.
int GenerateChamberScheme(SqlDb &db, int idObject, int count, std::uint32_t seed)
{
    // Takes the lowest chamber without a scheme, so calling again fills the next one.
    const int chamber = db.Scalar(QStringLiteral("SELECT MIN(s.Id) FROM Schem s WHERE s.IdObject = ? AND s.Tip = 3 AND NOT EXISTS "
                                                 "(SELECT 1 FROM ElemSchems e WHERE e.IdObject = s.IdObject AND e.IdElem = s.Id)"),
                                  {idObject})
                                .toInt();
    if (chamber <= 0 || count < 1)
        return 0;
    const int figures = count / 10, pipes = count / 4, symbols = count / 5, captions = count / 5;
    // Valves take what the integer divisions leave, so the five parts add up to count: 10000 gives
    // 1000 figures, 2500 pipes, 2000 symbols, 2000 captions and 2500 valves; 7 gives 0, 1, 1, 1
    // and 4.
    const int valves = count - figures - pipes - symbols - captions;
    // The area grows in step with count, so the density stays the same: 10000 elements get a
    // square of 2000 mm, 2500 one of 1000 mm.
    const double side = 2000 * std::sqrt(count / 10000.0);
    // The layout depends on the order of the draws as well as on the seed, so a new call of at in
    // the middle moves the elements placed after it.
    QRandomGenerator rnd(seed);
    // Millimetres to the hundredth the field keeps.
    const auto at = [&rnd](double a, double b) { return std::round((a + (b - a) * rnd.generateDouble()) * 100) / 100; };
    const int valveSymbol = SymbolOf(db, 503);
    const int symbolTips[] = {504, 1001, 506};
    const char *const symbolCaps[] = {"РД-%1", "У-%1", "Ш-%1"};
    return db.InTransaction([&] {
        const int schem = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemSchems WHERE IdObject = ?"), {idObject}).toInt();
        const QString cod = db.Scalar(QStringLiteral("SELECT IFNULL(Cod, '') FROM Schem WHERE IdObject = ? AND Id = ?"), {idObject, chamber}).toString();
        db.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (?, ?, ?, ?)"),
                {idObject, schem, chamber, QStringLiteral("Схема %1").arg(cod.isEmpty() ? QString::number(chamber) : cod)});
        // The first of three consecutive Ids: with 5 as the highest, pipes go to 6, fittings to 7
        // and equipment to 8. add receives the offset 0, 1 or 2.
        const int layer = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) + 1 FROM ElemsSchemsLayers WHERE IdObject = ?"), {idObject}).toInt();
        db.Exec(QStringLiteral("INSERT INTO ElemsSchemsLayers (IdObject, IdSchem, Id, Caption) VALUES (?1, ?2, ?3, 'Трубопроводы'), "
                               "(?1, ?2, ?3 + 1, 'Арматура'), (?1, ?2, ?3 + 2, 'Оборудование')"),
                {idObject, schem, layer});
        // Holds the last Id used, not the next one: add raises it before binding. An empty table
        // starts at 1.
        int id = db.Scalar(QStringLiteral("SELECT COALESCE(MAX(Id), 0) FROM ElemsSchemsContent WHERE IdObject = ?"), {idObject}).toInt();
        // The statements are prepared once and run for many rows. A run goes Reset, BindAll, Exec,
        // since a statement that has run takes new values only after a reset.
        SqlQuery row(db, QStringLiteral("INSERT INTO ElemsSchemsContent (IdObject, IdSchem, Id, Tip, Caption, IdLayer, XY, Vid, Angle) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // No ends are named: the generated pipes are bound to nothing, and the other columns keep
        // their defaults.
        SqlQuery ends(db, QStringLiteral("INSERT INTO ElemsSchemsLines (IdObject, Id) VALUES (?, ?)"));
        SqlQuery onLine(db, QStringLiteral("INSERT INTO ElemsSchemsOnLine (IdObject, Id, IdPipe) VALUES (?, ?, ?)"));
        SqlQuery state(db, QStringLiteral("INSERT INTO ElemsSchemsState (IdObject, Id, Pod, Step, ByParent) VALUES (?, ?, ?, ?, ?)"));
        const auto add = [&](int tip, const QString &caption, int inLayer, const QByteArray &xy, int vid, double angle) {
            row.Reset();
            row.BindAll({idObject, schem, ++id, tip, caption, layer + inLayer, xy, vid, angle});
            row.Exec();
            return id;
        };
        const auto addState = [&](int of, int pod, double step, int byParent) {
            state.Reset();
            state.BindAll({idObject, of, pod, step, byParent});
            state.Exec();
        };
        // Owners of captions: their id, caption and position.
        struct TOwner
        {
            int Id;
            QString Cap;
            double X, Y;
        };
        std::vector<TOwner> owners;
        // Pipes turning once, supply and return in turn, a valve on the middle of each first leg.
        for (int i = 0; i < pipes; ++i) {
            // Each coordinate has a declarator of its own, and these are evaluated left to right.
            // As arguments of a single call their order would be up to the compiler, and one seed
            // could give different layouts.
            const double x0 = at(0, side), y0 = at(0, side);
            // The end lies at most side / 16 away in each direction, 125 mm for 10000 elements,
            // and the clamp holds it on the square.
            const double x1 = std::clamp(x0 + at(-side / 16, side / 16), 0.0, side), y1 = std::clamp(y0 + at(-side / 16, side / 16), 0.0, side);
            const int pipe = add(505, QStringLiteral("Т-%1").arg(i + 1), 0, LineXY(0, -1, "", 0, -1, "", {x0, y0, x1, y0, x1, y1}), 0, 0);
            ends.Reset();
            ends.BindAll({idObject, pipe});
            ends.Exec();
            addState(pipe, i % 2 == 0, 1, 1);
            // valves takes at least a quarter of count and so is not smaller than pipes: each pipe
            // has its valve.
            if (i < valves) {
                // The first leg is level, so the valve keeps y0 and needs the middle of x alone.
                // It is rounded again because the middle of two hundredths can have a third
                // decimal: (10.01 + 10.02) / 2 = 10.015.
                const double vx = std::round((x0 + x1) / 2 * 100) / 100;
                const QString cap = QStringLiteral("З-%1").arg(i + 1);
                const int valve = add(503, cap, 1, Doubles({vx, y0}), valveSymbol, 0);
                onLine.Reset();
                onLine.BindAll({idObject, valve, pipe});
                onLine.Exec();
                // Of ten valves in a row the first is closed, the second half open and the other
                // eight open.
                addState(valve, 1, i % 10 == 0 ? 0 : i % 10 == 1 ? 0.5 : 1, 1);
                owners.push_back({valve, cap, vx, y0});
            }
        }
        // Valves beyond the number of pipes stand free, with no ElemsSchemsOnLine or state row:
        // with count 7 there is one pipe, and З-2 to З-4 are placed here.
        for (int i = pipes; i < valves; ++i) {
            const double x = at(0, side), y = at(0, side);
            const QString cap = QStringLiteral("З-%1").arg(i + 1);
            owners.push_back({add(503, cap, 1, Doubles({x, y}), valveSymbol, 0), cap, x, y});
        }
        for (int i = 0; i < symbols; ++i) {
            const double x = at(0, side), y = at(0, side);
            // Three kinds in turn with a number per kind: i = 0, 1, 2 give РД-1, У-1, Ш-1, and i =
            // 3 gives РД-2.
            const QString cap = QString::fromUtf8(symbolCaps[i % 3]).arg(i / 3 + 1);
            owners.push_back({add(symbolTips[i % 3], cap, 2, Doubles({x, y}), SymbolOf(db, symbolTips[i % 3]), i % 4 == 0 ? 90 : 0), cap, x, y});
        }
        // Captions above their elements, every other owner in turn.
        for (int i = 0; i < captions && !owners.empty(); ++i) {
            // The step of two does not run over the end: captions are at most a fifth of count and
            // owners at least 45 %. With count 100 the indexes go from 0 to 38 out of 45, and no
            // owner is captioned twice.
            const TOwner &o = owners[size_t(i) * 2 % owners.size()];
            // The caption stands 6 mm above its owner, y growing downwards, and is held at 0 near
            // the upper edge. Vid carries the owner's id, as in the seeded schemes.
            addState(add(1000, o.Cap, 1, Doubles({o.X, std::max(0.0, o.Y - 6)}), o.Id, 0), 1, 1, 1);
        }
        for (int i = 0; i < figures; ++i) {
            const double x = at(0, side), y = at(0, side), w = at(20, 60), h = at(15, 40);
            // The first corner is drawn inside the square, but a width of up to 60 and a height of
            // up to 40 may reach past it. The corners go round in order, since the closed flag
            // joins the last to the first.
            add(1002, QString(), 2, FigureXY(0, 0xC0C0C0, 0.3, true, true, {x, y, x + w, y, x + w, y + h, x, y + h}), 0, 0);
        }
        // Becomes the result of InTransaction and so of the whole function.
        return schem;
    });
}
