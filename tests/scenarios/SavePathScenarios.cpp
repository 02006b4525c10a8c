// What every way of saving an element stores: the columns the edit changed and nothing else,
// on every element kind of the demo network; and the other user's synchronisation sees it.
#include "ScenarioKit.h"
#include "db/SqlDb.h"
#include "model/GroupSave.h"
#include "model/ObjectsManadger.h"
#include "model/EdgeObject.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "schematic/CopyPaste.h"
#include "schematic/VLCaptionObject.h"
#include "schemcore/VLSchemState.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// The stored row of an element (column -> value) and its rows in every table of its own data
// that the schema declares (ElemTables), without their keys.
struct TStoredElement
{
    QMap<QString, QString> row;
    QStringList cards;
};

// The card rows a copy of the element with id From should hold as id To: a consumer's heat system
// rows carry their element's id in their code ('GVSpar_19'), which the copy takes as its own.
QStringList CardsOfCopy(const TStoredElement &Source, int From, int To)
{
    QStringList out = Source.cards;
    for (QString &c : out)
        c.replace(QStringLiteral("_%1'").arg(From), QStringLiteral("_%1'").arg(To));
    return out;
}

TStoredElement StoredElement(TestServer &srv, int id)
{
    TStoredElement out;
    srv.Run([&](ServerEngine &e) {
        SqlDb &db = e.Db();
        SqlQuery r(db, QStringLiteral("SELECT * FROM Schem WHERE IdObject = 1 AND Id = ?"));
        r.BindAll({id});
        const QStringList cols = db.TableFields(QStringLiteral("Schem"));
        if (r.Next())
            for (int i = 0; i < cols.size(); ++i)
                out.row[cols[i]] = r.Value(i).isNull() ? QStringLiteral("NULL") : r.Value(i).toString();
        QStringList tables;
        SqlQuery t(db, QStringLiteral("SELECT e.Name, e.ElemColumn FROM ElemTables e JOIN sqlite_master m ON m.type = 'table' "
                                      "AND m.name = e.Name COLLATE NOCASE WHERE e.Parent = '' AND e.Kind IN ('', 'systems') ORDER BY e.Name"));
        QList<std::pair<QString, QString>> own;
        while (t.Next())
            own.append({t.Value(0).toString(), t.Value(1).toString()});
        for (const auto &[table, column] : own) {
            QStringList parts;
            SqlQuery info(db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 0 AND name <> ? COLLATE NOCASE "
                                             "AND name <> 'IdObject' COLLATE NOCASE ORDER BY cid"));
            info.BindAll({table, column});
            while (info.Next())
                parts << QStringLiteral("quote(\"%1\")").arg(info.Value(0).toString());
            if (parts.isEmpty())
                parts << QStringLiteral("'row'");
            SqlQuery rows(db, QStringLiteral("SELECT %1 FROM \"%2\" WHERE IdObject = 1 AND \"%3\" = ?")
                                  .arg(parts.join(QStringLiteral(" || '|' || ")), table, column));
            rows.BindAll({id});
            while (rows.Next())
                out.cards << table + QLatin1Char(':') + rows.Value(0).toString();
        }
        out.cards.sort();
    });
    return out;
}

// The columns whose values differ between two rows.
QSet<QString> ChangedColumns(const TStoredElement &a, const TStoredElement &b)
{
    QSet<QString> out;
    for (auto it = a.row.cbegin(); it != a.row.cend(); ++it)
        if (b.row.value(it.key()) != it.value())
            out.insert(it.key());
    return out;
}

bool IsEdge(const TSchemObject *o)
{
    const TObjType t = o->ObjType();
    return t == obTruba || t == obHVSTruba || t == obDrTruba || t == obTKORoad || t == obEL_AirLine || t == obEL_KabLine;
}

// The element ids the other user's synchronisation lists since its previous call.
QList<int> SynhroOf(TDM &other)
{
    int object = 1;
    other.cdsSynhro.Close();
    other.AppServer(QStringLiteral("Synhro"), {0, VarRef(object), QString(), 0});
    other.cdsSynhro.Open();
    QList<int> ids;
    for (other.cdsSynhro.First(); !other.cdsSynhro.Eof(); other.cdsSynhro.Next())
        ids << other.cdsSynhro.FieldByName(QStringLiteral("Id")).AsInteger();
    other.cdsSynhro.Close();
    return ids;
}

const QSet<QString> kPlace{QStringLiteral("Shape"), QStringLiteral("XMin"), QStringLiteral("XMax"), QStringLiteral("YMin"),
                           QStringLiteral("YMax"), QStringLiteral("Xcap"), QStringLiteral("Ycap")};
