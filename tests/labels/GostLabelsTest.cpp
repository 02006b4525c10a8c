// Label sets of the internal schemes against the stand-in server, over a small scheme of fake
// elements: the sets of their own, one set per element type, the rows of the scheme, the length
// test of connecting lines, printing of the selected, and the editor of such sets.
#include "../model/SchemServerKit.h"
#include "labels/VLGostLabelObject.h"
#include "internal_schemes/model/GostTypes.h"
#include "labels/VLLabelEdit.h"
#include "platform/ClientDataSet.h"
#include "platform/core/TextError.h"
#include "platform/TreeGrid.h"
#include "schematic/VLMetaFieldsTree.h"
#include "schematic/VLQueryWhere.h"
#include <QComboBox>
#include <QLineEdit>
#include <QMutex>
#include <QToolButton>
#include <algorithm>
#include <QPainter>
#include <map>

namespace {

// The INSERT statements in the tests spell these codes out as 505 and 503, so a change here has to
// be made there too.
constexpr int kPipe = 505, kValve = 503;
const QString kSchemPipes = QStringLiteral("Трубопроводы схемы: наименование и диаметр");

// An element that answers from plain fields. It is paintable, visible and out of editing
// throughout, so a label missing in a test can only be put down to the length, the selection or
// the set itself.
struct FakeElem : TGostLabelElem
{
    FakeElem(int id, TRealPoint mid, bool line, double len) : id(id), mid(mid), line(line), len(len) {}
    int id;
    TRealPoint mid;
    bool line;
    double len;
    bool selected = false;
    int Id() const override { return id; }
    TRealPoint Midle() const override { return mid; }
    bool CanPaint() const override { return true; }
    bool IsVisible() const override { return true; }
    bool InEdit() const override { return false; }
    bool IsSelected() const override { return selected; }
    bool IsLine() const override { return line; }
    double Dlina() const override { return len; }
    double CenterAngle() const override { return 0.5; }
};

// The demo scheme "Схема ТК-1": two connecting lines (50 and 10 pixels long) and a valve.
struct FakeScheme : TElemSchemLabelsHost
{
    // The two lines lie far apart on purpose: the windows that Around counts, 40 to 80 on both
    // axes for the first and 240 to 280 by 180 to 220 for the second, do not overlap and fit the
    // 400 by 400 picture.
    FakeElem supply{1, {60, 60}, true, 50}, ret{2, {260, 200}, true, 10}, valve{3, {150, 300}, false, 0};
    // Keyed by type and id together. The pointers lead to the members above, so a copied
    // FakeScheme would still point into the one it was copied from.
    std::map<std::pair<int, int>, FakeElem *> elems{{{kPipe, 1}, &supply}, {{kPipe, 2}, &ret}, {{kValve, 3}, &valve}};
    int SchemId() const override { return 1; }
    TGostLabelElem *FindElem(int ObjType, int Id) const override
    {
        const auto it = elems.find({ObjType, Id});
        return it == elems.end() ? nullptr : it->second;
    }
    int SelectionCount() const override
    {
        int n = 0;
        for (const auto &[key, e] : elems)
            n += e->selected;
        return n;
    }
};

// Runs a label manager over the fake scheme and listens in on its calls to the server. SetUp puts
// a recorder around the "Labels" method and only then loads the sets, so the tests can check what
// was asked of the server as well as what the manager made of the answer.
struct GostLabels : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        InstallGostTypes();
        // Filled only while the pipe type is missing, so a registry that is already loaded is not
        // loaded again.
        if (!MetaElements.GetElement(kPipe, -1)) {
            MetaElements.ReadUserParamsFromServer = false;
            MetaElements.Load_XML();
            MetaElements.Fill();
        }
        srv.Run([this](ServerEngine &e) {
            // Taken before Replace, since the recorder passes each call on to it. The server's
            // answers stay the real ones.
            ServerMethod original = e.Methods().Find(QStringLiteral("Labels"))->method;
            e.Methods().Replace(QStringLiteral("Labels"), [this, original](MethodContext &c) {
                // The lock guards the lists against a handler running on another thread than the
                // test, which is why Sent and Modes hand out copies made under the same lock. The
                // mode is noted before the call is passed on, so a call that then fails is
                // recorded too.
                const QMutexLocker lock(&sentLock);
                modes << c.Int(2);
                // Modes 1 and 31 are noted with their first argument, so that a test can tell
                // which id a new set was asked for with.
                if (c.Int(2) == 1 || c.Int(2) == 31)
                    newSets << QStringLiteral("%1 %2").arg(c.Int(0)).arg(c.Int(2));
                // In mode 35 the second argument is the statement that reads the label rows; the
                // tests check its conditions.
                if (c.Int(2) == 35)
                    sent << c.Str(1);
                return original(c);
            });
        });
        man.LoadParams();
    }
    // ADD_FAILURE does not stop the test, so a caller has to assert the result before using it.
    // The set belongs to the manager's list: ask for it after LoadParams, not before.
    TGostLabelSet *Set(const QString &caption)
    {
        for (const auto &s : man.LabelsSets)
            if (s->Caption == caption)
                return static_cast<TGostLabelSet *>(s.get());
        ADD_FAILURE() << "no set " << caption.toStdString();
        return nullptr;
    }
    QStringList Sent()
    {
        const QMutexLocker lock(&sentLock);
        return sent;
    }
    QList<int> Modes()
    {
        const QMutexLocker lock(&sentLock);
        return modes;
    }
    // Pixels differing from white within 20 pixels of a point of a printed picture.
    static int Around(const QImage &img, TRealPoint at)
    {
        int n = 0;
        for (int y = int(at.Y) - 20; y <= int(at.Y) + 20; ++y)
            for (int x = int(at.X) - 20; x <= int(at.X) + 20; ++x)
                n += img.valid(x, y) && img.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    }
    QImage Printed()
    {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.ClipR = {0, 0, 400, 400};
        // With scale 1 and the clip at the origin, a scheme point is the pixel of the same
        // coordinates, so Around can be given an element's middle point directly.
        vp.dScale = 1;
        vp.PaintMode = opmPrint;
        man.PrintAll(vp);
        return img;
    }

    FakeScheme scheme;
    // Holds a pointer to the scheme, which therefore has to be declared above it: built earlier
    // and destroyed later.
    TGostLabelsManadger man{&scheme};
    QMutex sentLock;
    QStringList sent;
    QList<int> modes;
    QStringList newSets; // "first argument, mode" of the calls that make a new set
};

} // namespace

