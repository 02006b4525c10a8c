// Schemes that travel with their owners: a copied chamber takes its scheme under new keys with
// every reference inside it following (line ends in their rows and in "XY", the pipe of an
// element on a pipe, a regulator's link, a caption's owner, the layer), checked by python3
// sqlite3 and struct against the source; a variant that takes a network carries the network's
// one-line scheme, one without it does not.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// The scheme's rows with every reference read as the caption of what it names ("-" for none,
// "?" for a row not in the same scheme), sorted: equal for a scheme and a faithful copy.
const char *kSchemeShape = R"PY(
import sqlite3, struct, sys
db = sqlite3.connect(sys.argv[1])
def shape(schem):
    rows = db.execute("SELECT Id, Tip, Caption, IdLayer, Vid, XY FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?", (schem,)).fetchall()
    cap = {r[0]: r[2] for r in rows}
    layers = dict(db.execute("SELECT Id, Caption FROM ElemsSchemsLayers WHERE IdObject = 1 AND IdSchem = ?", (schem,)).fetchall())
    name = lambda i: '-' if i <= 0 else cap.get(i, '?')
    out = []
    for i, tip, c, layer, vid, xy in rows:
        ref = [str(tip), c, layers.get(layer, '?')]
        if tip == 1000:
            ref.append('owner=' + name(vid))
        if tip in (505, 731, 831):
            n, k = struct.unpack_from('<i', xy, 0)[0], struct.unpack_from('<i', xy, 14)[0]
            row = db.execute("SELECT Nusel, Kusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?", (i,)).fetchone()
            ref += ['xy=' + name(n) + '>' + name(k), 'row=' + name(row[0]) + '>' + name(row[1])]
        pipe = db.execute("SELECT IdPipe FROM ElemsSchemsOnLine WHERE IdObject = 1 AND Id = ?", (i,)).fetchone()
        if pipe:
            ref.append('pipe=' + name(pipe[0]))
        if tip == 511:
            link = db.execute("SELECT LinkId FROM ElemsSchemsState WHERE IdObject = 1 AND Id = ?", (i,)).fetchone()
            ref.append('link=' + name(link[0]))
        out.append('|'.join(ref))
    return sorted(out)
a, b = shape(int(sys.argv[2])), shape(int(sys.argv[3]))
print(len(a), a == b, len(set(i for i, in db.execute("SELECT Id FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem IN (?, ?)", (int(sys.argv[2]), int(sys.argv[3]))))))
print('\n'.join(x for x in a if '?' in x))
print('\n'.join(sorted(set(a) ^ set(b))))
)PY";

} // namespace

// The copy is judged twice: first in the database, where the Python script compares both schemes
// row by row, then in the model, which must load the copied rows without a message to the user.
// The second half runs only if python3 was found, because the skip in between leaves the test.
TEST_F(GostSchemeServer, ACopiedChamberTakesItsSchemeWithEveryReferenceRenumbered)
{
    // This and the next query read the same row of ElemSchems: IdElem is the chamber that owns the
    // scheme, Id is the scheme itself. CopyElement is given the chamber, while the comparison
    // needs the scheme.
    const int chamber = Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
    const int source = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
    const int tip = Scalar(QStringLiteral("SELECT Tip FROM Schem WHERE IdObject = 1 AND Id = ?"), {chamber}).toInt();
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {source}).toInt();
    // An empty or tiny scheme would compare equal to its copy without proving anything, so the
    // source must be rich enough first.
    ASSERT_GT(rows, 15);
    // These are variables, not literals, because VarRef passes them by reference. The new network
    // is the chamber's own, so the copy stays in the network of its source.
    int netOld = 1, netNew = Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {chamber}).toInt(), kontur = 0;
    const QVariant copy = DM->AppServer(QStringLiteral("CopyElement"), {chamber, 1, VarRef(netOld), VarRef(netNew), VarRef(kontur), QStringLiteral("Nusel=0, Kusel=0"), tip});
    ASSERT_GT(copy.toInt(), 0);
    const int copied = Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND IdElem = ?"), {copy}).toInt();
    ASSERT_GT(copied, 0);
    // If the lookup returned the source again, the script would compare the scheme with itself and
    // find it equal.
    ASSERT_NE(copied, source);
    // The script's first line holds the source's row count, the result of the comparison and the
    // number of distinct ids in both schemes: 20 rows copied under new keys give "20 True 40". The
    // prints after it list references marked "?" and rows found on one side only. When both lists
    // are empty they leave blank lines that trimmed() removes, so anything listed breaks the
    // equality and appears in the failure text.
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kSchemeShape), srv.DatabasePath(),
                                                                 QString::number(source), QString::number(copied)},
                                     QString());
    if (!out)
        GTEST_SKIP() << "python3 is not installed";
    // Same shape, no reference out of the scheme, every row a key of its own.
    EXPECT_EQ(out->trimmed().toStdString(), QStringLiteral("%1 True %2").arg(rows).arg(2 * rows).toStdString());

    // The copy loads in the model: the captions find their owners, the valves their pipes.
    TGostClassesInstalled classes;
    // The host is opened on the copied scheme, not the source, so everything below is looked up
    // among the copy's own objects.
    TRecordingSchemeHost host(stKamera, copied);
    TClientDataSet &ds = DM->cdsLoadSchem;
    // All four packets go through the one dataset, which is therefore closed before each request
    // and opened after it. The arrays of the host keep filling from packet to packet.
    for (const int packet : {52, 51, 53, 60}) {
        ds.Close();
        // Declared inside the loop, so that whatever a call writes back through VarRef cannot leak
        // into the next request.
        int id = 0, obj = 1, net = 1, mod = packet;
        DM->AppServer(QStringLiteral("KameraSchem"), {VarRef(id), VarRef(obj), VarRef(net), copied, 0, VarRef(mod)});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // The row's Tip decides which array of the host receives the object. A type without an
            // array stops the test at the assertion below, before the null pointer is used.
            const TGostObjType row = GetGostObjType(ds.FieldByName(u"Tip").AsInteger());
            ASSERT_TRUE(host.ElemsArr(row)) << int(row);
            // An empty object is appended first and then fills itself from the dataset's current
            // row, so the dataset must not move between the two.
            host.ElemsArr(row)->Add(-1)->LoadFromBase(ds, nullptr);
        }
        ds.Close();
    }
    BaseElements::TSchemObjectsArr *texts = host.ElemsArr(gobText);
    int owned = 0;
    // Only captions with an owner are counted, so the expected 6 says nothing about free captions
    // in the scheme.
    for (int i = 0; i < texts->Length(); ++i)
        if (static_cast<TGostSchemeText *>(texts->GetElement(i))->Owner())
            ++owned;
    EXPECT_EQ(owned, 6);
    BaseElements::TSchemObjectsArr *valves = host.ElemsArr(kobZad);
    // Asserted before the loop, since an empty array would let the loop pass without looking at
    // one valve.
    ASSERT_EQ(valves->Length(), 3);
    for (int i = 0; i < valves->Length(); ++i)
        EXPECT_TRUE(static_cast<TGostOnLineElement *>(valves->GetElement(i))->Line()) << i;
    // Load errors reach the user as message boxes, and the fixture collects them here. An empty
    // list means that no row complained while loading.
    EXPECT_TRUE(talk.Boxes.isEmpty()) << talk.Boxes.join(u'|').toStdString();
}

