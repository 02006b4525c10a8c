// The copy buffer of the internal schemes against the stand-in: buffers of elements, lines with
// and without their ends, elements on a line with and without it, texts with and without their
// owner pasted from the chamber's scheme into the boiler house's, their references bound among
// the copies, their positions (the offset, whole grid steps) and stored rows; the empty buffer;
// cuts within a scheme and across schemes, a second paste after a cut; kinds the target lacks;
// the viewer's paste refused with nothing stored.
#include "GostServerFixture.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/GostCopyPast.h"
#include "model/elements/ElemSupport.h"
#include "styles/VLSymbols.h"
#include <QApplication>
#include <QPointer>
#include <map>

namespace {

// Runs the copy buffer through scheme windows against the test server, then compares the buffer,
// the target window and the stored rows. The tests share one path: open windows, select elements
// by id, call CopyObjects to fill the global GostCopyPastManager, and call PastObjects on the
// target window. The buffer, the window links and the element classes outlive a single test, so
// the fixture sets them up and resets them around each one. StoredRef and MappedRef make a copy's
// references comparable with its source's although the ids differ.
class GostCopyPast : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        SymbolsManadger.Load();
        RegisterThermalElements();
        RegisterElectricOneLineElems();
        InstallElemSchemWindows();
        // The empty-buffer test pastes without copying anything first, so it relies on this reset
        // to start with no items.
        GostCopyPastManager = TGostCopyPastManager{};
    }
    void TearDown() override
    {
        // The windows are collected first and held by QPointer because deleting one may destroy
        // another in the list; such a pointer then reads null, and deleting null does nothing.
        // They are deleted before the links, the buffer and the element classes are reset, and
        // before the base teardown.
        QList<QPointer<TElemSchemForm>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TElemSchemForm *>(w))
                open << f;
        for (const QPointer<TElemSchemForm> &f : open)
            delete f.data();
        ElemWindowLinks = {};
        GostCopyPastManager = TGostCopyPastManager{};
        ResetGostElemClasses();
        GostSchemeServer::TearDown();
    }
    int SchemOf(const char *caption)
    {
        return Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = ?"), {QString::fromUtf8(caption)}).toInt();
    }
    TElemSchemForm *Open(TElemSchemKind kind, int parent, const char *caption)
    {
        TElemSchemForm *w = ElemWindowLinks.NewElemSchem(kind, parent, QString::fromUtf8(caption), SchemOf(caption), false);
        // A null window is passed on to the caller, which asserts on it before use. The events are
        // processed so that the resize has been delivered before a test works with the window.
        if (w) {
            w->resize(640, 480);
            QApplication::processEvents();
        }
        return w;
    }
    TElemSchemForm *Chamber() { return Open(TElemSchemKind::stKamera, 2, "Схема ТК-1"); }
    TElemSchemForm *Boiler() { return Open(TElemSchemKind::stIstok, 1, "Схема котельной №1"); }
    static TGostSchemeObject *Find(TElemSchemForm *w, int id)
    {
        // The result is null when no array holds the id, and the cut tests use that null as the
        // sign that an element has left the window.
        for (const auto &a : w->Manadger()->Arrays())
            if (a->ObjType() != gobNil)
                if (TGostSchemeObject *o = a->Find(id, false))
                    return o;
        return nullptr;
    }
    static void Select(TElemSchemForm *w, const QList<int> &ids)
    {
        // Clearing first makes the selection exactly the ids given. Each id has to be present in
        // the window, because the result of Find is handed on unchecked.
        w->Manadger()->ClearSelection();
        for (int id : ids)
            w->Manadger()->SelectionGroup()->AddRef(Find(w, id));
    }
    int Rows(int schem) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {schem}).toInt(); }
    // The stored reference of an element: a line's ends, an element's pipe, a text's owner.
    QString StoredRef(int id)
    {
        // The type code decides where the reference is kept. A line (505) from 4 to 5 reads "4>5",
        // an element on a pipe (503, 506) reads the pipe's id, and a text (1000) keeps its owner
        // in Vid. Other types give an empty string.
        const int tip = Scalar(QStringLiteral("SELECT Tip FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
        if (tip == 505)
            return Scalar(QStringLiteral("SELECT Nusel || '>' || Kusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?"), {id}).toString();
        if (tip == 503 || tip == 506)
            return Scalar(QStringLiteral("SELECT IdPipe FROM ElemsSchemsOnLine WHERE IdObject = 1 AND Id = ?"), {id}).toString();
        if (tip == 1000)
            return Scalar(QStringLiteral("SELECT Vid FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).toString();
        return QString();
    }
};

// The source's reference with every id mapped to its copy, 0 for one not copied.
QString MappedRef(const QString &ref, const std::map<int, int> &copies)
{
    // An empty reference has to stay empty: splitting it would give one empty part, which converts
    // to 0 and would come back as "0", unlike the empty reference stored for a plain copy.
    if (ref.isEmpty())
        return ref;
    QStringList parts = ref.split(QLatin1Char('>'));
    for (QString &p : parts) {
        // With copies {1: 50, 4: 51}, the reference "4>5" becomes "51>0": end 4 follows its copy,
        // and end 5, which was not copied, is expected to be unbound.
        const auto it = copies.find(p.toInt());
        p = QString::number(it == copies.end() ? 0 : it->second);
    }
    return parts.join(QLatin1Char('>'));
}

} // namespace

TEST_F(GostCopyPast, ReferencesAreBoundAmongTheCopiesAndTheCopiesMoveToThePastePoint)
{
    const struct
    {
        const char *name;
        QList<int> ids;
        // Whether the target window aligns to its grid, which decides if the displacement is exact
        // or rounded to whole steps.
        bool grid;
    } cases[] = {
        {"plain elements", {4, 5}, false},
        {"a line with both ends", {1, 4, 5}, false},
        {"a line with one end", {1, 4}, true},
        {"an element on a line with its line", {3, 1}, false},
        {"an element on a line without it", {3}, false},
        {"a text with its owner", {9331, 4}, true},
        {"a text without its owner", {9331}, false},
    };
    TElemSchemForm *src = Chamber(), *dst = Boiler();
    ASSERT_TRUE(src && dst);
    const int boiler = dst->SchemId();
    const double grid = TGostObjectsManadger::GridStepUnits();
    int pasteX = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        talk.Clear();
        Select(src, c.ids);
        ASSERT_EQ(src->Manadger()->SelectionCount(), c.ids.size());
        src->CopyObjects(false);
        ASSERT_EQ(GostCopyPastManager.items.size(), size_t(c.ids.size()));
        // The expected corner takes the smallest X and the smallest Y separately, so it need not
        // be the middle of one element: middles (10, 50) and (30, 20) give (10, 20).
        int left = INT_MAX, top = INT_MAX;
        for (int id : c.ids) {
            left = std::min(left, Find(src, id)->MidleX());
            top = std::min(top, Find(src, id)->MidleY());
        }
        EXPECT_EQ(GostCopyPastManager.LeftTopPoint, (TPoint{left, top}));
        // The paste point moves by 37 for each case, starting at 337, so that the copies of
        // different cases do not land on the same place.
        GostCopyPastManager.PastPoint = {pasteX += 37, 211};
        dst->Manadger()->SetUseAlignToGrid(c.grid);
        double dX = pasteX - left, dY = 211 - top;
        if (c.grid) {
            // The displacement of the whole group is rounded, not the position of each copy, so
            // the copies keep their distances from each other. With a step of 10, a displacement
            // of 37 would become 4 steps, or 40.
            dX = RoundToInt(dX / grid) * grid;
            dY = RoundToInt(dY / grid) * grid;
        }
        const int before = Rows(boiler);
        dst->PastObjects();
        EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
        // The count grows by the selected elements alone: whatever else hangs on a copied line in
        // the source is not brought along.
        EXPECT_EQ(Rows(boiler), before + c.ids.size());
        std::map<int, int> copies;
        // After a paste that is not a cut, an item still has the source's id in Id and its copy's
        // in NewId, which gives the map used to translate references.
        for (const TCopyObject &e : GostCopyPastManager.items)
            copies[e.Id] = e.NewId;
        EXPECT_EQ(dst->Manadger()->SelectionCount(), c.ids.size()) << "the copies are selected";
        for (int id : c.ids) {
            const int copy = copies[id];
            // Indexing the map with an id that is not in it yields 0, so an element that got no
            // copy stops the test here.
            ASSERT_GT(copy, 0);
            EXPECT_EQ(MappedRef(StoredRef(id), copies), StoredRef(copy)) << "element " << id;
            TGostSchemeObject *o = Find(dst, copy);
            ASSERT_NE(o, nullptr);
            EXPECT_TRUE(o->IsSelected());
            EXPECT_EQ(o->Layer(), dst->Manadger()->LayerManager()->Current());
            const TRealPoint was = Find(src, id)->Midle(), now = o->Midle();
            // a line's middle is rounded; an element on a line keeps its place along the copy
            EXPECT_NEAR(now.X - was.X, dX, 1) << "element " << id;
            EXPECT_NEAR(now.Y - was.Y, dY, 1) << "element " << id;
            // the stored row, read again, agrees
            auto *reread = Find(dst, copy);
            EXPECT_EQ(Scalar(QStringLiteral("SELECT IdSchem FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {copy}).toInt(), boiler);
            EXPECT_EQ(Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {copy}).toString(),
                      Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).toString());
            if (auto *line = dynamic_cast<TGostSchemeLine *>(reread)) {
                TBindNode n, k;
                TRealPointsArr pts;
                // A line's ends are stored twice, in ElemsSchemsLines and inside the XY blob. Both
                // must name the copies, as must the line object in the window; otherwise the line
                // would be bound differently depending on which of them is read.
                ASSERT_TRUE(ReadLineXY(Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {copy}).toByteArray(), n, k, pts));
                EXPECT_EQ(QStringLiteral("%1>%2").arg(n.Id).arg(k.Id), StoredRef(copy)) << "the ends inside the geometry";
                EXPECT_EQ(n.Id, line->Nusel.Id);
            }
        }
        if (c.grid) {
            EXPECT_NEAR(std::remainder(dX, grid), 0, 1e-9);
            EXPECT_NEAR(std::remainder(dY, grid), 0, 1e-9);
        }
    }
    // The element data (the valve's diameter) travels with it.
    Select(src, {3});
    src->CopyObjects(false);
    dst->PastObjects();
    // The valve is the sole item in the buffer, so the front item names its copy.
    const int valve = GostCopyPastManager.items.front().NewId;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Diam FROM ElemsSchemsInfo WHERE IdObject = 1 AND Id = ?"), {valve}).toInt(), 200);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Step FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?"), {valve}).toDouble(), 0.5);
}

