// Report templates: band layout and order, JSON storage, data source records and fetched values,
// page generation and text evaluation.
#include "PrintTestKit.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "formula/Calculator.h"
#include "model/MetaElements.h"
#include "print/report/VLReportPage.h"
#include "print/report/VLReportTextObject.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

namespace {

// Fixture for templates built in memory. It connects no server: rows are either put straight into
// rs.dsValues by Rows or delivered by a feed, then BuildPages makes the pages and Layout turns
// them into strings that can be compared.
class ReportShablonTest : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the resolution is pinned and owner exists before
    // rs receives its address. Keep pin and owner declared ahead of rs.
    ReportShablonTest() : pin(96), rs(&owner) {}
    void SetUp() override
    {
        MessageHook = [this](const QString &m) { messages << m; };
        saved = ReportActiveState;
        ReportActiveState = [] {
            TReportActiveState s;
            // This is the value that [$объект] takes in the evaluated texts.
            s.Object = QStringLiteral("Демо");
            return s;
        };
    }
    void TearDown() override
    {
        MessageHook = nullptr;
        ReportActiveState = saved;
    }
    TReportDetailBand *Detail(double HeightMM, const QString &Ds = {})
    {
        // Clears the selection first, so that the new detail band does not depend on what the test
        // had selected before. Tests that need a height in pixels pass 0 and set the height
        // afterwards.
        rs.SetActiveObject(nullptr);
        auto *b = static_cast<TReportDetailBand *>(rs.CreateBand(rbtDetail));
        b->SetHeightMM(HeightMM);
        b->setDataSource(Ds);
        return b;
    }
    static TReportTextObject *AddText(TReportBand *B, const QString &Text)
    {
        // The cast relies on rbotText producing a text object. The result leads back to its band
        // through the band member, which the generation tests use to set the height in the same
        // statement.
        auto *t = static_cast<TReportTextObject *>(B->CreateObject(rbotText, {0, 0}, {100, 10}));
        t->SetText(Text);
        return t;
    }
    // The order of Fields matters: the values given to Rows are matched to them by position.
    TReportDataSource *Source(const QString &Name, const QStringList &Fields)
    {
        TReportDataSource *d = rs.AddDataSource();
        d->Name = Name;
        for (const QString &f : Fields)
            d->AddField(f);
        return d;
    }
    // Rows given directly, as a fetch leaves them: each row's values in field order.
    TReportDSRows *Rows(const TReportDataSource *Ds, const QList<QStringList> &Values)
    {
        // Slots of dsValues run parallel to the template's top-level sources. The count is only
        // ever raised here, so rows already given for other sources remain.
        if (rs.dsValues.Count() < rs.dsCount())
            rs.dsValues.SetCount(rs.dsCount());
        int slot = 0;
        // Ds has to be a top-level source of rs, because finding it is the only thing that ends
        // this loop.
        while (rs.GetDataSource(slot) != Ds)
            ++slot;
        auto list = std::make_unique<TReportDSRows>(Ds);
        for (const QStringList &v : Values) {
            // r0 carries on across calls, so ids do not repeat within a test: three rows get 100
            // to 102 and the next call starts at 103. Values are then written by the row index
            // that AddRow returns.
            const int r = list->AddRow(r0++, int(v.size()));
            for (int i = 0; i < v.size(); ++i)
                list->UpdateRowValue(r, i, v[i]);
        }
        // The pointer is taken before the move. From then on dsValues owns the list, so callers
        // may add child rows through the pointer but must not delete it.
        TReportDSRows *raw = list.get();
        rs.dsValues.SetData(slot, std::move(list));
        return raw;
    }
    // Every page as "n: kind(text|text) ..." in placing order.
    QStringList Layout() const
    {
        QStringList pages;
        for (int i = 0; i < rs.pagesCount(); ++i) {
            const TReportPage *p = rs.GetPage(i);
            QStringList bands;
            for (const auto &b : p->bands) {
                QStringList texts;
                for (const auto &o : b->objects)
                    if (auto *t = dynamic_cast<TReportTextObject *>(o.get()))
                        texts << t->Text();
                // Each band yields exactly one entry: its texts joined by a bar, or the name of
                // its kind if it has no text object. A band without text therefore still shows in
                // the result.
                bands << (texts.isEmpty() ? ReportBandTypeName(b->bandType()) : texts.join(QLatin1Char('|')));
            }
            pages << QStringLiteral("%1: %2").arg(p->number()).arg(bands.join(QStringLiteral(", ")));
        }
        return pages;
    }

    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    QStringList messages;
    std::function<TReportActiveState()> saved;
    int r0 = 100;
};

// --- The document ------------------------------------------------------------------------------