TEST_F(GostSchemeServer, AVariantTakingTheNetworkCarriesItsOneLineScheme)
{
    // The network is found through its scheme's caption, and the same caption later finds the
    // copied scheme in the variant, whose ids may differ.
    const int network = Scalar(QStringLiteral("SELECT IdNetwork FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Однолинейная схема сети'")).toInt();
    ASSERT_GT(network, 0);
    const int kontur = Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Cod = 'ТП-1'")).toInt();
    // The join matches IdObject as well as the scheme id, so a scheme with the same id in another
    // object adds no rows to the count.
    const int rows = Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject AND s.Id = e.IdSchem "
                                           "WHERE e.IdObject = 1 AND s.Caption = 'Однолинейная схема сети'"))
                         .toInt();
    // Pins the expected number, so that the later comparison cannot pass as zero against zero.
    ASSERT_EQ(rows, 7);
    struct
    {
        const char *Name;
        QString Networks;
        // What the variant must hold: one scheme with all 7 rows when the network is taken,
        // nothing at all when it is not.
        int Schemes, Rows;
    } const cases[] = {
        {"with the electric network", QString::number(network), 1, rows},
        {"without it", QStringLiteral("1"), 0, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Only the last argument, the networks to take, and the numbered caption differ between
        // the two calls, so a difference in the result comes from the choice of networks.
        const QVariant id = DM->AppServer(QStringLiteral("MakeNewObjectByKontur"),
                                          {1, QStringLiteral("Вариант сети %1").arg(++n), 0, QString(), 1, kontur, false, 0, 1, c.Networks});
        // Object 1 is the source, so a new variant must have a higher id.
        ASSERT_GT(id.toInt(), 1) << c.Name;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemSchems WHERE IdObject = ? AND Caption = 'Однолинейная схема сети'"), {id}).toInt(),
                  c.Schemes)
            << c.Name;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent e JOIN ElemSchems s ON s.IdObject = e.IdObject AND s.Id = e.IdSchem "
                                        "WHERE e.IdObject = ? AND s.Caption = 'Однолинейная схема сети'"),
                         {id})
                      .toInt(),
                  c.Rows)
            << c.Name;
        // Line ends live in a table of their own, which a copy could miss while the common rows
        // are complete. Joined to the copied rows of Tip 831, it must give 3 lines with the
        // network (1 * 3) and none without it (0 * 3).
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsLines l JOIN ElemsSchemsContent e ON e.IdObject = l.IdObject AND e.Id = l.Id "
                                        "WHERE l.IdObject = ? AND e.Tip = 831"),
                         {id})
                      .toInt(),
                  c.Schemes * 3)
            << c.Name;
    }
}