const QSet<QString> kStamps{QStringLiteral("WhenUpdated"), QStringLiteral("WhoUpdated")};

// A way of saving: what it does to the element, and the columns it may change.
struct TSavePath
{
    const char *name;
    std::function<bool(TSchemObject *)> applies;
    std::function<bool(TSchemObject *)> run; // true when it stored something
    QSet<QString> changes;
};

TVLCaptionObject *CaptionOf(TSchemObject *o)
{
    return dynamic_cast<TVLCaptionObject *>(o->CapObj);
}

const std::vector<TSavePath> &SavePaths()
{
    auto any = [](TSchemObject *) { return true; };
    static const std::vector<TSavePath> paths = {
        {"перемещение", any, [](TSchemObject *o) { o->OffsetObj(3, 2, true); return o->SaveToBase(false); }, kPlace},
        {"поворот", any, [](TSchemObject *o) { o->Rotate(15); return o->SaveToBase(false); },
         kPlace + QSet<QString>{QStringLiteral("Angle"), QStringLiteral("Vid")}},
        {"вершина", [](TSchemObject *o) { return dynamic_cast<TPolyPixObject *>(o) && o->ObjType() != obZad; },
         [](TSchemObject *o) {
             static_cast<TPolyPixObject *>(o)->OffsetVertex(0, 2, 1);
             return o->SaveToBase(true);
         },
         kPlace},
        {"инспектор: поворот подписи", [](TSchemObject *o) { return CaptionOf(o) != nullptr; },
         [](TSchemObject *o) {
             CaptionOf(o)->SetAngle(30);
             return o->SaveToBase(false);
         },
         {QStringLiteral("CapAng")}},
        {"сохранение без изменений", any, [](TSchemObject *o) { return o->SaveToBase(false); }, {}},
        {"групповое сохранение", any,
         [](TSchemObject *o) {
             o->OffsetObj(4, 0, true);
             QJsonObject doc;
             doc.insert(QStringLiteral("Elems"), QJsonArray{ElemToJSON(*o)});
             QString text = QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
             return SaveElements(text) == 0;
         },
         kPlace},
        {"перенос подписи", [](TSchemObject *o) { return CaptionOf(o) != nullptr; },
         [](TSchemObject *o) {
             o->CapObj->UpdatePos(false, {o->CapObj->xCap() + 5, o->CapObj->yCap() - 3});
             o->CapObj->SaveToBase();
             return true;
         },
         {QStringLiteral("Xcap"), QStringLiteral("Ycap")}},
        {"отмена", any,
         [](TSchemObject *o) {
             o->OffsetObj(5, 5, true);
             o->Cancel();
             return false;
         },
         {}},
    };
    return paths;
}

} // namespace

using Scenario = TScenario;