TEST_F(ReportShablonTest, BandsAreLaidOutUnderCaptionStripsTenApart)
{
    struct Case
    {
        const char *name;
        bool reportTitle, pageTitle, pageFooter, reportFooter;
        int details;
        bool child;
    };
    // The rows cover single bands alone, details alone and a mix with a chain of child bands,
    // since each band's position depends on all those above it.
    const Case cases[] = {
        {"title only", true, false, false, false, 0, false},
        {"every single band", true, true, true, true, 0, false},
        {"details with a child chain", false, true, false, true, 2, true},
        {"nothing but details", false, false, false, false, 3, false},
    };
    for (const Case &c : cases) {
        TReportShablon t(&owner);
        t.SetLeftMargin(MMToPix(15));
        if (c.reportTitle)
            t.CreateBand(rbtReportTitle)->SetHeight(40);
        if (c.pageTitle)
            t.CreateBand(rbtPageTitle)->SetHeight(30);
        for (int i = 0; i < c.details; ++i) {
            t.SetActiveObject(nullptr);
            TReportBand *d = t.CreateBand(rbtDetail);
            d->SetHeight(25);
            if (c.child && i == 0) {
                // A child band is hung under the active object, and a new band becomes active
                // itself. The second call therefore hangs its band under the first child, giving a
                // chain of two.
                t.SetActiveObject(d);
                t.CreateBand(rbtChild)->SetHeight(15);
                t.CreateBand(rbtChild)->SetHeight(12);
            }
        }
        if (c.pageFooter)
            t.CreateBand(rbtPageFooter)->SetHeight(20);
        if (c.reportFooter)
            t.CreateBand(rbtReportFooter)->SetHeight(22);
        std::vector<TReportBand *> order;
        // Flattens the bands into the order seen on screen: each detail is followed at once by its
        // whole chain. For bands of other kinds the cast gives null and the inner loop does not
        // run.
        for (TReportBand *b : t.BandsInOrder()) {
            order.push_back(b);
            for (auto *d = dynamic_cast<TReportDetailBand *>(b); d && d->Child(); d = d->Child())
                order.push_back(d->Child());
        }
        // Here y is where the caption strip of the next band begins. A title 40 high starts at y +
        // 20 and ends at y + 60, and the next strip starts at y + 70: 20 for the strip and 10 of
        // free space.
        double y = t.TopMargin;
        for (TReportBand *b : order) {
            EXPECT_DOUBLE_EQ(b->Rect.Top, y + 20) << c.name << " " << ReportBandTypeName(b->bandType()).toStdString();
            EXPECT_DOUBLE_EQ(b->Rect.Bottom, b->Rect.Top + b->GetHeight()) << c.name;
            EXPECT_DOUBLE_EQ(b->Rect.Left, MMToPix(15)) << c.name;
            EXPECT_DOUBLE_EQ(b->Rect.Right, t.PageWidth - t.RightMargin) << c.name;
            y += b->GetHeight() + 30;
        }
    }
}

// Whether CreateBand(rbtChild) succeeds depends only on the active object here; a refusal is a
// null result, not an exception.
TEST_F(ReportShablonTest, AChildBandComesOnlyFromADetailOrChildBand)
{
    TReportBand *title = rs.CreateBand(rbtReportTitle);
    rs.SetActiveObject(title);
    EXPECT_EQ(rs.CreateBand(rbtChild), nullptr);
    TReportBand *d = Detail(10);
    // The object lies inside a detail band, yet selecting it is not enough: the band itself has to
    // be active.
    TReportBandObject *obj = d->CreateObject(rbotText, {0, 0}, {10, 10});
    rs.SetActiveObject(obj);
    EXPECT_EQ(rs.CreateBand(rbtChild), nullptr) << "a band object";
    rs.SetActiveObject(d);
    TReportBand *child = rs.CreateBand(rbtChild);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->bandType(), rbtChild);
    // The new child is now active, so the next call extends the chain without another
    // SetActiveObject.
    EXPECT_EQ(rs.ActiveObject(), child);
    TReportBand *grand = rs.CreateBand(rbtChild);
    ASSERT_NE(grand, nullptr) << "a child band carries a chain";
    EXPECT_EQ(static_cast<TReportDetailBand *>(child)->Child(), grand);
    EXPECT_EQ(rs.CreateBand(rbtReportTitle), nullptr) << "a second report title";
}

TEST_F(ReportShablonTest, DeletingAndMovingDetailBandsKeepsTheOthersInOrder)
{
    TReportBand *a = Detail(10), *b = Detail(10), *c = Detail(10);
    auto order = [&] {
        // Spells the detail bands by index as letters. An unexpected band would show as '?', and
        // since the page title added later does not, titles are not counted by bandsCount.
        QString s;
        for (int i = 0; i < rs.bandsCount(); ++i)
            s += rs.GetBand(i) == a ? 'a' : rs.GetBand(i) == b ? 'b' : rs.GetBand(i) == c ? 'c' : '?';
        return s;
    };
    struct Step
    {
        TReportBand *active;
        bool (TReportShablon::*op)();
        bool result;
        const char *after;
    };
    // Each row starts from the order the previous one left. UpBand moves towards the higher index
    // and DownBand towards the lower: on abc, UpBand turns a into the second band, bac, and fails
    // for c, which is already last.
    const Step steps[] = {
        {c, &TReportShablon::UpBand, false, "abc"},     {a, &TReportShablon::DownBand, false, "abc"},
        {a, &TReportShablon::UpBand, true, "bac"},      {c, &TReportShablon::DoFirstBand, true, "cba"},
        {c, &TReportShablon::DoLastBand, true, "bac"},  {c, &TReportShablon::DownBand, true, "bca"},
    };
    for (const Step &s : steps) {
        rs.SetActiveObject(s.active);
        EXPECT_EQ((rs.*s.op)(), s.result) << s.after;
        EXPECT_EQ(order(), QString::fromLatin1(s.after));
    }
    TReportBand *title = rs.CreateBand(rbtPageTitle);
    rs.SetActiveObject(title);
    EXPECT_FALSE(rs.UpBand()) << "not a detail band";
    // The title is the active object at this point, not c. Deleting c clears the selection all the
    // same and lays the remaining bands out again.
    rs.DeleteBand(c);
    EXPECT_EQ(order(), QStringLiteral("ba"));
    EXPECT_EQ(rs.ActiveObject(), nullptr);
    EXPECT_DOUBLE_EQ(rs.GetBand(0)->Rect.Top, title->Rect.Bottom + 30) << "laid out again";
    // DeleteBand takes the single bands as well as the details.
    rs.DeleteBand(title);
    EXPECT_FALSE(rs.HasPageTitle());
}

