// Thematic maps against the stand-in server: the list, what an activation sends, the style kind
// on the demo pipes, maps excluding each other, the drop-down by network kind, refreshes, and who
// may change which map; the reference-book picker.
#include "../model/SchemServerKit.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/core/TextError.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"
#include "thememaps/VLThemeMapManadger.h"
#include "thememaps/forms/GetDictionaryValue.h"
#include "labels/VLLabelObject.h"
#include "schematic/VLCaptionObject.h"
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QToolButton>
#include <QtTest/QTest>

namespace {

// Runs the map manager against a server with demo data and checks its requests, the look of scheme
// elements and the painted pixels. Before each test the setup loads the metadata and the scheme,
// wraps the "ThemeMaps" server method with a recorder, and then lets the manager read its list.
// Most tests find a map by caption, call Active, which switches a map on or off, and look at the
// recorded requests or the map's loaded values. Rows inserted directly become visible to the
// manager only after another Load. The object view mode is a global setting that decides which
// data request is sent, so it is reset before and after each test.
struct ThemeMapServer : SchemServerFixture
{
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        if (MetaElements.Elements.empty()) {
            MetaElements.ReadUserParamsFromServer = false;
            MetaElements.Load_XML();
            MetaElements.Fill();
        }
        ParamSet.ObjectViewMode = false;
        Man().LoadSchem(0);
        srv.Run([this](ServerEngine &e) {
            // The method is copied out before the replacement. Looking it up inside the wrapper
            // would find the wrapper itself and recurse without end.
            ServerMethod original = e.Methods().Find(QStringLiteral("ThemeMaps"))->method;
            e.Methods().Replace(QStringLiteral("ThemeMaps"), [this, original](MethodContext &c) {
                // The third argument selects the action, and 5 and 6 are the two requests for a
                // map's data. Lists, reads and deletions pass through unrecorded.
                if (c.Int(2) == 5 || c.Int(2) == 6) {
                    const QMutexLocker lock(&sentLock);
                    // The text is inserted last, so a percent sign inside it is not taken for a
                    // placeholder. A record reads like "6 0: {...}": action, first argument,
                    // parameters.
                    sent << QStringLiteral("%1 %2: %3").arg(c.Int(2)).arg(c.Int(0)).arg(c.Str(1));
                }
                return original(c);
            });
        });
        man = MainThemeMapManadger();
        // The list is read again for each test, so maps inserted or deleted by an earlier one do
        // not linger in the manager.
        man->Load();
    }
    void TearDown() override
    {
        ParamSet.ObjectViewMode = false;
        SchemServerFixture::TearDown();
    }
    // The pointer belongs to the manager's list, so callers ask again after a Load. An unknown
    // caption fails the test but does not stop it, and null comes back.
    TThemeMap *Map(const QString &caption)
    {
        for (const auto &m : man->themeMaps)
            if (m->fCaption == caption)
                return m.get();
        ADD_FAILURE() << "no map " << caption.toStdString();
        return nullptr;
    }
    QStringList Sent()
    {
        // The recorder writes under the same lock. A copy is returned, so the caller can inspect
        // it without holding the lock.
        const QMutexLocker lock(&sentLock);
        return sent;
    }
    // A map of the demo user stored directly.
    int Insert(const QString &caption, int netBase, int objType, int tip, const QString &params, int user = 1, bool global = false)
    {
        // This goes past the manager and its checks, which allows foreign owners and unknown kinds
        // to be stored.
        srv.Exec(QStringLiteral("INSERT INTO ThemeMaps (Caption, NetBase, ObjType, Tip, Params, IdUser, IsGlobal) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {caption, netBase, objType, tip, params, user, global ? 1 : 0});
        // The row just added has the highest id, provided nothing else inserts in between.
        return srv.Scalar(QStringLiteral("SELECT MAX(Id) FROM ThemeMaps")).toInt();
    }
    std::vector<TSchemObject *> Pipes(int network)
    {
        std::vector<TSchemObject *> out;
        TSchemObjectsArr *a = Man().Objects(obTruba);
        // Both the array and single elements may be null, so each is checked before use.
        for (int i = 0; a && i < a->Count(); ++i)
            if (TSchemObject *o = a->Elements(i); o && o->IdNetwork() == network)
                out.push_back(o);
        return out;
    }

    TThemeMapManadger *man = nullptr;
    QMutex sentLock;
    QStringList sent;
};

// These captions serve as lookup keys and must match the demo data letter for letter.
const QString kDiam = QStringLiteral("Трубопроводы по диаметру");
const QString kLoads = QStringLiteral("Потребители: нагрузка");
const QString kPie = QStringLiteral("Трубопроводы: длина и диаметр");

} // namespace

// Four demo and own maps stay in the list. Another user's private map is left out silently, while
// the map of unknown kind 7 is left out with a message naming it.
TEST_F(ThemeMapServer, TheListHoldsOwnAndGlobalMapsAndSkipsUnknownKinds)
{
    Insert(QStringLiteral("чужая"), 0, 2, 0, QStringLiteral("{}"), 3, false);
    Insert(QStringLiteral("своя"), -1, 2, 1, QStringLiteral("{}"));
    Insert(QStringLiteral("странная"), 0, 2, 7, QStringLiteral("{}"));
    // Lines from the load in the setup are dropped, so that the count below belongs to the next
    // load.
    talk.Clear();
    man->Load();
    QStringList caps;
    for (const auto &m : man->themeMaps)
        caps << m->fCaption;
    EXPECT_EQ(caps, (QStringList{kLoads, kDiam, kPie, QStringLiteral("своя")}));
    ASSERT_EQ(talk.Lines.size(), 1);
    EXPECT_TRUE(talk.Lines[0].contains(QStringLiteral("странная")));
    TThemeMap *d = Map(kDiam);
    EXPECT_EQ(d->fType, tmtStyle);
    EXPECT_EQ(d->fObjType, 2);
    ASSERT_EQ(d->FieldsCount(), 1);
    EXPECT_EQ(d->Field()->Ranges.size(), 3u);
    EXPECT_FALSE(d->IsActive());
}

// With the object mode off action 6 is sent with a query by the source's #Id#; with it on action 5
// is sent with the network's number in the query.
TEST_F(ThemeMapServer, ActivationAsksForTheDataAsTheObjectModeSays)
{
    TThemeMap *d = Map(kDiam);
    man->Active(d->fId);
    ASSERT_TRUE(d->IsActive());
    QStringList s = Sent();
    ASSERT_EQ(s.size(), 1);
    const int source = Man().ActiveIstok.Id;
    EXPECT_TRUE(s[0].startsWith(QStringLiteral("6 0: {\"Istok\":%1,\"Network\":1,\"Query\":").arg(source))) << s[0].toStdString();
    EXPECT_TRUE(s[0].contains(QStringLiteral("#Id#"))) << "rows of the source's net";
    EXPECT_FALSE(s[0].contains(QStringLiteral("#IdNetwork#"), Qt::CaseInsensitive));
    EXPECT_FALSE(s[0].contains(QStringLiteral("#Id# AND ("))) << "a blank condition adds nothing";
    // A second call on an active map switches it off. It sends nothing, which the total of two
    // requests below confirms.
    man->Active(d->fId);
    EXPECT_FALSE(d->IsActive());

    ParamSet.ObjectViewMode = true;
    // The map's own condition is appended in brackets after AND, so an OR inside it cannot widen
    // the network filter.
    d->fQuery = QStringLiteral("[Dп] > 100");
    man->Active(d->fId);
    s = Sent();
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[1].startsWith(QStringLiteral("5 0: "))) << s[1].toStdString();
    EXPECT_TRUE(s[1].contains(QStringLiteral("IN (1) AND ("))) << s[1].toStdString();
    EXPECT_FALSE(s[1].contains(QStringLiteral("#Id#")));
}