TEST_F(GostLabels, TheSchemeSetsLabelTheSchemeElementsFromTheirRows)
{
    // Only the internal-scheme sets, switched off; the schematic's list does not show them.
    ASSERT_EQ(man.LabelsSets.size(), 1u);
    TGostLabelSet *pipes = Set(kSchemPipes);
    ASSERT_TRUE(pipes && pipes->LabelParams);
    EXPECT_EQ(pipes->ObjType, kPipe);
    EXPECT_FALSE(pipes->IsActive());
    TLabelsManadger schematic(nullptr);
    schematic.LoadParams();
    for (const auto &s : schematic.LabelsSets)
        EXPECT_NE(s->Caption, kSchemPipes);

    // Switching the set on also loads its entries. Both lines come from one statement, as the
    // count of sent texts below shows.
    man.ActiveLabel(pipes->Id);
    ASSERT_EQ(pipes->Elems.size(), 2u);
    // Gathered by element id so that the order in which the rows arrive does not matter.
    std::map<int, QString> texts;
    for (const auto &e : pipes->Elems)
        texts[e->ElemId()] = e->Values.at(0).text;
    EXPECT_EQ(texts[1], QStringLiteral("Подающий Т1 Ø219"));
    EXPECT_EQ(texts[2], QStringLiteral("Обратный Т2 Ø219"));
    // Anchored at the middle point.
    EXPECT_EQ(pipes->Elems[0]->Pos.X, scheme.FindElem(kPipe, pipes->Elems[0]->ElemId())->Midle().X);
    const QStringList s = Sent();
    ASSERT_EQ(s.size(), 1);
    EXPECT_TRUE(s[0].contains(QStringLiteral("FROM ElemsSchemsContent")));
    // IdSchem=1 is the number FakeScheme::SchemId returns.
    EXPECT_TRUE(s[0].contains(QStringLiteral("Schem.IdObject=1 AND Schem.IdSchem=1"))) << s[0].toStdString();
    EXPECT_FALSE(s[0].contains(u'#')) << s[0].toStdString();

    // One element read again: its id in the text; a removed entry comes back.
    man.DeleteElemLabel(2, kPipe);
    ASSERT_EQ(pipes->Elems.size(), 1u);
    // The diameter changes while the entry is gone, so "Ø273" in the new label proves that the row
    // was read again and not taken from an earlier answer.
    srv.Exec(QStringLiteral("UPDATE ElemsSchemsInfo SET Diam = 273 WHERE IdObject = 1 AND Id = 2"));
    man.UpdateElemLabel(2, kPipe, true);
    ASSERT_EQ(pipes->Elems.size(), 2u);
    EXPECT_EQ(pipes->Elems[1]->Values.at(0).text, QStringLiteral("Обратный Т2 Ø273"));
    EXPECT_TRUE(Sent().last().contains(QStringLiteral("Schem.IdSchem=1 AND Schem.Id=2"))) << Sent().last().toStdString();
    // A type without an active set with entries is not touched.
    man.UpdateElemLabel(3, kValve, true);
    // Still two: one statement from switching the set on and one from the update of element 2.
    EXPECT_EQ(Sent().size(), 2);
}