TEST_F(ReportShablonTest, OrientationSwapsThePageAndMillimetresConvert)
{
    rs.SetPageHeightMM(297);
    // Sizes are kept in pixels: 297 mm at 96 per inch is about 1122.52.
    EXPECT_NEAR(rs.PageHeight, 96 * 297 / 25.4, 1e-9);
    EXPECT_DOUBLE_EQ(rs.PageHeightMM(), 297.0);
    const double w = rs.PageWidth, h = rs.PageHeight;
    rs.SetOrientation(1);
    EXPECT_DOUBLE_EQ(rs.PageWidth, h);
    EXPECT_DOUBLE_EQ(rs.PageHeight, w);
    rs.SetOrientation(1);
    EXPECT_DOUBLE_EQ(rs.PageWidth, h) << "the same orientation changes nothing";
    // An orientation outside the known values is ignored, leaving the current one.
    rs.SetOrientation(7);
    EXPECT_EQ(rs.Orientation(), 1);
}

TEST_F(ReportShablonTest, AGridStepBelowOneMillimetreIsRefused)
{
    const double step = rs.GridStep;
    // Each refused value gives one message and leaves the old step, hence three messages in all.
    for (double mm : {0.0, -5.0, 0.5}) {
        rs.SetGridStepMM(mm);
        EXPECT_DOUBLE_EQ(rs.GridStep, step) << mm;
    }
    EXPECT_EQ(messages.size(), 3);
    rs.SetGridStepMM(5);
    EXPECT_NEAR(rs.GridStepMM(), 5, 1e-9);
    // A step of nothing draws no grid (and does not hang).
    rs.GridStep = 0;
    QImage img(400, 400, QImage::Format_RGB32);
    // The painter is declared after the image so that it is destroyed first; a QPainter must not
    // outlive the device it draws on.
    QPainter p(&img);
    TSchemViewParams v;
    v.Cnv = &p;
    rs.Draw(v);
}

// --- Storage -------------------------------------------------------------------------------------

TEST_F(ReportShablonTest, JsonRoundTripOfEveryBandKindAndNestedSources)
{
    // Each band's text is the name of its own kind, so bands mixed up in storage would change the
    // JSON.
    for (TReportBandType t : {rbtReportTitle, rbtPageTitle, rbtPageFooter, rbtReportFooter})
        AddText(rs.CreateBand(t), ReportBandTypeName(t));
    TReportDetailBand *d = Detail(12, QStringLiteral("Камеры"));
    AddText(d, QStringLiteral("[#Камеры.Код]"));
    // The first child created below becomes active, so the second one hangs under it and the
    // stored detail carries a chain of two.
    rs.SetActiveObject(d);
    rs.CreateBand(rbtChild)->setDataSource(QStringLiteral("Задвижки"));
    rs.CreateBand(rbtChild);
    TReportDataSource *ds = Source(QStringLiteral("Камеры"), {QStringLiteral("Код"), QStringLiteral("Длина")});
    ds->ObjType = 3;
    ds->AreaType = 1;
    ds->Konturs = QStringLiteral("1,2");
    ds->QueryWhere = QStringLiteral("[Длина]>2");
    // The two nested sources have no children of their own, which lets the test see that an empty
    // child list is left out of the JSON.
    ds->AddChild()->Name = QStringLiteral("Задвижки");
    ds->AddChild()->Name = QStringLiteral("Люки");
    rs.SetOrientation(1);
    rs.Color = 0x00FF00;

    const QString json = rs.AsJSON();
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    EXPECT_TRUE(json.contains(QStringLiteral("Камеры"))) << "non-ASCII written as is";
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    const QStringList keys{"color", "frame", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "Orientation", "PageWidth",
                           "PageHeight", "reportTitleBand", "reportFooterBand", "pageTitleBand", "pageFooterBand", "bands", "ds"};
    // Compares the number of keys, 15, so a new top-level member of the format has to be added to
    // the list above.
    EXPECT_EQ(QStringList(o.keys()).size(), keys.size());
    const QJsonObject dj = o.value(QLatin1String("ds")).toArray().first().toObject();
    EXPECT_EQ(dj.value(QLatin1String("Fields")).toString(), QStringLiteral("Код#Длина"));
    EXPECT_EQ(dj.value(QLatin1String("childs")).toArray().size(), 2);
    EXPECT_FALSE(dj.value(QLatin1String("childs")).toArray().first().toObject().contains(QLatin1String("childs")));

    TReportShablon back;
    back.FromJSON(json);
    // Comparing the text of a second write covers all stored members at once. Parent links are not
    // part of the text, so the reader has to restore them, which is checked separately below.
    EXPECT_EQ(back.AsJSON(), json);
    EXPECT_EQ(back.Orientation(), 1);
    ASSERT_EQ(back.dsCount(), 1);
    EXPECT_EQ(back.GetDataSource(0)->GetChild(1)->Name, QStringLiteral("Люки"));
    EXPECT_EQ(back.GetDataSource(0)->GetChild(1)->Parent(), back.GetDataSource(0));
}

