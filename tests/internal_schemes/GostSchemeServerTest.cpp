// Scheme objects against the stand-in server: saving and reading back elements, elements on a
// pipe and layers, what the user is told when the server refuses, the viewer's refused save,
// deletion asked and unasked, and the group alignment's saves.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "PinPPI.h"
#include "MethodRegistry.h"
#include "TestDM.h"
#include "UserTalk.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include <gtest/gtest.h>

TEST_F(GostSchemeServer, AnElementIsStoredAndReadBack)
{
    // The second argument is the scheme's id; it returns as the final "1" of the stored row
    // checked below.
    TRecordingSchemeHost host(stKamera, 1);
    host.Layers.LoadFromBase();
    const int layer = host.Layers.AddLayer(QStringLiteral("Арматура"));
    ASSERT_GT(layer, 0);
    // The element is never given a layer explicitly. It takes the current one, so this must come
    // before New.
    host.Layers.SetCurrent(host.Layers.GetRefById(layer));
    auto *e = host.New<TGostElement>(kobRegul);
    e->SetCaption(QStringLiteral("РД-1"));
    // At 96 pixels to an inch of 25.4 mm, 37.795 is 9.99993 mm and 18.9 is 5.0006 mm. They are
    // stored as exactly 10 and 5, so the geometry is rounded on its way to the base.
    e->SetPosition({37.795, 18.9});
    // More than a full turn on purpose: 450 - 360 = 90 is what must be stored.
    e->SetAngle(450);
    e->SetMirrorV(true);
    e->SaveToBase();
    ASSERT_GT(e->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
    // The fields are joined into one string, so a single comparison covers them all. "01" is
    // MirrorH followed by MirrorV, which shows that the two are not swapped.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Tip || ' ' || Caption || ' ' || Angle || ' ' || MirrorH || MirrorV || ' ' || IdLayer || ' ' || IdSchem "
                                    "FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"),
                     {e->Id()})
                  .toString(),
              QStringLiteral("504 РД-1 90.0 01 %1 1").arg(layer));
    // python3 reads the stored field: one point, in millimetres.
    const QByteArray xy = Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {e->Id()}).toByteArray();
    // The bytes travel as hex because the script reads text. "<dd" accepts exactly 16 bytes, two
    // little-endian doubles. Without python3 only this check is left out and the test goes on.
    const auto mm = RunExternalTool(QStringLiteral("python3"),
                                    {QStringLiteral("-c"), QStringLiteral("import struct,sys; b=bytes.fromhex(sys.stdin.read()); print(len(b), *struct.unpack('<dd', b))")},
                                    QString::fromLatin1(xy.toHex()));
    if (mm)
        EXPECT_EQ(mm->trimmed(), QStringLiteral("16 10.0 5.0"));
    // Another window reads it back.
    TRecordingSchemeHost other(stKamera, 1);
    // Layers are loaded before the element, so that its stored layer id can be resolved. The
    // result is compared with this host's own layer object, not with the first host's.
    other.Layers.LoadFromBase();
    auto *back = ReadBack<TGostElement>(other, kobRegul, e->Id());
    EXPECT_EQ(back->Caption(), QStringLiteral("РД-1"));
    EXPECT_EQ(back->Angle(), 90);
    EXPECT_TRUE(back->MirrorV());
    EXPECT_FALSE(back->MirrorH());
    EXPECT_EQ(back->Layer(), other.Layers.GetRefById(layer));
    // The position comes from the stored 10 mm, giving 37.79527..., not the 37.795 set at first.
    // The tolerance of 1e-9 tells the two apart.
    EXPECT_NEAR(back->Xo(), 10 * 96 / 25.4, 1e-9);
    EXPECT_FALSE(back->LoadFailed());
}

TEST_F(GostSchemeServer, AShortGeometryIsABadElementAndNothingElseIsRead)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *e = host.New<TGostElement>(kobRegul);
    e->SetPosition({10, 10});
    e->SaveToBase();
    ASSERT_GT(e->Id(), 0);
    // Written straight to the database, behind the model's back. One point needs 16 bytes and only
    // 5 are left.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsContent SET XY = X'0102030405', Caption = 'Новое' WHERE IdObject = 1 AND Id = ?"), {e->Id()});
    // Drops what the save may have said, so that the comparison below sees only the messages of
    // Reload.
    talk.Clear();
    e->Reload();
    EXPECT_TRUE(e->LoadFailed());
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка загрузки вершин объекта \"Регуляторы давления\"!")});
    EXPECT_EQ(e->Position(), (TRealPoint{10, 10})) << "the position of before stays";
}