TEST_F(GostLabels, OneSetPerElementTypeIsOnWhateverTheNetwork)
{
    // Both rows belong to user 1 and have IsGost set, so LoadParams takes them in beside the set
    // already there.
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, IsGost, Params) VALUES "
                            "('трубы 2', 505, -1, 1, 0, 1, '{}'), ('арматура', 503, -1, 1, 0, 1, '{}')"));
    man.LoadParams();
    TGostLabelSet *a = Set(kSchemPipes), *b = Set(QStringLiteral("трубы 2")), *v = Set(QStringLiteral("арматура"));
    ASSERT_TRUE(a && b && v);
    // Networks play no part.
    a->IdNetwork = 1;
    b->IdNetwork = 2;
    struct TCase
    {
        const char *name;
        TGostLabelSet *pick;
        bool a, b, v;
    };
    // The cases build on each other and must stay in this order. Picking the valves leaves the
    // pipes on, the second pipe set turns off only the first, and picking it again turns it off
    // while the valves stay.
    const TCase cases[] = {
        {"first pipes set", a, true, false, false},
        {"the valves beside it", v, true, false, true},
        {"second pipes set takes over", b, false, true, true},
        {"picked again goes off", b, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The picked set is returned even when the call switches it off; null is kept for an id
        // that is not in the list, as checked after the loop.
        EXPECT_EQ(man.ActiveLabel(c.pick->Id), c.pick);
        EXPECT_EQ(a->IsActive(), c.a);
        EXPECT_EQ(b->IsActive(), c.b);
        EXPECT_EQ(v->IsActive(), c.v);
    }
    EXPECT_EQ(man.ActiveLabel(99999), nullptr);
}