TEST_F(Scenario, EverySavePathStoresOnlyWhatItChangedAndTheOtherUserSeesIt)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TDM other;
    LogInTestDM(other, Server().Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
    SynhroOf(other);
    // One element of every kind the demo network holds.
    QList<TSchemObject *> elements;
    ObjectsManadger->ForEachArray([&elements](TSchemObjectsArr &a) {
        if (a.Count() > 0 && a[0])
            elements << a[0];
    });
    ASSERT_GT(elements.size(), 15);
    int checked = 0;
    for (const TSavePath &path : SavePaths())
        for (TSchemObject *o : elements) {
            if (!path.applies(o))
                continue;
            const int id = o->Id();
            SCOPED_TRACE(QStringLiteral("%1, %2 %3").arg(QString::fromUtf8(path.name), ObjectsManadger->GetObjsArray(o->ObjType()).Cap).arg(id).toStdString());
            const TStoredElement before = StoredElement(Server(), id);
            const bool stored = path.run(o);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
            messages.clear();
            const TStoredElement after = StoredElement(Server(), id);
            QSet<QString> allowed = path.changes + kStamps;
            // An edge moved off its nodes leaves them.
            if (IsEdge(o))
                allowed += QSet<QString>{QStringLiteral("Nusel"), QStringLiteral("Kusel")};
            const bool placed = path.changes.contains(QStringLiteral("Shape"));
            // What follows the place: a text's own point, a measuring segment's length (its code).
            if (placed && o->ObjType() == obTxt)
                allowed += QSet<QString>{QStringLiteral("X"), QStringLiteral("Y")};
            if (placed && o->ObjType() == obDistance)
                allowed += QStringLiteral("Cod");
            const QSet<QString> changed = ChangedColumns(before, after);
            EXPECT_TRUE((changed - allowed).isEmpty()) << QStringList((changed - allowed).values()).join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(after.row.value(QStringLiteral("IdNetwork")), before.row.value(QStringLiteral("IdNetwork")));
            // An edge's save writes its own card row (nodes and lengths); every other card stays.
            // A geographic point's longitude and latitude follow its place.
            auto cards = [o, placed = path.changes.contains(QStringLiteral("Shape"))](QStringList rows) {
                if (IsEdge(o))
                    rows.removeIf([](const QString &r) { return r.startsWith(QLatin1String("Uchastki:")); });
                if (placed && o->ObjType() == obGeoLab)
                    rows.removeIf([](const QString &r) { return r.startsWith(QLatin1String("GeoLabelsInfo:")); });
                return rows;
            };
            EXPECT_EQ(cards(after.cards), cards(before.cards));
            // The other user's next synchronisation brings every change, and nothing when nothing
            // was stored.
            const QList<int> seen = SynhroOf(other);
            if (stored && !changed.isEmpty())
                EXPECT_TRUE(seen.contains(id));
            if (!stored)
                EXPECT_FALSE(seen.contains(id));
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

// The paste's copy of every kind holds the row and the card rows of its source but the keys, the
// contour, the place and the change stamps.
TEST_F(Scenario, APasteCopiesTheRowAndCardsOfEveryKind)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    QList<TSchemObject *> elements;
    ObjectsManadger->ForEachArray([&elements](TSchemObjectsArr &a) {
        for (int i = 0; i < a.Count(); ++i)
            if (a[i] && (a[i]->IdNetwork() == 0 || a[i]->IdNetwork() == ObjectsManadger->ActiveNetwork.Id)) {
                elements << a[i];
                break;
            }
    });
    ASSERT_GT(elements.size(), 10);
    const QString params = PasteParams(ObjectsManadger->ActiveNetwork.Base, false, {0, 0}, 0, 0, true);
    for (TSchemObject *o : elements) {
        const int id = o->Id();
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(ObjectsManadger->GetObjsArray(o->ObjType()).Cap).arg(id).toStdString());
        const TStoredElement source = StoredElement(Server(), id);
        int net = ObjectsManadger->ActiveNetwork.Id, kontur = o->IdKontur(), tip = o->GetTypeInd();
        int copyNet = net;
        QString text = params;
        DM->AppServer(QStringLiteral("CopyElement"), {id, 1, VarRef(copyNet), VarRef(net), VarRef(kontur), VarRef(text), VarRef(tip)});
        const int copy = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        ASSERT_GT(copy, id);
        const TStoredElement pasted = StoredElement(Server(), copy);
        QSet<QString> allowed = kStamps + QSet<QString>{QStringLiteral("Id"), QStringLiteral("IdKontur")};
        if (IsEdge(o))
            allowed += QSet<QString>{QStringLiteral("Nusel"), QStringLiteral("Kusel")};
        const QSet<QString> changed = ChangedColumns(source, pasted);
        EXPECT_TRUE((changed - allowed).isEmpty()) << QStringList((changed - allowed).values()).join(QLatin1Char(',')).toStdString();
        if (!IsEdge(o))
            EXPECT_EQ(pasted.cards, CardsOfCopy(source, id, copy));
    }
}

namespace {

// What the user sees of an element: its place, turn, frame and caption.
QString Seen(const TSchemObject *o)
{
    QString caption;
    if (o->CapObj)
        caption = QStringLiteral("%1 %2 %3").arg(o->CapObj->xCap(), 0, 'f', 3).arg(o->CapObj->yCap(), 0, 'f', 3).arg(o->CapObj->Angle(), 0, 'f', 3);
    if (const auto *poly = dynamic_cast<const TPolyPixObject *>(o))
        caption += QStringLiteral(" | %1").arg(poly->GetDlina(), 0, 'f', 3);
    const TRealRect &r = o->FrameRect();
    return QStringLiteral("%1 %2 %3 | %4 %5 %6 %7 | %8")
        .arg(o->Xo(), 0, 'f', 3)
        .arg(o->Yo(), 0, 'f', 3)
        .arg(o->Angle(), 0, 'f', 3)
        .arg(r.Left, 0, 'f', 3)
        .arg(r.Top, 0, 'f', 3)
        .arg(r.Right, 0, 'f', 3)
        .arg(r.Bottom, 0, 'f', 3)
        .arg(caption);
}

} // namespace