TEST_F(GostCopyPast, AnEmptyBufferCallsNoServerAndClearsTheSelection)
{
    int calls = 0;
    srv.Run([&](ServerEngine &e) {
        // The original method is fetched before Replace overwrites its entry, and the wrapper
        // captures it by value because this local is gone by the time the server calls the
        // wrapper. The counter is captured by reference and lives until the end of the test.
        ServerMethod original = e.Methods().Find(QStringLiteral("ElemsSchemsCopy"))->method;
        e.Methods().Replace(QStringLiteral("ElemsSchemsCopy"), [&, original](MethodContext &c) {
            ++calls;
            return original(c);
        });
    });
    TElemSchemForm *dst = Boiler();
    ASSERT_NE(dst, nullptr);
    // Something is selected beforehand so that the count of 0 after the paste shows that the paste
    // itself cleared the selection.
    Select(dst, {7});
    const int before = Rows(dst->SchemId());
    dst->PastObjects();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dst->Manadger()->SelectionCount(), 0);
    EXPECT_EQ(Rows(dst->SchemId()), before);
    EXPECT_TRUE(talk.Boxes.isEmpty());
}

TEST_F(GostCopyPast, ACutWithinTheSchemeDeletesTheSourcesAtOnceAndASecondPasteCopiesTheCopies)
{
    TElemSchemForm *w = Chamber();
    ASSERT_NE(w, nullptr);
    const int tk = w->SchemId();
    const int before = Rows(tk);
    Select(w, {1, 4, 5});
    w->CopyObjects(true);
    GostCopyPastManager.PastPoint = {400, 300};
    // No answers are prepared, and the check on the recorded questions below shows that none was
    // needed.
    talk.Answers = {};
    w->PastObjects();
    EXPECT_TRUE(talk.Questions.isEmpty()) << "deleted without a question";
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    for (int id : {1, 4, 5}) {
        EXPECT_EQ(Find(w, id), nullptr) << id;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0) << id;
    }
    // The valve and the caption on the pipe and the inlet went with them.
    const int afterCut = Rows(tk);
    EXPECT_EQ(w->Manadger()->SelectionCount(), 3);
    std::map<int, int> firstCopies;
    // After a cut the Id of an item is that of the copy, unlike after a plain copy. The ids are
    // kept here because the buffer is used again by the second paste.
    for (const TCopyObject &e : GostCopyPastManager.items)
        firstCopies[e.Id] = e.Id;
    EXPECT_FALSE(GostCopyPastManager.IsCut) << "the buffer holds the pasted copies";
    ASSERT_EQ(GostCopyPastManager.items.size(), 3u);
    for (const TCopyObject &e : GostCopyPastManager.items)
        EXPECT_NE(Find(w, e.Id), nullptr) << "the buffer names the copies";
    // Pasted again: the copies are copied, nothing is deleted, nothing fails.
    GostCopyPastManager.PastPoint = {500, 300};
    w->PastObjects();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    // Exactly three more rows means that the second paste added its copies and took nothing away,
    // as the buffer is no longer marked as a cut.
    EXPECT_EQ(Rows(tk), afterCut + 3);
    for (const auto &[id, same] : firstCopies)
        EXPECT_NE(Find(w, id), nullptr);
    EXPECT_LT(afterCut, before + 3) << "the cut took the sources";
}