TEST_F(GostLabels, ConnectingLinesShorterThanTheMinimalLengthGetNoLabel)
{
    TGostLabelSet *pipes = Set(kSchemPipes);
    ASSERT_TRUE(pipes);
    // The lines are 50 and 10 long. A minimum of 10 keeps both, because a line exactly as long as
    // the minimum is not shorter than it; 20 drops the second and 60 drops both.
    const std::pair<double, std::vector<int>> cases[] = {{0, {1, 2}}, {10, {1, 2}}, {20, {1}}, {60, {}}};
    for (const auto &[min, ids] : cases) {
        SCOPED_TRACE(min);
        // Entries of the previous case are cleared first, and the minimum is set before loading
        // because it is applied when the entries are made. The set is filled directly here,
        // without being switched on.
        pipes->ClearElems();
        pipes->LabelParams->MinLength = min;
        pipes->LoadElems();
        std::vector<int> got;
        for (const auto &e : pipes->Elems)
            got.push_back(e->ElemId());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, ids);
    }
}

TEST_F(GostLabels, PrintingWithASelectionPrintsOnlyTheSelectedLabels)
{
    TGostLabelSet *pipes = Set(kSchemPipes);
    man.ActiveLabel(pipes->Id);
    ASSERT_EQ(pipes->Elems.size(), 2u);
    struct TCase
    {
        const char *name;
        bool selectSupply;
        bool supply, ret;
    };
    // With nothing selected all labels are printed; one selected line is enough to leave out the
    // label of the other.
    const TCase cases[] = {{"nothing selected", false, true, true}, {"the supply line selected", true, true, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is read through IsSelected and SelectionCount at printing time, so the labels
        // need no reloading between the cases.
        scheme.supply.selected = c.selectSupply;
        const QImage img = Printed();
        // The fake elements draw nothing themselves, so the coloured pixels come from the labels.
        // A label has to leave more than 20 of them; with the sets off, the count must be exactly
        // 0.
        EXPECT_EQ(Around(img, scheme.supply.mid) > 20, c.supply);
        EXPECT_EQ(Around(img, scheme.ret.mid) > 20, c.ret);
    }
    // Switched off, nothing is printed.
    man.HideAll();
    EXPECT_EQ(Around(Printed(), scheme.supply.mid), 0);
}

TEST_F(GostLabels, TheReducedEditorSavesWithoutNetworkConditionOrBaseScale)
{
    // Id -1 opens the editor for a new set, and the element type then has to come from the caller.
    auto form = std::make_unique<TLabelEditForm>(nullptr, -1, TLabelEditKind::InternalScheme, kPipe);
    EXPECT_TRUE(form->NetCB->isHidden());
    EXPECT_TRUE(form->QueryFrame->isHidden());
    EXPECT_TRUE(form->BaseScaleEdit->isHidden());
    EXPECT_FALSE(form->TypeCB->isEnabled());
    EXPECT_EQ(form->TypeCB->currentText(), QStringLiteral("Трубопровод"));
    // The tree offers the type's own input-data and result fields; the diameter is added.
    TTreeNode *diam = nullptr;
    // FieldOf may give null for a node, hence the test of f before its code is compared.
    for (int i = 0; i < form->FieldsTree->TopCount(); ++i)
        if (const TFieldNode *f = form->FieldsTree->FieldOf(form->FieldsTree->TopNode(i)); f && f->Cod == QStringLiteral("Диам"))
            diam = form->FieldsTree->TopNode(i);
    ASSERT_TRUE(diam);
    // The add button works on the focused node, so the focus has to be set before the click.
    form->FieldsTree->SetFocusedNode(diam);
    form->AddFieldBtn->click();
    EXPECT_EQ(form->LabelFieldsVST->TopCount(), 1);
    EXPECT_TRUE(form->FieldsChanged);
    form->NameEdit->setText(QStringLiteral("диаметры"));
    ASSERT_TRUE(form->Save());
    // After a save the form carries the id the server gave, in place of -1.
    const int id = form->Id;
    ASSERT_GT(id, 0);
    // Joined into one text so that a single comparison covers four columns. The closing bar stands
    // for an empty Query; a NULL in any of them would turn the whole result into NULL and fail
    // too.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT IsGost || '|' || ObjType || '|' || IdNetwork || '|' || Query FROM Labels WHERE Id = ?"), {id}).toString(),
              QStringLiteral("1|505|-1|"));
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT Params FROM Labels WHERE Id = ?"), {id}).toString().contains(QStringLiteral("\"Диам\"")));
    // "BM" is how a BMP file begins, so the set's picture was stored as a bitmap.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT substr(Pic, 1, 2) FROM Labels WHERE Id = ?"), {id}).toByteArray(), QByteArray("BM"));

    // Reopened: the same field; saved again by the one-set mode.
    form = std::make_unique<TLabelEditForm>(nullptr, id, TLabelEditKind::InternalScheme, 0);
    EXPECT_EQ(form->ObjType(), kPipe);
    ASSERT_EQ(form->LabelFieldsVST->TopCount(), 1);
    EXPECT_EQ(form->Params().Fields[0]->Cod, QStringLiteral("Диам"));
    EXPECT_EQ(form->Params().BaseScale, 2300);
    form->NameEdit->setText(QStringLiteral("диаметры труб"));
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption FROM Labels WHERE Id = ?"), {id}).toString(), QStringLiteral("диаметры труб"));
    const QList<int> m = Modes();
    EXPECT_TRUE(m.contains(31));
    {
        const QMutexLocker lock(&sentLock);
        EXPECT_EQ(newSets, QStringList{QStringLiteral("0 31")}) << "a new set is asked for with id 0";
    }
    EXPECT_EQ(m.count(32), 2);
    // The first recorded call is left out because it comes from LoadParams in SetUp, before the
    // editor exists. From then on the editor must keep away from modes 0, 1 and 2.
    for (int mode : {0, 1, 2})
        EXPECT_FALSE(m.mid(1).contains(mode)) << mode;
    // The manager takes the new set before the first set of its type.
    man.AddLabel(id);
    EXPECT_EQ(man.LabelsSets.front()->Id, id);
    EXPECT_EQ(man.LabelsSets.front()->Caption, QStringLiteral("диаметры труб"));
}

