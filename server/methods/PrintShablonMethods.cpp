// Print templates and stored single blocks of the print template designer (PrintShablons): every
// logged-in user reads them; a user with the edit right makes new ones and changes or deletes
// the ones he made.
#include "MethodRegistry.h"
#include "ProviderNames.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

enum {
    psList = 1, psNew = 2, psRecord = 3, psDelete = 5,
    psBlockList = 11, psBlockNew = 12, psBlockRecord = 13, psBlockDelete = 15
};

// One kind of record: its table, the columns of one record and what a save may change.
struct PrintKind
{
    QString table;
    QString columns;
    QStringList updatable;
    QString what;   // "шаблон", "блок" in refusals
};

const PrintKind kPrintTemplate{QStringLiteral("PrintShablons"), QStringLiteral("Id, Caption, Params"),
                     {QStringLiteral("Caption"), QStringLiteral("Params")}, QStringLiteral("шаблон печати")};
const PrintKind kPrintBlock{QStringLiteral("PrintBlocks"), QStringLiteral("Id, Caption, Tip, Params"),
                  {QStringLiteral("Caption"), QStringLiteral("Tip"), QStringLiteral("Params")}, QStringLiteral("блок печати")};

bool MayEditPrint(MethodContext &c)
{
    return rights::KeyLevel(c.Session(), QStringLiteral("fn_Edit")) >= int(AccLevel::Edit);
}

// One record: a save goes through only for its maker with the edit right; the others read it.
void PositionPrintRecord(MethodContext &c, const PrintKind &k, qint64 id)
{
    const QString one = QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?").arg(k.columns, k.table);
    const int user = c.Session().UserId();
    if (MayEditPrint(c) && c.Db().Scalar(QStringLiteral("SELECT 1 FROM %1 WHERE Id = ? AND IdUser = ?").arg(k.table), {id, user}).isValid())
        c.Position(kDop, one + QStringLiteral(" AND IdUser = ?"), {id, user},
                   ProviderAccess::Table(k.table).Update(k.updatable).NeedKey("fn_Edit"));
    else
        c.Position(kDop, one, {id});
}

void NewPrintRecord(MethodContext &c, const PrintKind &k)
{
    c.Db().Exec(QStringLiteral("INSERT INTO %1 (Caption, IdUser) VALUES ('', ?)").arg(k.table), {c.Session().UserId()});
    PositionPrintRecord(c, k, c.Db().LastInsertId());
}

// Deletes a record of the user's own; another user's is refused, a missing one is no fault.
void DeletePrintRecord(MethodContext &c, const PrintKind &k, int id)
{
    const QVariant owner = c.Db().Scalar(QStringLiteral("SELECT IdUser FROM %1 WHERE Id = ?").arg(k.table), {id});
    if (owner.isValid() && owner.toInt() != c.Session().UserId())
        throw MethodError(AccessDeniedPrefix + QStringLiteral("%1 %2 создан другим пользователем").arg(k.what).arg(id));
    c.Db().Exec(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(k.table), {id});
}

QVariant PrintShablons(MethodContext &c)
{
    c.Need(2);
    switch (c.Int(1)) {
    case psList:
        c.Position(kDop, QStringLiteral("SELECT Id, Caption FROM PrintShablons ORDER BY Caption, Id"));
        break;
    case psNew:
        NewPrintRecord(c, kPrintTemplate);
        break;
    case psRecord:
        PositionPrintRecord(c, kPrintTemplate, c.Int(0));
        break;
    case psDelete:
        DeletePrintRecord(c, kPrintTemplate, c.Int(0));
        break;
    case psBlockList:
        c.Position(kDop, QStringLiteral("SELECT Id, Caption, Tip FROM PrintBlocks ORDER BY Caption, Id"));
        break;
    case psBlockNew:
        NewPrintRecord(c, kPrintBlock);
        break;
    case psBlockRecord:
        PositionPrintRecord(c, kPrintBlock, c.Int(0));
        break;
    case psBlockDelete:
        DeletePrintRecord(c, kPrintBlock, c.Int(0));
        break;
    }
    return QVariant();
}