// Compares the drawing style of each pipe with one worked out here from the database, with and
// without the map's default style.
TEST_F(ThemeMapServer, TheStyleMapRecoloursThePipesOfTheActiveNetworkOnly)
{
    ParamSet.ObjectViewMode = true;
    auto *d = static_cast<TThemeMap_Style *>(Map(kDiam));
    const std::vector<TSchemObject *> pipes = Pipes(1);
    ASSERT_GT(pipes.size(), 2u);
    // The diameters are stored before the activation, since that is when the map fetches its data.
    // 80 falls into the first range and 5000 lies above the last one.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 80 WHERE IdObject = 1 AND Id = ?"), {pipes[0]->Id()});
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 5000 WHERE IdObject = 1 AND Id = ?"), {pipes[1]->Id()});
    // The style each pipe should get: its range by the stored diameter, else the default.
    const auto &r = d->Field()->Ranges;
    // Takes the first range whose bound is not below the diameter, which relies on the ranges
    // being sorted upwards. A null diameter counts as 0; a pipe with no row at all gets the
    // fallback.
    auto expected = [&](TSchemObject *o, bool useDef) -> const TSOBaseStyle * {
        const QVariant v = srv.Scalar(QStringLiteral("SELECT COALESCE(DiamP, 0) FROM UchInfo WHERE IdObject = 1 AND Id = ?"), {o->Id()});
        if (v.isValid())
            for (const TThemeMapRange &x : r)
                if (x.value >= v.toDouble())
                    return x.style.get();
        return useDef ? d->defStyle.get() : nullptr;
    };
    man->Active(d->fId);
    // Pointers are compared: the pipe refers to the range's own style object and not to a copy of
    // it.
    EXPECT_EQ(pipes[0]->DrawingStyle(), r[0].style.get());
    EXPECT_EQ(pipes[1]->DrawingStyle(), d->defStyle.get()) << "above the last range: the default style";
    for (TSchemObject *o : pipes)
        EXPECT_EQ(o->DrawingStyle(), expected(o, true)) << o->Id();
    EXPECT_EQ(pipes[0]->ViewColBorder(), r[0].style->ColBorder());
    // A null drawing style means that the element keeps its own look.
    for (TSchemObject *o : Pipes(2))
        EXPECT_EQ(o->DrawingStyle(), nullptr);
    man->Active(d->fId);
    for (TSchemObject *o : pipes)
        EXPECT_EQ(o->DrawingStyle(), nullptr);

    // Without the default style a pipe out of every range keeps its own look.
    d->useDefStyle = false;
    man->Active(d->fId);
    for (TSchemObject *o : pipes)
        EXPECT_EQ(o->DrawingStyle(), expected(o, false)) << o->Id();
    EXPECT_EQ(pipes[1]->DrawingStyle(), nullptr);
}