TEST_F(GostLabels, AnotherUsersSchemeSetIsNeitherReadNorChanged)
{
    // Differs from the rows that other tests load in its owner, user 3 and not 1; it is not
    // global, so nothing else lets it through.
    srv.Exec(QStringLiteral("INSERT INTO Labels (Caption, ObjType, IdNetwork, IdUser, IsGlobal, IsGost, Params) VALUES ('чужая', 505, -1, 3, 0, 1, '{}')"));
    const int other = srv.Scalar(QStringLiteral("SELECT Id FROM Labels WHERE Caption = 'чужая'")).toInt();
    man.LoadParams();
    for (const auto &s : man.LabelsSets)
        EXPECT_NE(s->Id, other);
    // Read as one set: no row; a schematic set is no internal-scheme set either.
    const int schematic = srv.Scalar(QStringLiteral("SELECT Id FROM Labels WHERE IsGost = 0 LIMIT 1")).toInt();
    // The two ids fail for different reasons: one set has the right kind but another owner, the
    // other is of the wrong kind.
    for (int id : {other, schematic}) {
        SCOPED_TRACE(id);
        TClientDataSet &ds = DM->cdsSpisok;
        // The dataset is shared through DM, so it is closed before each request and again
        // afterwards, lest rows of an earlier answer be taken for this one.
        ds.Close();
        int ref = id;
        DM->AppServer(QStringLiteral("Labels"), {VarRef(ref), QString(), 32});
        ds.Open();
        // At the end right after opening means that not a single row came back.
        EXPECT_TRUE(ds.Eof());
        ds.Close();
    }
    EXPECT_THROW(DM->AppServer(QStringLiteral("Labels"), {other, QString(), 3}), ETextError);
    // The refused call must also leave the row in place; with the row gone, the query would give
    // an invalid value.
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT 1 FROM Labels WHERE Id = ?"), {other}).isValid());
}
