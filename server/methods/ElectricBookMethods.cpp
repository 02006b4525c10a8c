// The electric dictionaries as book methods: voltage classes (EL_UClasses over UClasses),
// consumer types, the books of EL_PriborUchet (meters 0..3, installation places of metering points
// 10..13, calculation methods 20..23, switching device types 30..33, their drives 40..43,
// transformer types 50..53; a meter, place or method a consumer names is not deleted, the answer 1
// says so), wire brands (Provoda), the three
// books of Kabeli (cables 0..3, duct pipes 10..13, couplings 20..23, each in its own table) and
// the repair and maintenance kinds of substations (1, 2, 3, 5) and lines (31, 32, 33, 35) with
// the type filter of their list modes (-1 both types).
#include "ElectricJournals.h"
#include "RefBookTable.h"
#include "ProviderNames.h"
#include "db/SqlDb.h"

namespace {
using O = TBookOp;

// The kinds of repair of one dictionary: EL_Passp_Remonts(Id, Filter, Mode).
QVariant RemontsList(MethodContext &c, const TBookMethod &, int Mode)
{
    // A negative value switches the type test off, because the query's own "? < 0" is then true
    // for every row; that is why the filter is bound twice.
    const int filter = c.Int(1);
    // The kind follows from the mode: 31 lists the kinds of lines (Kind 1), the other mode served
    // here, 1, those of substations (Kind 0). With mode 31 and filter 1 the condition becomes Kind
    // = 1 AND (1 < 0 OR Tip = 1), so just the line kinds of type 1 remain.
    c.Position(kDop, QStringLiteral("SELECT Id, Cap, Tip FROM EL_Remonts WHERE Kind = ? AND (? < 0 OR Tip = ?) ORDER BY Cap, Id"),
               {Mode == 31 ? 1 : 0, filter, filter});
    return QVariant();
}

// An entry that an electric consumer names (by the column of PotrElectroInfo) stays: the answer 1;
// else it is deleted: 0.
QVariant DeleteUnlessUsed(MethodContext &c, const TBookMethod &b, const char *UsedBy)
{
    // The count and the delete share one transaction, so that the answer of the count still holds
    // when the row is removed. The value returned by the lambda is the method's answer.
    const int id = c.Int(0);
    return c.Db().InTransaction([&] {
        // A column name cannot be a bound parameter, so it is pasted into the text; it comes from
        // the literals of the three callers below, while the id from the call is bound.
        if (c.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrElectroInfo WHERE %1 = ?").arg(QLatin1String(UsedBy)), {id}).toInt() > 0)
            return 1;
        // The answer 0 means that no consumer names the entry, not that a row went: an id that is
        // not in the table gives 0 as well.
        c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(QLatin1String(b.Table)), {id});
        return 0;
    });
}

// Mode 23. The table to delete from comes with the book's row, so the three handlers differ only
// in the column of PotrElectroInfo they look in; that column must be the one holding ids of the
// same row's table.
QVariant PriborMethodDelete(MethodContext &c, const TBookMethod &b, int)
{
    return DeleteUnlessUsed(c, b, "IdPriborMethod");
}

// Mode 3 of the meters' row, the sole one of the three books handled this way whose modes start at
// 0.
QVariant PriborDelete(MethodContext &c, const TBookMethod &b, int)
{
    return DeleteUnlessUsed(c, b, "IdPribor");
}

// Mode 13: an installation place still named in IdPlace is kept.
QVariant PriborPlaceDelete(MethodContext &c, const TBookMethod &b, int)
{
    return DeleteUnlessUsed(c, b, "IdPlace");
}

// Several rows may carry one method name: they divide its modes among themselves, so the mode
// numbers under a name must not overlap. EL_PriborUchet with mode 13 belongs to the row of
// EL_PriborPlaces, with mode 3 to that of EL_Pribors.
const std::vector<TBookMethod> &ElectricBooks()
{
    // The vector is built at the first call and lives until the program ends, so references to its
    // rows stay valid after registration. The strings such as "Caption=Cap,Ro=R0" pair a book's
    // field with a differently named column: for Provoda Ro stands for R0, whereas Kabeli has a
    // column Ro of its own beside R0, and there R0 is reached through Rf. Copying one row's pairs
    // to the other would mix up two values.
    static const std::vector<TBookMethod> books = {
        {"EL_UClasses", "UClasses", "Spravochnik_UClasses", "dspDop", 0, 1, "U,Color", "U, Id", nullptr, "IdU",
         {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Delete}}, nullptr, -1, nullptr,
         "INSERT INTO UClasses (Color) VALUES (16777215)"},
        {"PotrElectroTypes", "PotrElectroTypes", "Spravochnik_ElectroPotr", "dspDop", 0, 1, "Caption,SchemaTip,DopInfo",
         "Caption, Id", nullptr, nullptr, {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Delete}}, nullptr},
        {"EL_PriborUchet", "EL_PriborMethods", "Spravochnik_ELPribor_Method", "dspDop", 0, 1, "Caption,DopInfo", "Caption, Id",
         nullptr, nullptr,
         {{20, O::List}, {21, O::New}, {22, O::Read}, {23, O::Custom, 0, kDeletes}},
         PriborMethodDelete},
        {"EL_PriborUchet", "EL_Pribors", "Spravochnik_ELPribor", "dspDop", 0, 1,
         "Caption,Producer,ASCUE,Koef,TipSwitch,ClassToch,DopInfo", "Caption, Id", nullptr, nullptr,
         {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Custom, 0, kDeletes}}, PriborDelete},
        {"EL_PriborUchet", "EL_PriborPlaces", "Spravochnik_ELPribor_Place", "dspDop", 0, 1, "Caption,DopInfo", "Caption, Id",
         nullptr, nullptr, {{10, O::List}, {11, O::New}, {12, O::Read}, {13, O::Custom, 0, kDeletes}}, PriborPlaceDelete},
        {"EL_PriborUchet", "ELG_ComAppTypes_Spr", "Spravochnik_ComAppTypes", "dspDop", 0, 1, "Caption,DopInfo", "Caption, Id",
         nullptr, "EL_ComAppInfo.Tip", {{30, O::List}, {31, O::New}, {32, O::Read}, {33, O::Delete}}, nullptr},
        {"EL_PriborUchet", "ELG_ComPrivods_Spr", "Spravochnik_ComPrivods", "dspDop", 0, 1, "Caption,DopInfo", "Caption, Id",
         nullptr, "EL_ComAppInfo.TipPrivod", {{40, O::List}, {41, O::New}, {42, O::Read}, {43, O::Delete}}, nullptr},
        {"EL_PriborUchet", "EL_TransfTypes", "Spravochnik_Transformators", "dspDop", 0, 1, "Caption,DopInfo", "Caption, Id",
         nullptr, nullptr, {{50, O::List}, {51, O::New}, {52, O::Read}, {53, O::Delete}}, nullptr},
        {"Provoda", "Provoda", "Spravochnik_Provoda", "dspDop", 0, 1, "Caption,S,D,Gilu,Ro,I,DopInfo", "Cap, Id", nullptr,
         "EL_AirLineInfo.IdMarka", {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Delete}}, nullptr, -1, "Caption=Cap,Ro=R0"},
        {"Kabeli", "Kabeli", "Spravochnik_Kabeli", "dspDop", 0, 1,
         "Caption,Un,Gilu,Fn,Ff,Td,Tm,IdTr,IdV,Rf,Xf,Ro,Xo,Vc,Ic,DopInfo", "Cap, Id", nullptr, "EL_KabLineInfo.IdMarka",
         {{0, O::List}, {1, O::New}, {2, O::Read}, {3, O::Delete}}, nullptr, -1, "Caption=Cap,Rf=R0,Xf=X0"},
        {"Kabeli", "EL_Trubu", "Spravochnik_Trubu", "dspDop", 0, 1, "Caption,Material,Diam,DopInfo", "Caption, Id", nullptr,
         nullptr, {{10, O::List}, {11, O::New}, {12, O::Read}, {13, O::Delete}}, nullptr},
        {"Kabeli", "Muftu", "Spravochnik_Muftu", "dspDop", 0, 1, "Caption,DopInfo", "Name, Id", nullptr,
         "EL_MuftaInfo.IdMarka", {{20, O::List}, {21, O::New}, {22, O::Read}, {23, O::Delete}}, nullptr, -1, "Caption=Name"},
        {"EL_Passp_Remonts", "EL_Remonts", "Spravochnik_TP_Remonts", "dspDop", 0, 2, "Cap,Tip", "Cap, Id", "Kind", nullptr,
         {{1, O::Custom, 0}, {2, O::New, 0}, {3, O::Read, 0}, {5, O::Delete, 0}}, RemontsList},
        {"EL_Passp_Remonts", "EL_Remonts", "Spravochnik_ELine_Remonts", "dspDop", 0, 2, "Cap,Tip", "Cap, Id", "Kind", nullptr,
         {{31, O::Custom, 1}, {32, O::New, 1}, {33, O::Read, 1}, {35, O::Delete, 1}}, RemontsList},
        // The repair records of lines (10..13) and of substations (20..23); the body checks the owner.
        {"EL_Passp_Remonts", "EL_LineRemontRecs", "Spravochnik_ELLines", "dspSpisok", 0, 2, "aDate", "Id", nullptr, nullptr,
         {{10, O::Custom}, {11, O::Custom, 0, kEdits}, {12, O::Custom}, {13, O::Custom, 0, kDeletes}}, RemontRecordMode},
        {"EL_Passp_Remonts", "EL_TPRemontRecs", "Dat_ELECTRO_TP", "dspSpisok", 0, 2, "aDate", "Id", nullptr, nullptr,
         {{20, O::Custom}, {21, O::Custom, 0, kEdits}, {22, O::Custom}, {23, O::Custom, 0, kDeletes}}, RemontRecordMode},
    };
    return books;
}
} // namespace