// Two style maps for pipes cannot be on together, while a pie map for the same pipes may stay on
// beside either of them.
TEST_F(ThemeMapServer, MapsOfOneTypeAndKindExcludeEachOther)
{
    ParamSet.ObjectViewMode = true;
    // The demo map's JSON is reused so that the second map has fields and ranges of its own to
    // apply.
    const int other = Insert(QStringLiteral("вторая"), 0, 2, 0, Map(kDiam)->ToJSON());
    const int noFields = Insert(QStringLiteral("пустая"), 0, 2, 2, QStringLiteral("{}"));
    man->Load();
    // The pointers are taken after the Load, which rebuilds the list.
    TThemeMap *d = Map(kDiam), *o = man->Find(other), *pie = Map(kPie);
    man->Active(d->fId);
    man->Active(pie->fId);
    EXPECT_TRUE(d->IsActive());
    EXPECT_TRUE(pie->IsActive()) << "another kind stays on";
    man->Active(other);
    EXPECT_FALSE(d->IsActive());
    EXPECT_TRUE(o->IsActive());
    EXPECT_TRUE(pie->IsActive());
    auto *pieData = static_cast<TThemeMap_CircleChart *>(pie);
    EXPECT_FALSE(pieData->objsValues.empty());
    // A map without fields asks the server nothing.
    const int before = Sent().size();
    // Such a map still becomes active; it just has nothing to fetch.
    man->Active(noFields);
    EXPECT_TRUE(man->Find(noFields)->IsActive());
    EXPECT_EQ(Sent().size(), before);
    man->DeactiveAll();
    for (const auto &m : man->themeMaps)
        EXPECT_FALSE(m->IsActive());
    // Switching off also drops the loaded chart values and gives the pipes their own look back.
    EXPECT_TRUE(pieData->objsValues.empty());
    for (TSchemObject *p : Pipes(1))
        EXPECT_EQ(p->DrawingStyle(), nullptr);
}

// A map with network kind -1 is offered for every kind, the others just for their own.
TEST_F(ThemeMapServer, TheDropDownShowsTheMapsOfTheActiveNetworkKind)
{
    Insert(QStringLiteral("для всех"), -1, 1, 1, QStringLiteral("{}"));
    Insert(QStringLiteral("водопровод"), 2, 22, 0, QStringLiteral("{}"));
    man->Load();
    // The actions are asked for anew at each call, because CreateGallery makes a new set.
    auto shown = [this] {
        QStringList out;
        for (QAction *a : man->GalleryActions())
            out << a->text();
        return out;
    };
    // No CreateGallery is needed before this check, as Load has already built the menu.
    EXPECT_EQ(shown(), (QStringList{kLoads, QStringLiteral("для всех"), kDiam, kPie}));
    // Changing the active kind does not rebuild the menu by itself, hence the explicit call that
    // follows.
    Man().ActiveNetwork.Base = 2;
    man->CreateGallery();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("для всех"), QStringLiteral("водопровод")}));
    Man().ActiveNetwork.Base = nbHeating;
    man->CreateGallery();
    // Choosing an item switches its map and checks it.
    QAction *pie = man->GalleryActions().at(3);
    pie->trigger();
    EXPECT_TRUE(Map(kPie)->IsActive());
    EXPECT_TRUE(pie->isChecked());
}