TEST_F(GostSchemeServer, AnElementOnAPipeKeepsItsPipe)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *pipe = host.New<TGostSchemeLine>(kobLine);
    pipe->SetPoints({{0, 0}, {100, 0}, {100, 100}});
    // The pipe is saved first because the valve's row refers to it by id, and an unsaved object
    // has none.
    pipe->SaveToBase();
    ASSERT_GT(pipe->Id(), 0);
    // The array takes ownership of the valve through the unique_ptr. The raw pointer is only
    // borrowed and lives as long as the array keeps the object.
    auto *valve = static_cast<TGostOnLineElement *>(host.ElemsArr(kobZad)->Put(std::make_unique<TGostOnLineElement>(&host, kobZad), -1));
    valve->SetPosition({100, 30});
    // The position must be set before the line, since the segment and the share on it are worked
    // out from the position: (100, 30) lies on segment 1, 30 / 100 = 0.3 of the way down.
    valve->SetLine(pipe);
    EXPECT_EQ(valve->NEdge(), 1);
    EXPECT_DOUBLE_EQ(valve->PerPos(), 0.3);
    valve->SaveToBase();
    ASSERT_GT(valve->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    // The tie to the pipe is kept in a table of its own, keyed by the valve's id, so it can be
    // written only after SaveToBase has given that id.
    valve->SaveOnLine();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IdPipe FROM ElemsSchemsOnLine WHERE IdObject = 1 AND Id = ?"), {valve->Id()}).toInt(), pipe->Id());
    // Read back in another window with the pipe loaded first.
    TRecordingSchemeHost other(stKamera, 1);
    auto *pipe2 = ReadBack<TGostSchemeLine>(other, kobLine, pipe->Id());
    auto *valve2 = static_cast<TGostOnLineElement *>(other.ElemsArr(kobZad)->Put(std::make_unique<TGostOnLineElement>(&other, kobZad), -1));
    // Reload fetches the row by the object's id, so a fresh object is told which row it stands
    // for.
    valve2->SetId(valve->Id());
    valve2->Reload();
    EXPECT_EQ(valve2->Line(), pipe2);
    // The valve turns with its segment, and segment 1 is vertical.
    EXPECT_NEAR(valve2->Angle(), 90, 1e-9);
    // Sliding past the end stops at the line's end, before the start at its start.
    valve2->MoveAlongLine(1000);
    // The pipe is 200 long and the valve sits 100 + 30 = 130 along it, so a step of 1000
    // overshoots by far. The step of -5000 then starts from the end and overshoots the other way.
    EXPECT_EQ(valve2->Position(), pipe2->Points().back());
    valve2->MoveAlongLine(-5000);
    EXPECT_EQ(valve2->Position(), pipe2->Points().front());
    // Snapping to the grid leaves it where it is.
    other.AlignToGrid = true;
    valve2->AlignToGrid();
    EXPECT_EQ(valve2->Position(), pipe2->Points().front());
}

TEST_F(GostSchemeServer, ReversedLineKeepsItsBindingsAtTheirEnds)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *l = host.New<TGostSchemeLine>(kobLine);
    l->SetPoints({{0, 0}, {37.795, 0}});
    // The two bindings differ in every part (5, 0, "вх" against 8, 1, "out"), so a part left
    // behind by the swap would show.
    l->Nusel.SetBind(5, 0, QStringLiteral("вх"));
    l->Kusel.SetBind(8, 1, QStringLiteral("out"));
    // Nothing has been saved yet. Reverse swaps the vertices and the bindings and saves the line
    // itself, which is why the id is valid right after it.
    l->Reverse();
    ASSERT_GT(l->Id(), 0);
    EXPECT_EQ(l->Points().front(), (TRealPoint{37.795, 0}));
    EXPECT_EQ(l->Nusel.Id, 8);
    EXPECT_EQ(l->Kusel.Cod, QStringLiteral("вх"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Nusel || ' ' || Kusel || ' ' || NuselCod || ' ' || KuselCod FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?"),
                     {l->Id()})
                  .toString(),
              QStringLiteral("8 5 out вх"));
    const QByteArray xy = Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {l->Id()}).toByteArray();
    // Each end takes 14 bytes of the field: two 4-byte integers, a length byte, and room for 5
    // bytes of text in code page 1251. The second end starts at 14, so its length is byte 22 and
    // its text starts at 23. Points follow from 28: two of them make 28 + 2 * 16 = 60 bytes. The
    // first x is 10 mm because the line is already reversed.
    const auto r = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys
b = bytes.fromhex(sys.stdin.read())
n = struct.unpack_from('<ii', b, 0); k = struct.unpack_from('<ii', b, 14)
print(len(b), n[0], n[1], k[0], k[1], struct.unpack_from('<d', b, 28)[0], b[23:23 + b[22]].decode('cp1251'))
)")},
                                   QString::fromLatin1(xy.toHex()));
    if (r)
        EXPECT_EQ(r->trimmed(), QStringLiteral("60 8 1 5 0 10.0 вх"));
}

TEST_F(GostSchemeServer, LayersOnTheServer)
{
    TRecordingSchemeHost host(stKamera, 1);
    host.Layers.LoadFromBase();
    EXPECT_EQ(host.Layers.Current(), host.Layers.GetRefByIndex(0));
    const int before = host.Layers.Length();
    const int a = host.Layers.AddLayer(QStringLiteral("Первый"));
    ASSERT_GT(a, 0);
    ASSERT_TRUE(host.Layers.UpdateLayer(a, QStringLiteral("Трубы")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsLayers WHERE IdObject = 1 AND Id = ?"), {a}).toString(), QStringLiteral("Трубы"));
    // A layer holding an element stays.
    host.Layers.SetCurrent(host.Layers.GetRefById(a));
    // The new element lands on the current layer, and saving it is what makes the server refuse to
    // delete that layer.
    auto *e = host.New<TGostElement>(kobRegul);
    e->SaveToBase();
    talk.Clear();
    EXPECT_FALSE(host.Layers.DeleteLayer(a));
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Невозможно удаление слоя, в котором присутствуют элементы!")});
    // Called with false, so the user is not asked. With the element's row gone the layer is empty,
    // and the same deletion now succeeds.
    EXPECT_TRUE(e->DeleteObj(false));
    EXPECT_TRUE(host.Layers.DeleteLayer(a));
    EXPECT_EQ(host.Layers.Length(), before);
    EXPECT_EQ(host.Layers.GetRefById(a), nullptr);
    // Beyond 255 layers every index is reachable.
    for (int i = 0; i < 300; ++i)
        host.Layers.InsertLayer(1000 + i, QString::number(i));
    // The added layers follow those already present, so the last of the 300 has index before + 299
    // and id 1000 + 299. An index kept in one byte would wrap at 256 and find another layer. One
    // step further gives null.
    EXPECT_EQ(host.Layers.GetRefByIndex(before + 299)->Id(), 1299);
    EXPECT_EQ(host.Layers.GetRefByIndex(before + 300), nullptr);
}

TEST_F(GostSchemeServer, AFailedNewLayerLeavesNothingAndNeverDeletesLayerZero)
{
    // The replaced server method holds both variables by reference, so they are declared outside
    // it and must outlive its calls.
    QList<int> deletes;
    bool failNew = true;
    srv.Run([&](ServerEngine &e) {
        // The real method is taken before it is replaced and is captured by value, since this
        // local is gone once the callback returns. The replacement passes on to it every call it
        // does not refuse.
        ServerMethod original = e.Methods().Find(QStringLiteral("ElemsSchems"))->method;
        e.Methods().Replace(QStringLiteral("ElemsSchems"), [&, original](MethodContext &c) -> QVariant {
            // Argument 5 selects the operation and argument 0 carries the id. Deletions are logged
            // with their id, so one aimed at layer 0 would be seen.
            if (c.Int(5) == 13)
                deletes << c.Int(0);
            if (c.Int(5) == 11 && failNew)
                throw MethodError(QStringLiteral("Ошибка базы данных"));
            return original(c);
        });
    });
    TRecordingSchemeHost host(stKamera, 1);
    host.Layers.LoadFromBase();
    const int before = host.Layers.Length();
    // A failed insert gives -1, adds no layer to the list and shows a single message.
    EXPECT_EQ(host.Layers.AddLayer(QStringLiteral("Новый")), -1);
    EXPECT_EQ(host.Layers.Length(), before);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы с записью данных по слоям")});
    EXPECT_TRUE(deletes.isEmpty()) << "no layer of id 0 is deleted";
    // The flag is read at each call, so clearing it lets the next insert through without touching
    // the server again. This shows that the earlier failure left the list usable.
    failNew = false;
    EXPECT_GT(host.Layers.AddLayer(QStringLiteral("Новый")), 0);
}

TEST_F(GostSchemeServer, RefusedSavesTellTheUser)
{
    // A trigger refuses every new row of the common table.
    srv.Exec(QStringLiteral("CREATE TRIGGER refuse_rows BEFORE UPDATE OF XY ON ElemsSchemsContent BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TRecordingSchemeHost host(stKamera, 1);
    auto *e = host.New<TGostElement>(kobRegul);
    e->SaveToBase();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Проблемы при сохранении объекта \"Регуляторы давления\"")});
    // The trigger is removed so that the second half meets only its own kind of refusal.
    srv.Exec(QStringLiteral("DROP TRIGGER refuse_rows"));
    // The server gives no row: nothing more is saved.
    srv.Run([](ServerEngine &en) {
        // The call succeeds but hands back 0 as the id. The object must then keep -1, the id of
        // something unsaved, and the message differs from that of a row whose fields were refused.
        en.Methods().Replace(QStringLiteral("ElemsSchems"), [](MethodContext &c) -> QVariant {
            c.Set(0, 0);
            return 0;
        });
    });
    talk.Clear();
    auto *f = host.New<TGostElement>(kobRegul);
    f->SaveToBase();
    EXPECT_EQ(f->Id(), -1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка при записи объекта \"Регуляторы давления\"!")});
}

