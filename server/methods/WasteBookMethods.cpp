// The waste dictionaries as book methods: container types and waste types (Id, 0, Mode) with
// list 1, create 2 (the entry is stored at once and positioned), read 3, delete 5; operators
// (Id, Mode) with the same modes. The waste types' list mode is also the main window's selector.
#include "RefBookTable.h"
#include "db/SqlDb.h"

namespace {
using O = TBookOp;

const std::vector<TBookMethod> &WasteBooks()
{
    static const std::vector<TBookMethod> books = {
        {"TKO_KonteinerTypes", "TKO_KonteinerTypes", "Spravochnik_TKO_Konteiners", "dspDop", 0, 2,
         "Caption,Producer,Material,Volume,Length,Width,Height,Zagruzka,HazLid", "Caption, Id", nullptr, nullptr,
         {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr},
        {"TKO_Types", "TKO_Types", "Spravochnik_TKO_Types", "dspDop", 0, 2, "Cod,Caption,Class,DopInfo,Color", "Id", nullptr,
         "Uchastki.UchType", {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr, -1, nullptr,
         "INSERT INTO TKO_Types (Caption, Color) VALUES ('', 16777215)"},
        {"TKO_Operators", "TKO_Operators", "Spravochnik_TKO_Operators", "dspDop", 0, 1, "Cap,Adres,Contact,Phone,DopInfo,Color",
         "Cap, Id", nullptr, nullptr, {{1, O::List}, {2, O::New}, {3, O::Read}, {5, O::Delete}}, nullptr},
    };
    return books;
}
} // namespace

void RegisterWasteBookMethods(MethodRegistry &r)
{
    RegisterBookTable(r, WasteBooks());
}

void SeedDemoWasteBooks(SqlDb &db)
{
    db.Exec(QStringLiteral("INSERT INTO TKO_KonteinerTypes (Caption, Producer, Material, Volume, Length, Width, Height, Zagruzka, HazLid) "
                           "VALUES ('МКК-1,1', 'ООО «Контейнер»', 'Пластик', 1.1, 1370, 1070, 1340, 1, 1), "
                           "('Бункер 8 м3', 'ЗАО «Металлист»', 'Сталь', 8, 3500, 2000, 1700, 2, 0), "
                           "('Евроконтейнер 0,77', 'ООО «Контейнер»', 'Оцинкованная сталь', 0.77, 1260, 770, 1325, 0, 1)"));
    db.Exec(QStringLiteral("UPDATE TKO_Types SET Cod = CASE Caption WHEN 'Смешанные отходы' THEN '7 33 100 01 72 4' "
                           "WHEN 'Пластик' THEN '4 34 110 02 29 5' WHEN 'Бумага' THEN '4 05 122 02 60 5' ELSE Cod END, "
                           "Class = CASE Caption WHEN 'Смешанные отходы' THEN 4 WHEN 'Пластик' THEN 5 WHEN 'Бумага' THEN 5 ELSE Class END"));
    db.Exec(QStringLiteral("INSERT INTO TKO_Operators (Cap, Adres, Contact, Phone, DopInfo, Color) VALUES "
                           "('ООО «Чистый город»', 'г. Велмор, ул. Северная, 10', 'Морозов А. А.', '8 (4822) 70-80-90', 'Региональный оператор', 32768), "
                           "('АО «Экотранс»', 'г. Велмор, ул. Южная, 15', 'Зайцева Л. М.', '8 (4822) 71-81-91', '', 16711680)"));
}