// Of two active maps one is bound to the network kind and the other has kind -1. The refresh sends
// a single request, and both stay on.
TEST_F(ThemeMapServer, RefreshReloadsActiveMapsOfTheNetworkKindOnly)
{
    // The copied JSON gives this map fields, so a reload of it would show up as a request. It is
    // of another kind than the pipe map and so does not switch that one off.
    const int all = Insert(QStringLiteral("для всех"), -1, 2, 1, Map(kDiam)->ToJSON());
    man->Load();
    man->Active(Map(kDiam)->fId);
    man->Active(all);
    const int before = Sent().size();
    man->UpdateViews();
    EXPECT_EQ(Sent().size(), before + 1);
    EXPECT_TRUE(Map(kDiam)->IsActive());
    EXPECT_TRUE(man->Find(all)->IsActive());
}

// Deletion has to undo what the activation did: the pipes lose the map's style and the menu loses
// its item.
TEST_F(ThemeMapServer, DeletingAnActiveMapSwitchesItOff)
{
    TThemeMap *d = Map(kDiam);
    // The id is copied first, because the map object is gone after Delete.
    const int id = d->fId;
    man->Active(id);
    man->Delete(id);
    EXPECT_EQ(man->Find(id), nullptr);
    for (TSchemObject *p : Pipes(1))
        EXPECT_EQ(p->DrawingStyle(), nullptr);
    for (QAction *a : man->GalleryActions())
        EXPECT_NE(a->data().toInt(), id);
}

// Covers deletion and storing through the data set, each tried on another user's global map;
// deletion is then repeated on the user's own.
TEST_F(ThemeMapServer, OnlyTheCreatorChangesOrDeletesAMap)
{
    const int mine = Insert(QStringLiteral("своя"), 0, 2, 0, QStringLiteral("{}"));
    const int global = Map(kDiam)->fId; // made by the demo's first user, who is this one
    const int foreign = Insert(QStringLiteral("чужая"), 0, 2, 0, QStringLiteral("{}"), 3, true);
    EXPECT_THROW(DM->AppServer(QStringLiteral("ThemeMaps"), {foreign, QString(), 3}), ETextError);
    // The exception alone would not prove that the row survived, so the table is asked too.
    EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps WHERE Id = ?"), {foreign}).isValid());
    // The global map of another user is read but not stored back.
    TClientDataSet &ds = DM->cdsSpisok;
    // The data set is shared by the whole program, so it is closed before and after use here.
    ds.Close();
    // VarRef needs a variable to refer to, so the constant id is copied into one.
    int ref = foreign;
    DM->AppServer(QStringLiteral("ThemeMaps"), {VarRef(ref), QString(), 2});
    ds.Open();
    ASSERT_FALSE(ds.Eof());
    ds.Edit();
    ds.FieldByName(u"Caption").SetAsString(QStringLiteral("захват"));
    ds.Post();
    // ApplyUpdates returns the number of failed rows, and -1 puts no limit on them. A refused row
    // is therefore counted here and not thrown.
    EXPECT_GT(ds.ApplyUpdates(-1), 0);
    ds.Close();
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Caption FROM ThemeMaps WHERE Id = ?"), {foreign}).toString(), QStringLiteral("чужая"));
    DM->AppServer(QStringLiteral("ThemeMaps"), {mine, QString(), 3});
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM ThemeMaps WHERE Id = ?"), {mine}).isValid());
    EXPECT_NE(global, 0);
    EXPECT_THROW(DM->AppServer(QStringLiteral("ThemeMaps"), {9, QString(), 1}), ETextError) << "no kind 9";
}