// The other user (the second demo administrator, on a connection of its own) saves an element
// along each path; this user's window shows the change within one synchronisation interval.
TEST_F(Scenario, EverySavePathOfTheOtherUserReachesThisWindowWithinTheInterval)
{
    // The users' synchronisation interval: 1 s.
    Server().Exec(QStringLiteral("UPDATE Users SET Params = json_set(Params, '$.Elements_SynhroTime', 1)"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(ParamSet.SynhroTime, 1);
    ASSERT_TRUE(ObjectsManadger->SynhroRunning()) << "the synchronisation runs from the start";
    TDM other;
    LogInTestDM(other, Server().Port(), QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword));
    const int intervalMs = ParamSet.SynhroTime * 1000;
    for (const TSavePath &path : SavePaths()) {
        TSchemObject *mine = nullptr;
        for (TObjType t : {obTKam, obZad, obTruba})
            if (!mine && ObjectsManadger->Objects(t) && ObjectsManadger->Objects(t)->Count() > 0
                && path.applies((*ObjectsManadger->Objects(t))[0]))
                mine = (*ObjectsManadger->Objects(t))[0];
        ASSERT_NE(mine, nullptr) << path.name;
        SCOPED_TRACE(path.name);
        const TObjType type = mine->ObjType();
        const int id = mine->Id();
        const QString before = Seen(mine);
        // The other user's program: its own object of the element, read from the server, changed
        // and saved on its own connection.
        QString theirs;
        bool stored = false;
        ObjectsManadger->PauseSynhro(true);
        TDM *own = DM;
        DM = &other;
        {
            TSchemObjectsArr &a = *ObjectsManadger->Objects(type);
            TSchemObject *copy = a.Add(-1);
            copy->SetId(id);
            copy->Cancel();
            stored = path.run(copy);
            a.Del(copy);
        }
        DM = own;
        // What the server now holds, as a program that reads the element anew shows it.
        {
            TSchemObjectsArr &a = *ObjectsManadger->Objects(type);
            TSchemObject *fresh = a.Add(-1);
            fresh->SetId(id);
            fresh->Cancel();
            theirs = Seen(fresh);
            a.Del(fresh);
        }
        const QDateTime lastSynhro = ObjectsManadger->LastSynhroDate();
        ObjectsManadger->PauseSynhro(false);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        if (!stored || path.changes.isEmpty())
            continue;
        ASSERT_NE(theirs, before);
        // The first synchronisation after the save (the timer's next turn) shows it; the wait is
        // for that synchronisation, however slow the machine.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ObjectsManadger->LastSynhroDate() != lastSynhro; }, intervalMs + 60000));
        const TSchemObject *shown = ObjectsManadger->Objects(type)->Find(id);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Seen(shown), theirs);
    }
}

namespace {

// A rubber band around an element's frame, in the selection mode ("Схема" -> "Выделение").
void BandAround(TScenario &s, const TSchemObject *o)
{
    const TRealRect &r = o->FrameRect();
    const TRealPoint a = s.Schem()->View().LocalToScreen(r.Left, r.Top), b = s.Schem()->View().LocalToScreen(r.Right, r.Bottom);
    ASSERT_TRUE(s.SelectByBand(QPoint(RoundToInt(std::min(a.X, b.X)) - 6, RoundToInt(std::min(a.Y, b.Y)) - 6),
                               QPoint(RoundToInt(std::max(a.X, b.X)) + 6, RoundToInt(std::max(a.Y, b.Y)) + 6)));
}

// Gives an element a row in every table of its own data the schema declares where a row of its
// keys alone is allowed.
void FillCards(TestServer &srv, int id)
{
    srv.Run([id](ServerEngine &e) {
        SqlDb &db = e.Db();
        QStringList tables;
        SqlQuery t(db, QStringLiteral("SELECT e.Name FROM ElemTables e JOIN sqlite_master m ON m.type = 'table' AND m.name = e.Name "
                                      "COLLATE NOCASE WHERE e.Parent = '' AND e.ElemColumn = 'Id' AND e.Kind IN ('', 'systems')"));
        while (t.Next())
            tables << t.Value(0).toString();
        for (const QString &table : tables)
            try {
                db.Exec(QStringLiteral("INSERT OR IGNORE INTO \"%1\" (IdObject, Id) VALUES (1, ?)").arg(table), {id});
            } catch (const SqlError &) {
                // a table whose rows need more than the keys
            }
    });
}

} // namespace