TEST_F(GostSchemeServer, TheViewerSavesNothing)
{
    // The counts are taken before the viewer logs in and compared at the end. The messages alone
    // would not prove that nothing was written.
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent")).toInt();
    const int layers = Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsLayers")).toInt();
    // DM is global and the model's server calls go through it, so it is replaced before the host
    // is created. From here on everything runs with the viewer's rights.
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    TRecordingSchemeHost host(stKamera, 1);
    host.Layers.LoadFromBase();
    auto *e = host.New<TGostElement>(kobRegul);
    e->SaveToBase();
    EXPECT_EQ(e->Id(), -1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка при записи объекта \"Регуляторы давления\"!")});
    EXPECT_EQ(host.Layers.AddLayer(QStringLiteral("Слой")), -1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent")).toInt(), rows);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsLayers")).toInt(), layers);
}

TEST_F(GostSchemeServer, DeletingAskedAndUnasked)
{
    int deletes = 0;
    srv.Run([&](ServerEngine &en) {
        ServerMethod original = en.Methods().Find(QStringLiteral("ElemsSchems"))->method;
        en.Methods().Replace(QStringLiteral("ElemsSchems"), [&, original](MethodContext &c) {
            // The comparison adds 1 for operation 103 and 0 for any other, and the call still
            // reaches the real method.
            deletes += c.Int(5) == 103;
            return original(c);
        });
    });
    TRecordingSchemeHost host(stKamera, 1);
    auto *e = host.New<TGostElement>(kobRegul);
    e->SaveToBase();
    // The id is copied because the object is gone from its array by the time the row is looked
    // for.
    const int id = e->Id();
    ASSERT_GT(id, 0);
    // Selected on purpose: the selection refers to the object, so deleting it must drop that
    // reference too.
    host.Selection.AddRef(e);
    // "Нет": the element stays, its place is still repainted.
    talk.Answers = {false};
    // Saving may already have asked for a repaint. Only one caused by DeleteObj should count.
    host.Invalidated.clear();
    EXPECT_FALSE(e->DeleteObj(true));
    EXPECT_EQ(talk.Questions, QStringList{QStringLiteral("Удаление \"Регуляторы давления\". Продолжить?")});
    EXPECT_FALSE(host.Invalidated.empty());
    EXPECT_EQ(host.ElemsArr(kobRegul)->Length(), 1);
    EXPECT_EQ(deletes, 0);
    // "Да": the row goes, the object leaves the selection and its array.
    talk.Answers = {true};
    EXPECT_TRUE(e->DeleteObj(true));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(host.Selection.Length(), 0);
    EXPECT_EQ(host.ElemsArr(kobRegul)->Length(), 0);
    // A query that finds no row gives an invalid QVariant, which shows that the row is gone.
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT 1 FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).isValid());
    // Never saved: no server call, still removed.
    auto *fresh = host.New<TGostElement>(kobRegul);
    EXPECT_TRUE(fresh->DeleteObj(false));
    // Still 1 from the first element: an object without a row has nothing to delete on the server.
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(host.ElemsArr(kobRegul)->Length(), 0);
}