namespace {

// Pixels of a 120 x 120 picture, white before, that a map paints with the element at its centre.
int Painted(TThemeMap &m, const TSchemObject *o, const QColor &only = QColor())
{
    // The format has no alpha channel, so an untouched pixel compares equal to plain white.
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter lives in an inner block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&img);
        TSchemViewParams vp;
        vp.Cnv = &p;
        vp.dScale = 1;
        const TRealPoint c = o->CenterMass(-1);
        // At scale 1 this shift moves the element's centre to column 60; the next line does the
        // same for the row.
        vp.DeltaX = int(std::lround(c.X)) - 60;
        vp.DeltaY = int(std::lround(c.Y)) - 60;
        m.Paint(vp);
    }
    int n = 0;
    // With a valid colour only exact matches are counted, otherwise everything that is not white.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += only.isValid() ? img.pixelColor(x, y) == only : img.pixel(x, y) != QColor(Qt::white).rgb();
    return n;
}

} // namespace

// Bars need a largest value above 0 and a pie needs a sum above 0; otherwise the chart must stay
// blank.
TEST_F(ThemeMapServer, ChartsDrawNothingForValuesThatGiveNoSize)
{
    ParamSet.ObjectViewMode = true;
    auto *bars = static_cast<TThemeMap_BarChart *>(Map(kLoads));
    man->Active(bars->fId);
    ASSERT_FALSE(bars->objsValues.empty());
    const TSchemObject *o = bars->objsValues.front().Obj;
    // Painting is shown to work with the loaded values first, so that the zeros below mean
    // something.
    EXPECT_GT(Painted(*bars, o), 0);
    // With -2 as both value and maximum the plain ratio would be 1, a bar of full height, so the
    // sign has to be checked as well as zero.
    for (double largest : {0.0, -2.0}) {
        for (auto &v : bars->objsValues)
            v.values.assign(1, largest);
        bars->maxValues.assign(1, largest);
        EXPECT_EQ(Painted(*bars, o), 0) << largest;
    }

    auto *pie = static_cast<TThemeMap_CircleChart *>(Map(kPie));
    man->Active(pie->fId);
    ASSERT_FALSE(pie->objsValues.empty());
    // The reference survives the resize below, because shrinking a vector leaves its front element
    // in place.
    TThemeMap_ChartValue &first = pie->objsValues.front();
    const TSchemObject *pipe = first.Obj;
    // One chart is kept, so that pies of neighbouring pipes cannot add pixels to the picture.
    pie->objsValues.resize(1);
    first.values = {1, 1};
    first.summValues = 2;
    pie->penWidth = 2;
    EXPECT_GT(Painted(*pie, pipe, Qt::black), 0) << "the outline";
    // A pen of width 0 still draws a thin line in Qt, so the map has to leave the outline out
    // itself.
    pie->penWidth = 0;
    EXPECT_EQ(Painted(*pie, pipe, Qt::black), 0) << "no outline at width 0";
    EXPECT_GT(Painted(*pie, pipe), 0);
    // The values -1 and 1 add up to 0, and a share of 0 cannot be computed.
    first.values = {-1, 1};
    first.summValues = 0;
    EXPECT_EQ(Painted(*pie, pipe), 0) << "no slices when the values add up to nothing";
}

namespace {

// The 120 x 120 picture a map paints, white before, with the element's centre at (60, 60).
QImage PaintedImage(TThemeMap &m, const TSchemObject *o)
{
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams vp;
    vp.Cnv = &p;
    vp.dScale = 1;
    const TRealPoint c = o->CenterMass(-1);
    vp.DeltaX = int(std::lround(c.X)) - 60;
    vp.DeltaY = int(std::lround(c.Y)) - 60;
    m.Paint(vp);
    return img;
}

// Pixels of a colour inside and outside a box.
std::pair<int, int> ColourInBox(const QImage &img, const QColor &c, const QRect &box)
{
    // Colours must match exactly, so edge pixels blended by smoothing count neither inside nor
    // outside.
    int in = 0, out = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                ++(box.contains(x, y) ? in : out);
    return {in, out};
}

// QColor takes red first, while the maps' colour numbers hold red in the lowest byte: 0x0000FF
// there is kRed here.
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0);

} // namespace