// Lengths of the demo records in millimetres.
QJsonObject ShablonFrame(int LineType, double Width, bool On)
{
    return {{"color", 0}, {"linetype", LineType}, {"width", Width}, {"left", On}, {"right", On}, {"top", On}, {"bottom", On}};
}

QJsonObject Block(const char *Type, const char *Caption, double L, double T, double R, double B, bool FrameOn)
{
    return {{"Caption", QString::fromUtf8(Caption)}, {"Left", L}, {"Top", T}, {"Right", R}, {"Bottom", B},
            {"Type", QLatin1String(Type)}, {"Angle", 0}, {"IsFill", false}, {"FillColor", 0xFFFFFF},
            {"Frame", ShablonFrame(0, 0.5, FrameOn)}};
}

QString Compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

void SeedDemoPrintShablons(SqlDb &db, double CentreX, double CentreY)
{
    // An A4 landscape sheet: the network at 1:8000 around its middle (96 pixels per inch), a
    // title above it and a solid frame round the printable area.
    constexpr int kScale = 8000;
    const double pxPerMetre = 96.0 / (kScale * 0.0254);
    const double mm = 96.0 / 25.4;
    QJsonObject schem = Block("tpSchemBlock", "Схема сети", 15, 25, 282, 195, true);
    schem.insert(QLatin1String("DeltaX"), qRound(CentreX * pxPerMetre - (282 - 15) * mm / 2));
    schem.insert(QLatin1String("DeltaY"), qRound(CentreY * pxPerMetre - (195 - 25) * mm / 2));
    schem.insert(QLatin1String("Scale"), kScale);
    QJsonObject title = Block("tpTextBlock", "Заголовок", 15, 12, 282, 22, false);
    const QJsonObject text{{"FontName", "Arial"}, {"Height", 24}, {"AutoHeight", false}, {"Bold", true},
                           {"Italic", false}, {"Underline", false}, {"Text", QStringLiteral("Схема тепловой сети")},
                           {"Vertically", 1}, {"Horizontally", 1}, {"TextColor", 0}, {"BackgroundColor", 0xFFFFFF},
                           {"Transparent", true}, {"WordWrap", false}};
    for (auto it = text.begin(); it != text.end(); ++it)
        title.insert(it.key(), it.value());
    const QJsonObject page{{"width", 297}, {"height", 210}, {"leftIndentMargin", 10}, {"topIndentMargin", 10},
                           {"rightIndentMargin", 10}, {"bottomIndentMargin", 10}, {"orientation", 1},
                           {"color", 0xFFFFFF}, {"Frame", ShablonFrame(0, 0.5, true)}, {"blocks", QJsonArray{schem, title}}};
    db.Exec(QStringLiteral("INSERT INTO PrintShablons (Caption, Params, IdUser) VALUES (?, ?, 1)"),
            {QStringLiteral("Схема сети (демо)"), Compact(page)});
    db.Exec(QStringLiteral("INSERT INTO PrintBlocks (Caption, Tip, Params, IdUser) VALUES (?, 1, ?, 1)"),
            {QStringLiteral("Схема сети"), Compact(schem)});
}

void RegisterPrintShablonMethods(MethodRegistry &r)
{
    // PrintShablons(Id, Mode): templates 1 list, 2 new, 3 one (Caption, Params), 5 delete;
    // stored blocks 11 list, 12 new, 13 one (Caption, Tip, Params), 15 delete.
    const MethodAccess any = MethodAccess::LoggedIn();
    const MethodAccess edit = MethodAccess::Key("fn_Edit", AccLevel::Edit);
    const MethodAccess del = MethodAccess::Key("fn_Edit", AccLevel::Delete);
    r.Add(QStringLiteral("PrintShablons"),
          MethodRule::PerMode(1, {{psList, any}, {psNew, edit}, {psRecord, any}, {psDelete, del},
                                  {psBlockList, any}, {psBlockNew, edit}, {psBlockRecord, any}, {psBlockDelete, del}}),
          PrintShablons);
}