TEST_F(ReportShablonTest, AnEmptyTemplateKeepsThePageKeysOnly)
{
    const QJsonObject o = QJsonDocument::fromJson(rs.AsJSON().toUtf8()).object();
    // Absent bands and sources leave no key at all, rather than a null or an empty array.
    for (const char *k : {"bands", "ds", "reportTitleBand", "pageFooterBand"})
        EXPECT_FALSE(o.contains(QLatin1String(k))) << k;
    TReportShablon back;
    back.FromJSON(rs.AsJSON());
    EXPECT_EQ(back.AsJSON(), rs.AsJSON());
}

TEST_F(ReportShablonTest, MarginsSurviveLoadingAtAnotherResolution)
{
    rs.SetLeftMarginMM(10);
    rs.SetTopMarginMM(12.5);
    const QString json = rs.AsJSON();
    for (double ppi : {72.0, 120.0, 144.0}) {
        // The resolution is changed before back is built and read, while the JSON was written at
        // 96. Stored margins must therefore not be pixel counts.
        TPinnedPpi other(ppi);
        TReportShablon back;
        back.FromJSON(json);
        // The tolerance allows for rounding in the stored millimetres. In pixels the same 10 mm
        // become about 28.35 at 72 per inch and 56.69 at 144.
        EXPECT_NEAR(back.LeftMarginMM(), 10, 0.005) << ppi;
        EXPECT_NEAR(back.TopMarginMM(), 12.5, 0.005) << ppi;
        EXPECT_NEAR(back.LeftMargin, ppi * 10 / 25.4, 1e-9) << ppi;
    }
}

TEST_F(ReportShablonTest, ATextThatIsNoObjectRaises)
{
    // Covers an empty text, valid JSON that is an array, an object cut short and plain words. Each
    // must raise rather than leave an empty template.
    for (const char *bad : {"", "[1,2]", "{\"color\":", "nonsense"}) {
        TReportShablon t;
        EXPECT_THROW(t.FromJSON(QString::fromLatin1(bad)), ETextError) << bad;
    }
    TReportShablon t;
    // Each array mixes one wrong member with one object. The number and the string are skipped,
    // while even the empty object makes a source, so both counts are 1.
    t.FromJSON(QStringLiteral("{\"bands\":[1,{\"ds\":\"x\"}],\"ds\":[\"a\",{}]}"));
    EXPECT_EQ(t.bandsCount(), 1) << "members that are no objects are skipped";
    EXPECT_EQ(t.dsCount(), 1);
}