// Slices run counter-clockwise from 3 o'clock; the percent captions read "25,0" at 0.4 of the
// radius on each slice's middle; a field of value 0 gets no slice and no caption.
TEST_F(ThemeMapServer, PieSlicesStartAtThreeOClockWithTheirSharesAsCaptions)
{
    ParamSet.ObjectViewMode = true;
    auto *pie = static_cast<TThemeMap_CircleChart *>(Map(kPie));
    // Captions are made while the data loads, so they have to be switched on before the
    // activation.
    for (const auto &f : pie->fFields)
        f->ShowValue = true;
    // one pipe of the active network without a supply diameter
    const std::vector<TSchemObject *> pipes = Pipes(Man().ActiveNetwork.Id);
    ASSERT_GE(pipes.size(), 2u);
    const int bare = pipes.front()->Id();
    // The second field of this map is the diameter, so this pipe is left with one slice.
    srv.Exec(QStringLiteral("UPDATE UchInfo SET DiamP = 0 WHERE Id = ?"), {bare});
    man->Active(pie->fId);
    ASSERT_FALSE(pie->objsValues.empty());
    int withZero = 0;
    for (const TThemeMap_ChartValue &v : pie->objsValues) {
        // There is one slot per field even where no caption is made, which keeps the indexes of
        // captions and values in step.
        ASSERT_EQ(v.Caps.size(), 2u);
        if (v.Obj && v.Obj->Id() == bare) {
            ++withZero;
            EXPECT_EQ(v.values[1], 0);
            EXPECT_EQ(v.Caps[1], nullptr) << "no caption for a value of 0";
            ASSERT_NE(v.Caps[0], nullptr);
            // The length is the only value left, so its share is the whole.
            EXPECT_EQ(v.Caps[0]->GetCaption(), QLocale().toString(100.0, 'f', 1));
        }
    }
    EXPECT_EQ(withZero, 1);

    // The rest of the test needs a chart with both captions, so pipes lacking one are removed.
    pie->objsValues.erase(std::remove_if(pie->objsValues.begin(), pie->objsValues.end(),
                                         [&](const TThemeMap_ChartValue &v) { return !v.Caps[0] || !v.Caps[1]; }),
                          pie->objsValues.end());
    ASSERT_FALSE(pie->objsValues.empty());
    pie->objsValues.resize(1);
    TThemeMap_ChartValue &v = pie->objsValues.front();
    v.values = {1, 3};
    v.summValues = 4;
    // The values were changed by hand, so the captions are worked out again: 1 of 4 is 25 percent
    // and 3 of 4 is 75.
    pie->AfterLoad();
    EXPECT_EQ(v.Caps[0]->GetCaption(), QStringLiteral("25,0"));
    EXPECT_EQ(v.Caps[1]->GetCaption(), QStringLiteral("75,0"));
    pie->radius = 40;
    // Without an outline the slice colours are not disturbed at the borders.
    pie->penWidth = 0;
    pie->fFields[0]->Color = 0x0000FF; // red
    pie->fFields[1]->Color = 0xFF0000; // blue
    for (const auto &f : pie->fFields) {
        f->Font.Color = 0x00FF00; // green text
        f->Font.Size = 9;
    }
    const QImage img = PaintedImage(*pie, v.Obj);
    // Samples lie at 34 of the radius 40, outside the captions near 16. Rows grow downwards, so
    // the sine is subtracted: 45 degrees gives the point (84, 36).
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        return img.pixelColor(60 + int(std::lround(std::cos(a) * 34)), 60 - int(std::lround(std::sin(a) * 34)));
    };
    // the quarter of the first field from 3 to 12 o'clock, the rest the second's
    EXPECT_EQ(at(10), kRed);
    EXPECT_EQ(at(45), kRed);
    EXPECT_EQ(at(80), kRed);
    EXPECT_EQ(at(100), kBlue);
    EXPECT_EQ(at(200), kBlue);
    // Just below 3 o'clock the second slice closes the circle.
    EXPECT_EQ(at(-10), kBlue);
    // Caption texts stand on the slices' middles at 0.4 of the radius: (71, 49) and (49, 71).
    // Without any font nothing is drawn, and nothing is asserted of it.
    const auto [first, elsewhere] = ColourInBox(img, kGreen, QRect(QPoint(52, 38), QPoint(90, 60)));
    const auto [second, _] = ColourInBox(img, kGreen, QRect(QPoint(30, 60), QPoint(68, 82)));
    // The pixels outside the first box include those in the second, so the difference is what lies
    // in neither.
    EXPECT_EQ(elsewhere - second, 0) << "caption pixels away from the slices' middles";
    // Either both captions are drawn or, without a font, neither.
    EXPECT_EQ(first > 0, second > 0);
}