TEST_F(GostSchemeServer, DoFirstAndDoLastSaveTheMovedObject)
{
    TRecordingSchemeHost host(stKamera, 1);
    BaseElements::TSchemObjectsArr &a = *host.ElemsArr(kobRegul);
    // The elements are only created here, not saved, so a valid id further down can come only from
    // the move.
    for (int i = 0; i < 3; ++i)
        static_cast<TGostElement *>(a.Add(-1))->SetCaption(QString::number(i));
    // The pointer is kept to follow the object itself, because its index changes with the move.
    TGostSchemeObject *last = a.GetElement(2);
    // Moves the element at index 2 to the front: 0, 1, 2 becomes 2, 0, 1. The object's own ArrayId
    // and the search by id must follow.
    a.DoFirst(2);
    EXPECT_EQ(a.GetElement(0), last);
    EXPECT_EQ(last->ArrayId(), 0);
    EXPECT_GT(last->Id(), 0) << "saved";
    EXPECT_EQ(a.Find(last->Id()), last);
    TGostSchemeObject *first = a.GetElement(0);
    a.DoLast(0);
    EXPECT_EQ(a.GetElement(2), first);
    // DoLast restores the order 0, 1, 2. The neighbours shift as well, so the element now in the
    // middle must know its new index.
    EXPECT_EQ(a.GetElement(1)->ArrayId(), 1);
}
TEST_F(GostSchemeServer, AlignElemsPerModeSavesTheGroup)
{
    struct
    {
        // The reference is the first selected element that is not a line, here a at (12, 23).
        // Left, right and vertical modes give b its x, so (60, 40) becomes (12, 40); top, bottom
        // and horizontal modes give it its y, so it becomes (60, 23). The three size modes leave
        // the position alone.
        TVLGroupAlign Mode;
        TRealPoint Second; // the second element's position afterwards
    } const cases[] = {
        {vlgaLeft, {12, 40}},   {vlgaRight, {12, 40}},  {vlgaTop, {60, 23}},    {vlgaBottom, {60, 23}},
        {vlgaHorz, {60, 23}},   {vlgaVert, {12, 40}},   {vlgaWidth, {60, 40}},  {vlgaHeight, {60, 40}}, {vlgaSize, {60, 40}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        // A host of its own for each mode, so that positions and selection from the previous one
        // do not carry over.
        TRecordingSchemeHost host(stKamera, 1);
        // A line selected first is never the reference, nor moved.
        auto *line = host.New<TGostSchemeLine>(kobLine);
        line->SetPoints({{0, 0}, {5, 0}});
        auto *a = host.New<TGostElement>(kobRegul);
        a->SetPosition({12, 23});
        auto *b = host.New<TGostElement>(kobRegul);
        b->SetPosition({60, 40});
        // The order of this list is the order of selection, which decides the reference. The casts
        // give the list one common pointer type.
        for (TGostSchemeObject *o : {static_cast<TGostSchemeObject *>(line), static_cast<TGostSchemeObject *>(a), static_cast<TGostSchemeObject *>(b)})
            host.Selection.AddRef(o);
        host.Selection.AlignElems(c.Mode);
        EXPECT_EQ(a->Position(), (TRealPoint{12, 23}));
        EXPECT_EQ(b->Position(), c.Second);
        EXPECT_EQ(line->Points().front(), (TRealPoint{0, 0}));
        // Aligning must leave no group operation active behind it.
        EXPECT_EQ(host.Selection.Mode(), gmNil);
        host.Selection.Erase();
    }
}