TEST_F(GostCopyPast, ACutAcrossSchemesDeletesOnTheServerAndTheOpenSourceWindowDropsThem)
{
    TElemSchemForm *src = Chamber(), *dst = Boiler();
    ASSERT_TRUE(src && dst);
    Select(src, {6, 9322});
    src->CopyObjects(true);
    GostCopyPastManager.PastPoint = {200, 200};
    const int before = Rows(dst->SchemId());
    dst->PastObjects();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Rows(dst->SchemId()), before + 2);
    for (int id : {6, 9322}) {
        // The rows must be gone from the server, and the source window, where PastObjects was not
        // called, must have dropped the elements too.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {id}).toInt(), 0) << id;
        EXPECT_EQ(Find(src, id), nullptr) << "the source window no longer shows " << id;
    }
    EXPECT_EQ(Find(src, 2) != nullptr, true) << "the rest stays";
}

TEST_F(GostCopyPast, KindsTheTargetLacksAreSkippedWithOneMessage)
{
    // This is the id of the element the scheme belongs to, which Open takes as the parent; the
    // scheme's own id is looked up from the caption.
    const int tp = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТП-1'")).toInt();
    TElemSchemForm *src = Open(TElemSchemKind::stElectric, tp, "Схема ТП-1"), *dst = Boiler();
    ASSERT_TRUE(src && dst);
    Select(src, {10, 11, 12});
    src->CopyObjects(false);
    const int before = Rows(dst->SchemId());
    dst->PastObjects();
    EXPECT_EQ(Rows(dst->SchemId()), before);
    // Three elements are refused, yet a single box is shown, and it has to name the kind by its
    // caption.
    ASSERT_EQ(talk.Boxes.size(), 1);
    EXPECT_TRUE(talk.Boxes[0].contains(GostObjTypes(eobTransformU).Cap)) << talk.Boxes[0].toStdString();
}

TEST_F(GostCopyPast, TheViewersPasteIsRefusedWithNothingStored)
{
    TElemSchemForm *src = Chamber();
    ASSERT_NE(src, nullptr);
    Select(src, {4});
    src->CopyObjects(true);
    const int tk = src->SchemId();
    const int before = Rows(tk);
    // The session is replaced while the window and the filled buffer stay, so the cut is made
    // under one login and the paste is tried under the viewer's.
    delete DM;
    DM = new TDM();
    LogInTestDM(*DM, srv.Port(), QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword));
    GostCopyPastManager.PastPoint = {200, 200};
    src->PastObjects();
    ASSERT_FALSE(talk.Boxes.isEmpty());
    EXPECT_TRUE(talk.Boxes.last().startsWith(QStringLiteral("Отказано в доступе"))) << talk.Boxes.last().toStdString();
    EXPECT_EQ(Rows(tk), before);
    // A refused paste must leave the cut element where it was, or the user would lose it without
    // getting a copy.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 4")).toInt(), 1) << "the cut source stays";
}