// Vertical bars stand side by side on the element's centre, outlined in their field's colour, with
// their captions turned along them at the middle of each bar; horizontal bars grow to the right.
TEST_F(ThemeMapServer, BarsStandOnTheCentreInTheirColourWithTurnedCaptions)
{
    ParamSet.ObjectViewMode = true;
    auto *bars = static_cast<TThemeMap_BarChart *>(Map(kLoads));
    for (const auto &f : bars->fFields)
        f->ShowValue = true;
    ASSERT_EQ(bars->orientation, 0);
    man->Active(bars->fId);
    // Charts without an element or a caption are removed, since the checks below dereference both.
    bars->objsValues.erase(std::remove_if(bars->objsValues.begin(), bars->objsValues.end(),
                                          [](const TThemeMap_ChartValue &v) { return !v.Obj || v.Caps.empty() || !v.Caps[0]; }),
                           bars->objsValues.end());
    ASSERT_FALSE(bars->objsValues.empty());
    bars->objsValues.resize(1);
    TThemeMap_ChartValue &v = bars->objsValues.front();
    // The captions got their quarter turn while loading, in line with the vertical orientation.
    EXPECT_EQ(v.Caps[0]->IntAngle(), 90);
    // Value 5 against a maximum of 10 makes half of the height 80, which is 40 pixels.
    v.values = {5};
    bars->maxValues = {10};
    bars->barHeight = 80;
    bars->barWidth = 10;
    bars->fFields[0]->Color = 0x0000FF;
    bars->fFields[0]->Font.Color = 0x00FF00;
    bars->fFields[0]->Font.Size = 8;
    // Five digits make the text clearly longer than it is high, so its turn can be told from its
    // bounding box.
    v.Caps[0]->SetCaption(QStringLiteral("12345"));
    QImage img = PaintedImage(*bars, v.Obj);
    // a bar of 10 x 40 pixels: columns 55..64, rows 20..59
    for (const QPoint p : {QPoint(55, 20), QPoint(64, 20), QPoint(55, 59), QPoint(64, 59)})
        EXPECT_EQ(img.pixelColor(p), kRed) << p.x() << ',' << p.y();
    for (const QPoint p : {QPoint(54, 40), QPoint(65, 40), QPoint(60, 19), QPoint(60, 60)})
        EXPECT_EQ(img.pixelColor(p), QColor(Qt::white)) << p.x() << ',' << p.y();
    EXPECT_EQ(ColourInBox(img, QColor(Qt::black), img.rect()).first, 0) << "no black outline";
    // the turned caption: taller than wide, around the bar's middle (60, 40) (nothing drawn and
    // nothing asserted without a font)
    QRect text;
    // The box of the green pixels grows by union; it stays null when no text was drawn.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == kGreen)
                text |= QRect(x, y, 1, 1);
    if (!text.isNull()) {
        EXPECT_GT(text.height(), text.width());
        EXPECT_NEAR(text.center().x(), 60, 3);
        EXPECT_NEAR(text.center().y(), 40, 3);
    }

    bars->orientation = 1;
    // The orientation is changed after loading, so the caption's angle has to be set back by hand.
    v.Caps[0]->UpdateAngle(0, false);
    // A single digit stays near the middle of the bar and leaves the tested corners free.
    v.Caps[0]->SetCaption(QStringLiteral("1"));
    img = PaintedImage(*bars, v.Obj);
    // to the right of the centre: columns 60..99, rows 55..64
    for (const QPoint p : {QPoint(60, 55), QPoint(99, 55), QPoint(60, 64), QPoint(99, 64)})
        EXPECT_EQ(img.pixelColor(p), kRed) << p.x() << ',' << p.y();
    for (const QPoint p : {QPoint(59, 60), QPoint(100, 60), QPoint(70, 54), QPoint(70, 65)})
        EXPECT_EQ(img.pixelColor(p), QColor(Qt::white)) << p.x() << ',' << p.y();
}

// Uses the loaded values untouched: the caption is the field's share of the sum times 100, with
// one decimal in the default locale.
TEST_F(ThemeMapServer, PieCaptionsShowSharesInPercent)
{
    ParamSet.ObjectViewMode = true;
    auto *pie = static_cast<TThemeMap_CircleChart *>(Map(kPie));
    for (const auto &f : pie->fFields)
        f->ShowValue = true;
    man->Active(pie->fId);
    ASSERT_FALSE(pie->objsValues.empty());
    const TThemeMap_ChartValue &v = pie->objsValues.front();
    ASSERT_EQ(v.Caps.size(), 2u);
    ASSERT_TRUE(v.Caps[0] && v.Caps[1]);
    ASSERT_GT(v.summValues, 0);
    EXPECT_EQ(v.Caps[0]->GetCaption(), QLocale().toString(v.values[0] / v.summValues * 100, 'f', 1));
    // a caption for every value but 0
    int shown = 0;
    for (const TThemeMap_ChartValue &c : pie->objsValues)
        shown += int(std::count_if(c.values.begin(), c.values.end(), [](double x) { return x != 0; }));
    // The map's total must agree with the values counted here, so zeros make no captions anywhere
    // in the map.
    EXPECT_EQ(pie->CapsCount(), shown);
}