void RegisterElectricBookMethods(MethodRegistry &r)
{
    RegisterBookTable(r, ElectricBooks());
}

// Apart from the voltage class, the inserts do not look for rows already there, so a second run
// would add the demo entries again. The tables, and the rows the two updates complete, must exist
// beforehand.
void SeedDemoElectricBooks(SqlDb &db)
{
    // Voltage classes: the colouring's two and 6 kV; the calculation's brands completed.
    db.Exec(QStringLiteral("INSERT INTO UClasses (U, Color) SELECT 6, 32768 WHERE NOT EXISTS (SELECT 1 FROM UClasses WHERE U = 6)"));
    // The ids are left to the database, so nothing may count on a fixed id of these entries.
    db.Exec(QStringLiteral("INSERT INTO PotrElectroTypes (Caption, SchemaTip, DopInfo) VALUES "
                           "('Жилой дом', 0, 'Бытовая нагрузка'), ('Промышленное предприятие', 1, 'Двигательная нагрузка'), "
                           "('Уличное освещение', 0, '')"));
    db.Exec(QStringLiteral("INSERT INTO EL_PriborMethods (Caption, DopInfo) VALUES ('По показаниям прибора', ''), "
                           "('По нормативу потребления', 'Без прибора учета'), ('Расчетный способ', 'По мощности и часам работы')"));
    db.Exec(QStringLiteral("INSERT INTO EL_Pribors (Caption, Producer, ASCUE, Koef, TipSwitch, ClassToch, DopInfo) VALUES "
                           "('Меркурий 230', 'Инкотекс', 1, 1, 0, '1,0', 'Трехфазный'), "
                           "('СЭТ-4ТМ.03М', 'Нижегородский завод им. Фрунзе', 1, 40, 1, '0,5S', 'Через трансформаторы тока')"));
    db.Exec(QStringLiteral("INSERT INTO EL_PriborPlaces (Caption, DopInfo) VALUES ('ВРУ здания', ''), ('Опора ВЛ', 'Выносной щит учета')"));
    db.Exec(QStringLiteral("INSERT INTO ELG_ComAppTypes_Spr (Caption, DopInfo) VALUES ('Разъединитель', 'Без дугогашения'), "
                           "('Выключатель нагрузки', ''), ('Вакуумный выключатель', '')"));
    db.Exec(QStringLiteral("INSERT INTO ELG_ComPrivods_Spr (Caption, DopInfo) VALUES ('Ручной', ''), ('Электромагнитный', ''), "
                           "('Пружинный', 'Моторный завод пружины')"));
    db.Exec(QStringLiteral("INSERT INTO EL_TransfTypes (Caption, DopInfo) VALUES ('НАМИ-10', 'Антирезонансный'), ('ЗНОЛ-10', '')"));
    // This completes a brand that is already stored and is found by its name; without such a row
    // the update changes nothing and adds nothing. R0 and X0 keep their stored values.
    db.Exec(QStringLiteral("UPDATE Provoda SET S = 70, D = 11.4, Gilu = 1, I = 265, DopInfo = 'Сталеалюминиевый' WHERE Cap = 'АС-70'"));
    // The columns are written by their table names, Cap and R0, not by the names Caption and Ro
    // that the book's field list uses.
    db.Exec(QStringLiteral("INSERT INTO Provoda (Cap, S, D, Gilu, R0, X0, I, DopInfo) VALUES "
                           "('АС-50', 50, 9.6, 1, 0.603, 0.41, 210, 'Сталеалюминиевый'), "
                           "('СИП-2 3х70+1х54,6', 70, 34, 4, 0.443, 0.08, 240, 'Самонесущий изолированный')"));
    // Ro and Xo are set here, R0 and X0 are left as stored: in this table they are four separate
    // columns, as the insert below shows by filling all of them.
    db.Exec(QStringLiteral("UPDATE Kabeli SET Un = 10, Gilu = 3, Fn = 95, Ff = 95, Td = 70, Tm = 250, IdTr = 205, IdV = 155, Ro = 1.3, "
                           "Xo = 0.35, Vc = 110, Ic = 1.1, DopInfo = 'Алюминиевые жилы, бумажная изоляция' WHERE Cap = 'ААБл 3х95'"));
    db.Exec(QStringLiteral("INSERT INTO Kabeli (Cap, Un, Gilu, Fn, Ff, Td, Tm, IdTr, IdV, R0, X0, Ro, Xo, Vc, Ic, DopInfo) VALUES "
                           "('АПвБбШп 4х120', 1, 4, 120, 120, 90, 250, 295, 240, 0.253, 0.076, 1.01, 0.3, 0, 0, 'Изоляция из сшитого полиэтилена'), "
                           "('ВВГнг 5х16', 1, 5, 16, 16, 70, 160, 100, 75, 1.15, 0.095, 4.6, 0.38, 0, 0, '')"));
    db.Exec(QStringLiteral("INSERT INTO EL_Trubu (Caption, Material, Diam, DopInfo) VALUES "
                           "('ПНД 110', 'Полиэтилен', 110, 'Гибкая гофрированная'), ('Асбестоцементная 100', 'Асбестоцемент', 100, '')"));
    // The name column of this table is Name, which the book presents as Caption and sorts by.
    db.Exec(QStringLiteral("INSERT INTO Muftu (Name, DopInfo) VALUES ('3СТп-10-70/120', 'Соединительная, термоусаживаемая'), "
                           "('4КВ(Н)тп-1-70/120', 'Концевая наружной установки')"));
    // Kind 0 is read by the substation modes, Kind 1 by the line modes. Each kind gets an entry of
    // type 0 and one of type 1, so the list filter has something to separate.
    // SeedDemoElectricLines picks a row with Kind 1 and Tip 0 for its repair record, so these rows
    // must be there before it runs.
    db.Exec(QStringLiteral("INSERT INTO EL_Remonts (Kind, Cap, Tip) VALUES (0, 'Капитальный ремонт трансформатора', 0), "
                           "(0, 'Осмотр оборудования ТП', 1), (1, 'Замена опоры', 0), (1, 'Расчистка трассы ВЛ', 1)"));
}