// Templates the engine keeps survive save, load and save unchanged; a page it cannot keep as it
// is is refused on loading with the value named, and the template read into stays as it was.
// The rows include what fuzzing the reader found.
TEST_F(ReportShablonTest, ATemplateIsKeptAsStoredOrRefusedNamingTheValue)
{
    struct Case
    {
        const char *what;
        const char *json;
        const char *refusal;   // a part of the refusal, or nullptr when the template is kept
    };
    // The band text has its own %1 for the width. It is filled first, and the finished band then
    // replaces the %1 of the case.
    const QString band = QStringLiteral(R"("bands":[{"type":4,"Left":10,"Top":0,"Right":200,"Bottom":6,"Height":6,"Width":%1,)"
                                        R"("objects":[{"type":0,"Left":0,"Top":0,"Right":20,"Bottom":5,"Height":5,"Width":20,"Text":"x"}]}])");
    // Margins may equal the page but not exceed it: 105 + 105 on 210 is kept, 120 + 100 is
    // refused. A missing page counts as 0 wide, so margins of 10 are too much while no margins at
    // all still pass. The page of 1e308 mm would overflow a double when converted to pixels.
    const Case cases[] = {
        {"the page narrower than its margins", R"({"LeftMargin":120,"RightMargin":100,"PageWidth":210,"PageHeight":297,%1})",
         "поля слева (120 мм) и справа (100 мм) шире страницы (210 мм)"},
        {"the page lower than its margins", R"({"TopMargin":200,"BottomMargin":100,"PageWidth":210,"PageHeight":297,%1})",
         "поля сверху (200 мм) и снизу (100 мм) выше страницы (297 мм)"},
        {"margins without a page", R"({"LeftMargin":10,"RightMargin":10,%1})", "шире страницы (0 мм)"},
        {"a negative margin", R"({"LeftMargin":-5,"PageWidth":210,"PageHeight":297,%1})", "\"LeftMargin\": -5 мм"},
        {"a page beyond any size", R"({"PageWidth":1e308,"PageHeight":297,%1})", "\"PageWidth\": 1e+308 мм"},
        {"a page wider than any sheet", R"({"PageWidth":2.5e128,"PageHeight":297,%1})", "\"PageWidth\": 2.5e+128 мм"},
        {"a margin longer than any sheet", R"({"LeftMargin":20000,"PageWidth":30000,"PageHeight":297,%1})", "\"LeftMargin\": 20000 мм"},
        {"margins filling the page", R"({"LeftMargin":105,"RightMargin":105,"TopMargin":0,"BottomMargin":0,"PageWidth":210,"PageHeight":297,%1})",
         nullptr},
        {"a band stored with a negative width", R"({"LeftMargin":10,"RightMargin":10,"PageWidth":210,"PageHeight":297,%1})", nullptr},
        {"no page at all", R"({%1})", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The width is chosen by the wording of the case: only a description containing "negative
        // width" gets -20, the others 190. Rewording that description would change what is tested.
        const QString json = QString::fromUtf8(c.json).arg(band.arg(QString::fromUtf8(c.what).contains(QLatin1String("negative width")) ? -20 : 190));
        TReportShablon t;
        // A refusal must come before anything is assigned, so the template's text is taken now and
        // compared after the exception.
        const QString before = t.AsJSON();
        if (c.refusal) {
            try {
                t.FromJSON(json);
                ADD_FAILURE() << "the template was read";
            } catch (const ETextError &e) {
                EXPECT_TRUE(e.Text().contains(QString::fromUtf8(c.refusal))) << e.Text().toStdString();
            }
            EXPECT_EQ(t.AsJSON(), before) << "a refused template changed what was read into";
            continue;
        }
        t.FromJSON(json);
        t.UpdateBandsPositions();   // as loading does
        // The first load may correct values such as the negative width, so the input itself is no
        // measure. What must be stable is the text after one load: a second round has to reproduce
        // it exactly.
        const QString once = t.AsJSON();
        TReportShablon back;
        back.FromJSON(once);
        back.UpdateBandsPositions();
        EXPECT_EQ(back.AsJSON(), once);
        const QJsonObject b = QJsonDocument::fromJson(once.toUtf8()).object().value(QLatin1String("bands")).toArray().first().toObject();
        EXPECT_GE(b.value(QLatin1String("Width")).toDouble(), 0.0);
    }
}

// --- Data sources and values ---------------------------------------------------------------

TEST_F(ReportShablonTest, FieldCodesAndChildrenOfASource)
{
    // AddField trims a code and skips an empty one, but does not remove duplicates, so three calls
    // leave two equal codes.
    TReportDataSource *d = Source(QStringLiteral("Камеры"), {QStringLiteral(" Код "), QString(), QStringLiteral("Код")});
    EXPECT_EQ(d->Fields(), (QStringList{QStringLiteral("Код"), QStringLiteral("Код")}));
    d->SetFieldsText(QString());
    EXPECT_EQ(d->FieldsCount(), 0);
    // SetFieldsText only splits at '#' and, unlike AddField, does not trim, so the second code
    // keeps its leading blank.
    d->SetFieldsText(QStringLiteral("a# b"));
    EXPECT_EQ(d->Fields(), (QStringList{QStringLiteral("a"), QStringLiteral(" b")})) << "blanks stay part of a code";
    // An index past the end gives an empty string, not an error.
    EXPECT_EQ(d->GetField(5), QString());
    TReportDataSource *c1 = d->AddChild(), *c2 = d->AddChild(), *c3 = d->AddChild();
    c2->Name = QStringLiteral("второй");
    // Deletion does not keep the order of the children: c3 takes the place of c1 and c2 stays
    // where it was. Indexes held from before may then mean another child.
    EXPECT_TRUE(d->DeleteChild(c1));
    EXPECT_EQ(d->GetChild(0), c3) << "the last moves into the freed slot";
    EXPECT_EQ(d->GetChild(1), c2);
    // The source is not among its own children, so nothing is deleted and the result is false.
    EXPECT_FALSE(d->DeleteChild(d));
    // The search goes down into child sources and ignores case for Cyrillic letters too. Deleting
    // through the template likewise reaches a nested source.
    EXPECT_EQ(rs.FindDataSource(QStringLiteral("ВТОРОЙ")), c2);
    rs.DeleteDataSource(c2);
    EXPECT_EQ(d->ChildsCount(), 1);
}

TEST_F(ReportShablonTest, ValuesAreFoundByFieldInAnyCaseAndCountedOverTheTree)
{
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код"), QStringLiteral("Длина")});
    TReportDataSource *z = k->AddChild();
    z->Name = QStringLiteral("З");
    z->AddField(QStringLiteral("Тип"));
    TReportDSRows *rows = Rows(k, {{"ТК-1", "2"}, {"ТК-2", "3"}});
    // Row r receives r + 1 child rows, so the two lists have different lengths and the total over
    // the tree is 1 + 2 = 3.
    for (int r = 0; r < 2; ++r) {
        const int c = rows->AddRowChild(r, z);
        for (int i = 0; i <= r; ++i)
            rows->Rows[r].Childs[c]->UpdateRowValue(rows->Rows[r].Childs[c]->AddRow(i, 1), 0, QStringLiteral("клин"));
    }
    EXPECT_EQ(k->FindValue(rows->GetRowPoint(1), QStringLiteral("длина")), QStringLiteral("3"));
    EXPECT_EQ(k->FindValue(rows->GetRowPoint(1), QStringLiteral("ширина")), QString());
    // A null row is allowed and reads as an empty value, the same answer as for an unknown field.
    EXPECT_EQ(k->FindValue(nullptr, QStringLiteral("код")), QString());
    EXPECT_EQ(rs.dsValues.DSRowsCount(k), 2);
    EXPECT_EQ(rs.dsValues.DSRowsCount(z), 3);
    EXPECT_EQ(rows->GetDSRows(z, 1)->RowsCount(), 2);
    // Asking for the children of a row that does not exist gives null, so callers have to check
    // the result.
    EXPECT_EQ(rows->GetDSRows(z, 7), nullptr);
    EXPECT_EQ(rs.GetValueFromDS(rows->GetRowPoint(0), QStringLiteral("к"), QStringLiteral("код")), QStringLiteral("ТК-1"));
    EXPECT_EQ(rs.GetValueFromDS(rows->GetRowPoint(0), QStringLiteral("нет"), QStringLiteral("код")), QString());
}

// The fixture connects no server, so each of these refusals has to happen while the request is
// still being prepared.
TEST_F(ReportShablonTest, AContourAreaWithoutContoursStopsTheFetchWithItsName)
{
    MetaElements.ReadUserParamsFromServer = false;
    if (MetaElements.Elements.empty())
        MetaElements.Fill();
    TReportDataSource *d = Source(QStringLiteral("Камеры"), {QStringLiteral("Код")});
    d->ObjType = 3;
    d->AreaType = 1;
    struct Case
    {
        const char *konturs, *fields;
        QString message;
    };
    // The checks are a blank contour list, a list that is not made of integers, and a field code
    // the elements do not have. The last case has valid contours, so the fetch gets as far as the
    // fields.
    const Case cases[] = {
        {" ", "Код", QStringLiteral("Не выбраны контуры в источнике данных «Камеры»")},
        {"1; DROP TABLE Schem", "Код", QStringLiteral("Контуры источника данных «Камеры» заданы неверно")},
        {"1,2", "Код#Schem.Id) OR (1=1", QStringLiteral("Поле «Schem.Id) OR (1=1» не найдено у элементов источника данных «Камеры»")},
    };
    for (const Case &c : cases) {
        messages.clear();
        d->Konturs = QString::fromUtf8(c.konturs);
        d->SetFieldsText(QString::fromUtf8(c.fields));
        EXPECT_FALSE(rs.FillDataSources()) << c.konturs;
        EXPECT_EQ(messages, QStringList{c.message});
    }
}

// --- Generation ------------------------------------------------------------------------------------

TEST_F(ReportShablonTest, PagesCarryTitlesAndFootersWhereTheyBelong)
{
    // Between the margins 480 remain. Page 1 spends 40 + 20 + 20 on titles and page footer,
    // leaving 400, or four rows of 100. Later pages have 440, and 410 with the report footer,
    // which is again four rows.
    rs.SetPageHeight(500);
    rs.SetTopMargin(10);
    rs.SetBottomMargin(10);
    AddText(rs.CreateBand(rbtReportTitle), QStringLiteral("RT"))->band->SetHeight(40);
    AddText(rs.CreateBand(rbtPageTitle), QStringLiteral("PT"))->band->SetHeight(20);
    // The total has to be right on page 1 already, although it is known only after the last page
    // has been made.
    AddText(rs.CreateBand(rbtPageFooter), QStringLiteral("[$страница]/[$колстраниц]"))->band->SetHeight(20);
    AddText(rs.CreateBand(rbtReportFooter), QStringLiteral("RF"))->band->SetHeight(30);
    TReportDetailBand *d = Detail(0, QStringLiteral("К"));
    d->SetHeight(100);
    AddText(d, QStringLiteral("[$строка]"));
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код")});

    struct Case
    {
        int rows;
        QStringList pages;
    };
    // With three rows everything fits one page: 400 less the footer's 30 leaves 370. Footers come
    // before the rows in these strings because they are placed before the page's rows.
    const Case cases[] = {
        {0, {"1: RT, PT, 1/1, RF"}},
        {3, {"1: RT, PT, 1/1, RF, 1, 2, 3"}},
        {5, {"1: RT, PT, 1/2, 1, 2, 3, 4", "2: PT, 2/2, RF, 5"}},
        {8, {"1: RT, PT, 1/2, 1, 2, 3, 4", "2: PT, 2/2, RF, 5, 6, 7, 8"}},
        {10, {"1: RT, PT, 1/3, 1, 2, 3, 4", "2: PT, 2/3, 5, 6, 7, 8", "3: PT, 3/3, RF, 9, 10"}},
    };
    for (const Case &c : cases) {
        QList<QStringList> values;
        for (int i = 0; i < c.rows; ++i)
            values << QStringList{QString::number(i)};
        // New rows replace the previous list in the same slot, and BuildPages has to start afresh,
        // as the exact page list shows.
        Rows(k, values);
        rs.BuildPages();
        EXPECT_EQ(Layout(), c.pages) << c.rows;
    }
    // Footers sit on the bottom margin: the report footer last, the page footer above it.
    const TReportPage *last = rs.GetPage(rs.pagesCount() - 1);
    // On a page 500 high with a margin of 10, the report footer takes 460 to 490 and the page
    // footer 440 to 460.
    double pf = 0, rf = 0;
    for (const auto &b : last->bands) {
        if (b->bandType() == rbtPageFooter)
            pf = b->Rect.Top;
        if (b->bandType() == rbtReportFooter)
            rf = b->Rect.Top;
    }
    EXPECT_EQ(rf, 500 - 10 - 30);
    EXPECT_EQ(pf, 500 - 10 - 50);
}

TEST_F(ReportShablonTest, TheReportFooterIsPlacedWhenNoPageGotMarkedLast)
{
    rs.SetPageHeight(300);
    rs.SetTopMargin(0);
    rs.SetBottomMargin(0);
    AddText(rs.CreateBand(rbtReportFooter), QStringLiteral("RF"))->band->SetHeight(50);
    TReportDetailBand *d = Detail(0, QStringLiteral("К"));
    d->SetHeight(100);
    AddText(d, QStringLiteral("[$строка]"));
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код")});
    // Three rows fill the first page only because no room was kept there for the footer.
    Rows(k, {{"a"}, {"b"}, {"c"}});
    // Three rows of 100 use up the height of 300, so the footer of 50 has no room left and must
    // get a second page to itself.
    rs.BuildPages();
    EXPECT_EQ(Layout(), (QStringList{QStringLiteral("1: 1, 2, 3"), QStringLiteral("2: RF")}));
}

TEST_F(ReportShablonTest, DetailAndChildBandsInterleaveAndTheRowRestarts)
{
    TReportDetailBand *d = Detail(5, QStringLiteral("К"));
    AddText(d, QStringLiteral("К[$строка]:[#К.Код]"));
    rs.SetActiveObject(d);
    TReportBand *c = rs.CreateBand(rbtChild);
    c->SetHeightMM(5);
    c->setDataSource(QStringLiteral("З"));
    // One text gathers the cases: the row number and count of the child list, the child's own
    // value, the value of the parent row and a source with no rows, which yields nothing.
    AddText(c, QStringLiteral("З[$строка]/[$колстрок]:[#З.Тип]@[#К.Код][#Чужой.Код]"));
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код")});
    TReportDataSource *z = k->AddChild();
    z->Name = QStringLiteral("З");
    z->AddField(QStringLiteral("Тип"));
    Source(QStringLiteral("Чужой"), {QStringLiteral("Код")});
    TReportDSRows *rows = Rows(k, {{"a"}, {"b"}, {"c"}});
    // Each parent row gets two children numbered r * 2 + i, so t0 to t5 are distinct and a child
    // printed under the wrong parent would show.
    for (int r = 0; r < 3; ++r) {
        TReportDSRows &child = *rows->Rows[r].Childs[rows->AddRowChild(r, z)];
        for (int i = 0; i < 2; ++i)
            child.UpdateRowValue(child.AddRow(i, 1), 0, QStringLiteral("t%1").arg(r * 2 + i));
    }
    rs.BuildPages();
    EXPECT_EQ(Layout(), QStringList{QStringLiteral("1: К1:a, З1/2:t0@a, З2/2:t1@a, К2:b, З1/2:t2@b, З2/2:t3@b, К3:c, З1/2:t4@c, "
                                                   "З2/2:t5@c")});
    // The template's own texts stay as written.
    EXPECT_EQ(static_cast<TReportTextObject *>(d->GetObject(0))->Text(), QStringLiteral("К[$строка]:[#К.Код]"));
}

// Three sources nested and fed from a tree: each level's rows are asked under the row above it,
// found by name at any depth, and the bands nest the same way.
TEST_F(ReportShablonTest, FedSourcesNestToAnyDepthUnderTheirParentRows)
{
    TReportDetailBand *d = Detail(5, QStringLiteral("A"));
    AddText(d, QStringLiteral("[#A.Cap]"));
    rs.SetActiveObject(d);
    TReportBand *b = rs.CreateBand(rbtChild);
    b->SetHeightMM(5);
    b->setDataSource(QStringLiteral("B"));
    AddText(b, QStringLiteral("[#B.Cap]"));
    rs.SetActiveObject(b);
    TReportBand *c = rs.CreateBand(rbtChild);
    ASSERT_NE(c, nullptr);
    c->SetHeightMM(5);
    c->setDataSource(QStringLiteral("C"));
    AddText(c, QStringLiteral("[#C.Cap]"));
    TReportDataSource *a = Source(QStringLiteral("A"), {QStringLiteral("Cap")});
    TReportDataSource *bs = a->AddChild();
    bs->Name = QStringLiteral("B");
    bs->AddField(QStringLiteral("Cap"));
    TReportDataSource *cs = bs->AddChild();
    cs->Name = QStringLiteral("C");
    cs->AddField(QStringLiteral("Cap"));
    EXPECT_EQ(rs.FindDataSource(QStringLiteral("c")), cs);
    // Ids: 1 and 2 on top; 10 under 1; 100 and 101 under 10; 2 has no children.
    const QMap<int, QList<int>> tree{{0, {1, 2}}, {1, {10}}, {10, {100, 101}}};
    QList<int> asked;
    // Records each question so that the order can be checked. An id missing from the tree, such as
    // 2, gives an empty list.
    auto rows = [&](int Parent) {
        asked << Parent;
        return tree.value(Parent);
    };
    auto value = [](int Id, const QString &) { return QStringLiteral("n%1").arg(Id); };
    // All three sources share one feed, so only the parent id passed in tells the levels apart.
    // With feeds set, FillDataSources needs no server here.
    for (TReportDataSource *s : {a, bs, cs})
        s->Feed = ReportTreeFeed(rows, value);
    ASSERT_TRUE(rs.FillDataSources());
    // Id 0 asks for the top rows. Rows 100 and 101 are not asked about, because source C has no
    // child source.
    EXPECT_EQ(asked, (QList<int>{0, 1, 10, 2})) << "depth first, each row once";
    EXPECT_EQ(rs.dsValues.DSRowsCount(cs), 2);
    rs.BuildPages();
    EXPECT_EQ(Layout(), QStringList{QStringLiteral("1: n1, n10, n100, n101, n2")});
}

TEST_F(ReportShablonTest, BandsWithoutRowsAreRepeatedAsTheirSourceSays)
{
    struct Case
    {
        const char *name;
        const char *ds;
        bool fetch;
        int rows;
        QStringList pages;
    };
    // A band is printed once when its source is absent, unknown or not fetched, but not at all
    // when the fetch returned no rows. In that last case the page itself is still made.
    const Case cases[] = {
        {"no source", "", false, 0, {"1: x"}},
        {"a source the template lacks", "Нет", false, 0, {"1: x"}},
        {"a known source not fetched", "К", false, 0, {"1: x"}},
        {"a source with no rows", "К", true, 0, {"1: "}},
        {"two rows", "К", true, 2, {"1: x, x"}},
    };
    for (const Case &c : cases) {
        TReportShablon t(&owner);
        t.SetActiveObject(nullptr);
        TReportBand *b = t.CreateBand(rbtDetail);
        b->SetHeightMM(5);
        b->setDataSource(QString::fromUtf8(c.ds));
        AddText(b, QStringLiteral("x"));
        TReportDataSource *k = t.AddDataSource();
        k->Name = QStringLiteral("К");
        k->AddField(QStringLiteral("Код"));
        if (c.fetch) {
            // The template has one source, so one slot is enough. Leaving the count unset is what
            // makes a source not fetched, as opposed to fetched and empty.
            t.dsValues.SetCount(1);
            auto list = std::make_unique<TReportDSRows>(k);
            for (int i = 0; i < c.rows; ++i)
                list->AddRow(i, 1);
            t.dsValues.SetData(0, std::move(list));
        }
        t.BuildPages();
        QStringList got;
        for (int i = 0; i < t.pagesCount(); ++i) {
            QStringList bands;
            for (const auto &band : t.GetPage(i)->bands)
                bands << (band->objects.empty() ? QStringLiteral("?") : static_cast<TReportTextObject *>(band->objects[0].get())->Text());
            got << QStringLiteral("%1: %2").arg(i + 1).arg(bands.join(QStringLiteral(", ")));
        }
        EXPECT_EQ(got, c.pages) << c.name;
    }
}

TEST_F(ReportShablonTest, NewPageFlagsBreakUntilTheLastPage)
{
    rs.SetTopMargin(0);
    rs.SetBottomMargin(0);
    AddText(rs.CreateBand(rbtPageTitle), QStringLiteral("PT"))->band->SetHeight(10);
    TReportDetailBand *d = Detail(0, QStringLiteral("К"));
    d->SetHeight(50);
    d->setNewPage(true);
    AddText(d, QStringLiteral("[#К.Код]"));
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код")});
    struct Case
    {
        double page;
        QStringList pages;
    };
    // The title and five rows need 10 + 5 * 50 = 260. On a page of 1000 they fit and the flag
    // causes no break. On 200 they do not, and every row starts a new page, even the first, which
    // leaves page 1 with the title alone.
    const Case cases[] = {
        {1000, {"1: PT, a, b, c, d, e"}},
        {200, {"1: PT", "2: PT, a", "3: PT, b", "4: PT, c", "5: PT, d", "6: PT, e"}},
    };
    for (const Case &c : cases) {
        rs.SetPageHeight(c.page);
        Rows(k, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
        rs.BuildPages();
        EXPECT_EQ(Layout(), c.pages) << c.page;
    }
}

// --- Texts -----------------------------------------------------------------------------------------

TEST_F(ReportShablonTest, TextsAreEvaluatedBracketsFirstThenFormulas)
{
    TReportDataSource *k = Source(QStringLiteral("К"), {QStringLiteral("Код"), QStringLiteral("Длина")});
    // The first row's code looks like a formula on purpose; it is used only in the check after the
    // loop.
    TReportDSRows *rows = Rows(k, {{"<1+1>", "2.5"}, {"ТК-2", "4"}});
    // Band and page are made by hand, outside the template, to give the evaluation a fixed
    // context: page number 3 and the second row, which counts as row 2.
    TReportBand band(&rs, rbtDetail);
    band.DSRows = rows;
    band.DSRow = rows->GetRowPoint(1);
    TReportPage page(&rs, 3);
    // A fixed time makes the date keywords predictable; this day was a Thursday.
    rs.PrintTime = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2));
    struct Case
    {
        const char *text;
        QString want;
    };
    // An unknown keyword leaves its bare name, while an unknown source or field, or a reference
    // without a dot, leaves nothing. A formula that cannot be calculated becomes an error mark,
    // and unclosed brackets stay as typed. Values go in before formulas are calculated: 4*2 gives
    // 8.
    const Case cases[] = {
        {"[$дата] [$год]-[$месяц]-[$день] [$время] [$час]:[$мин]:[$сек]", "07.03.2024 2024-03-07 09:05:02 09:05:02"},
        {"[$ОБЪЕКТ] [$неизвестно]", "Демо неизвестно"},
        {"[$месяцимя] [$деньимя]", "март четверг"},
        {"стр. [$страница], строка [$строка] из [$колстрок]", "стр. 3, строка 2 из 2"},
        {"[#к.код] [#К.ДЛИНА] [#К.нет] [#Нет.Код] [#безточки]", "ТК-2 4   безточки"},
        {"<[#К.Длина]*2> <2+*3> x", "8 !ОШИБКА x"},
        {"<[#К.Длина]/8>", formula::CalculateTextParts(formula::Calculator(), QStringLiteral("<1/2>"), formula::tpReal)},
        {"[нет $] [$незакрыта <1+ [#", "[нет $] [$незакрыта <1+ [#"},
        {"a<b", "a<b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EvaluateReportText(QString::fromUtf8(c.text), &rs, &page, &band), c.want) << c.text;
    // A value that holds a formula stays text.
    band.DSRow = rows->GetRowPoint(0);
    // Only formulas written in the template are calculated. A fetched value of <1+1> must be
    // printed as it is, not as 2.
    EXPECT_EQ(EvaluateReportText(QStringLiteral("[#К.Код]"), &rs, &page, &band), QStringLiteral("<1+1>"));
    // Without a row: the row values are empty.
    TReportBand title(&rs, rbtReportTitle);
    EXPECT_EQ(EvaluateReportText(QStringLiteral("[$строка]|[$колстрок]|[#К.Код]"), &rs, &page, &title), QStringLiteral("||"));
}

} // namespace