// Drives the form with real mouse clicks and collects what it passes to AddValue.
TEST_F(ThemeMapServer, ThePickerHandsBackTheTickedEntriesInListOrder)
{
    // The table is refilled, so the row numbers in the cases are known: row 0 is id 1 and row 3 is
    // id 4.
    srv.Exec(QStringLiteral("DELETE FROM TKTypes"));
    srv.Exec(QStringLiteral("INSERT INTO TKTypes (Id, Caption) VALUES (1, 'Камера'), (2, 'Колодец'), (3, 'Павильон'), (4, 'Тоннель')"));
    const QString query = QStringLiteral("SELECT Id, Caption AS Cap FROM TKTypes ORDER BY Id");
    using TCall = std::pair<QString, int>;
    const struct
    {
        const char *name;
        std::vector<int> ticked; // rows ticked one by one, in this order
        int button;              // 0 "Добавить", 1 tick all then "Добавить", 2 tick all, untick all, "Добавить", 3 closed
        std::vector<TCall> calls;
    } cases[] = {
        {"two ticked last first", {2, 0}, 0, {{QStringLiteral("Камера"), 1}, {QStringLiteral("Павильон"), 3}}},
        {"none ticked", {}, 0, {}},
        {"all", {}, 1,
         {{QStringLiteral("Камера"), 1}, {QStringLiteral("Колодец"), 2}, {QStringLiteral("Павильон"), 3}, {QStringLiteral("Тоннель"), 4}}},
        {"all then none", {1}, 2, {}},
        {"ticked, then closed", {1, 3}, 3, {}},
    };
    for (const auto &c : cases) {
        TGetDictionaryValueForm f(nullptr, query);
        std::vector<TCall> calls;
        // The callback writes to a list made anew for each case, so calls from different forms do
        // not mix.
        f.AddValue = [&calls](const QString &Cap, int Id) { calls.emplace_back(Cap, Id); };
        f.show();
        ASSERT_EQ(f.ValuesLB->count(), 4) << c.name;
        EXPECT_EQ(f.ValuesLB->item(3)->text(), QStringLiteral("Тоннель"));
        for (int row : c.ticked) {
            QListWidgetItem *it = f.ValuesLB->item(row);
            // The form is already shown at this point, so the list can tell where a row lies.
            const QRect r = f.ValuesLB->visualItemRect(it);
            // The check box sits at the row's left end.
            QTest::mouseClick(f.ValuesLB->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
            // Stops at once if a click missed the box, as the comparison below would then blame
            // the form's result.
            ASSERT_EQ(it->checkState(), Qt::Checked) << c.name << " row " << row;
        }
        if (c.button == 1 || c.button == 2)
            QTest::mouseClick(f.CheckAllKontsBtn, Qt::LeftButton);
        // Case 2 has passed through the block above too, so it unticks what was just ticked,
        // including the row clicked by hand.
        if (c.button == 2)
            QTest::mouseClick(f.UncheckAllKontsBtn, Qt::LeftButton);
        // Closing the window hands nothing over, even with rows ticked.
        if (c.button == 3)
            f.close();
        else
            QTest::mouseClick(f.AddValueBtn, Qt::LeftButton);
        // Rows 2 and 0 were ticked in that order, yet ids 1 and 3 are expected: the list's order
        // decides, not that of the clicks.
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_FALSE(f.isVisible()) << c.name;
    }
}

// With no rows the add button makes no call and still closes the form.
TEST_F(ThemeMapServer, APickerOverAnEmptyBookOnlyCloses)
{
    srv.Exec(QStringLiteral("DELETE FROM TKTypes"));
    TGetDictionaryValueForm f(nullptr, QStringLiteral("SELECT Id, Caption AS Cap FROM TKTypes"));
    int calls = 0;
    f.AddValue = [&calls](const QString &, int) { ++calls; };
    f.show();
    EXPECT_EQ(f.ValuesLB->count(), 0);
    QTest::mouseClick(f.AddValueBtn, Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(f.isVisible());
}