// In the editor: a chamber and a consumer selected, Ctrl+C copies them, Ctrl+V pastes them at the
// last click, Ctrl+Shift+V in place; a right click on an empty place shows the copy commands. The
// copies carry every card row of their sources.
TEST_F(Scenario, CopyAndPasteAChamberAndAConsumerWithKeysInTheEditor)
{
    for (const char *cod : {"ТК-4"})
        FillCards(Server(), Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt());
    FillCards(Server(), Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 1")).toInt());
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    TSchemObject *tk = nullptr, *potr = nullptr;
    const int tkId = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-4'")).toInt();
    const int potrId = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 1")).toInt();
    tk = ObjectsManadger->Objects(obTKam)->Find(tkId);
    potr = ObjectsManadger->Objects(obPotr)->Find(potrId);
    ASSERT_TRUE(tk && potr);
    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    BandAround(*this, tk);
    BandAround(*this, potr);
    ASSERT_TRUE(tk->IsSelected() && potr->IsSelected());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Редактор"), QStringLiteral("Редактор")));
    ASSERT_TRUE(SchemState.Has(mdEdit));

    // A right click on an empty place in the editor: the copy and paste commands.
    {
        TMenuDriver menu;
        Click(empty, Qt::RightButton);
        EXPECT_TRUE(Until([&menu] { return menu.Seen; }));
        EXPECT_EQ(menu.Items, (QStringList{"Копировать", "Копировать (без систем т.сн.)", "Вставить", "Вставить без изменения координат"}));
    }
    ASSERT_TRUE(tk->IsSelected() && potr->IsSelected());
    Key(Qt::Key_C, Qt::ControlModifier);
    Idle(50);
    EXPECT_TRUE(CopyState.CopyWithSystems);
    EXPECT_GE(ObjectsManadger->Objects(obTKam)->CopyLength(), 1);
    EXPECT_GE(ObjectsManadger->Objects(obPotr)->CopyLength(), 1);
    EXPECT_FALSE(ObjectsManadger->IsSelObjects());

    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "Ctrl+Shift+V" : "Ctrl+V");
        const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        Click(empty);
        if (ObjectsManadger->CurrObj())
            Key(Qt::Key_Escape);
        Key(Qt::Key_V, inPlace ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        Idle(50);
        int checked = 0;
        for (const TIdArr &e : CopyState.IdMap) {
            if (e.New <= maxBefore || (e.Old != tkId && e.Old != potrId))
                continue;
            const TStoredElement source = StoredElement(Server(), e.Old), copy = StoredElement(Server(), e.New);
            EXPECT_FALSE(source.cards.isEmpty());
            EXPECT_EQ(copy.cards, CardsOfCopy(source, e.Old, e.New)) << e.Old;
            EXPECT_EQ(copy.row.value(QStringLiteral("IdNetwork")), source.row.value(QStringLiteral("IdNetwork")));
            EXPECT_EQ(copy.row.value(QStringLiteral("Shape")) == source.row.value(QStringLiteral("Shape")), inPlace);
            ++checked;
        }
        EXPECT_EQ(checked, 2);
    }
}

// A pipe split by a new node: the pipe, its new piece and the node keep the network, layer and
// contour of the pipe; the pipe's row changes only in its place and ends.
TEST_F(Scenario, SplittingAPipeKeepsWhatTheSplitDidNotChange)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    ParamSet.IsNewPassport = false;
    auto *pipe = dynamic_cast<TEdgeObject *>(FirstOf(obTruba));
    ASSERT_NE(pipe, nullptr);
    ASSERT_GE(pipe->PixCount(), 2);
    const int id = pipe->Id();
    const TStoredElement before = StoredElement(Server(), id);
    const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    const TRealPoint a = pipe->Position().Add(pipe->GetRVertex(0)), b = pipe->Position().Add(pipe->GetRVertex(1));
    const QPoint click = ScreenOf((a.X + b.X) / 2, (a.Y + b.Y) / 2);
    pipe->Devide(Schem(), {click.x(), click.y()}, obUsel, -1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const TStoredElement after = StoredElement(Server(), id);
    const QSet<QString> changed = ChangedColumns(before, after);
    const QSet<QString> allowed = kPlace + kStamps + QSet<QString>{QStringLiteral("Nusel"), QStringLiteral("Kusel")};
    EXPECT_TRUE((changed - allowed).isEmpty()) << QStringList((changed - allowed).values()).join(QLatin1Char(',')).toStdString();
    // The new piece and the new node.
    int made = 0;
    for (const QVariant &v : {Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Id > ? AND Tip = 2"), {maxBefore}),
                              Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Id > ? AND Tip = 4"), {maxBefore})}) {
        ASSERT_GT(v.toInt(), maxBefore);
        const TStoredElement e = StoredElement(Server(), v.toInt());
        for (const char *column : {"IdNetwork", "IdLayer", "IdKontur"})
            EXPECT_EQ(e.row.value(QLatin1String(column)), before.row.value(QLatin1String(column))) << column << " of " << v.toInt();
        ++made;
    }
    EXPECT_EQ(made, 2);
}
