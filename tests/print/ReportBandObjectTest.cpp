// Band objects: alignment in the band, inspector lists per kind, the object creator.
#include "PrintTestKit.h"
#include "print/PrintMessages.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportObjectCreator.h"
#include "schemcore/ElemProperty.h"

namespace {

// Each test runs once per screen resolution. Sizes that start as millimetres must therefore be
// expected through MMToPix and not as fixed pixels: 25 mm is 94.5 pixels at 96 and 118.1 at 120.
class BandObjects : public ::testing::TestWithParam<double>
{
protected:
    BandObjects() : pin(GetParam()), rs(&owner)
    {
        // Answers a request for a picture file at once, so that no dialog waits for a user. The
        // hook is global, hence the reset in the destructor.
        ReportOpenPictureFile = [] { return QString(); };
        band = rs.CreateBand(rbtDetail);
    }
    ~BandObjects() override { ReportOpenPictureFile = nullptr; }
    // A press, optional moves and a release at window points (the view is at natural size).
    void Click(unsigned Msg, const TRealPoint &P)
    {
        // The release carries no button flag, as the button is already up by then. Window messages
        // hold whole pixels, so positions are rounded here and tests allow half a pixel where the
        // band starts at a fraction.
        TMessage m = TMessage::Make(Msg, Msg == WM_LBUTTONUP ? 0u : unsigned(MK_LBUTTON), RoundToInt(P.X), RoundToInt(P.Y));
        rs.EventsHandler(m);
    }
    // The order of these members matters: the resolution is pinned before the template is built,
    // and the owner is built before and destroyed after the template that holds its address.
    TPinnedPpi pin;
    TRecordingOwner owner;
    TReportShablon rs;
    TReportBand *band = nullptr;
};

TEST_P(BandObjects, TheTenAlignments)
{
    // Each object starts as 20 x 10 at 5, 7 in a band of 200 x 100. Centring across gives (200 -
    // 20) / 2 = 90 and centring down (100 - 10) / 2 = 45; an alignment along one axis leaves the
    // other untouched.
    struct Row
    {
        TVLAlignPosition a;
        double l, t, r, b;
    } rows[] = {
        {vlalLeft, 0, 7, 20, 17},        {vlalHCenter, 90, 7, 110, 17}, {vlalRight, 180, 7, 200, 17},
        {vlalCenter, 90, 45, 110, 55},   {vlalTop, 5, 0, 25, 10},       {vlalBottom, 5, 90, 25, 100},
        {vlalVCenter, 5, 45, 25, 55},    {vlalAllScreen, 0, 0, 200, 100}, {vlalAllWidth, 0, 7, 200, 17},
        {vlalAllHeight, 5, 0, 25, 100},
    };
    band->SetHeight(100); // lays the bands out across the page
    // Has to come after SetHeight, whose layout would replace this width with the page's.
    band->SetWidth(200);
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.a));
        auto obj = TReportBandObject::Make(rbotText, &rs, band);
        obj->SetRect({5, 7}, {25, 17}, true);
        // Placing the object may repaint as well, so the count restarts here and covers Align
        // alone.
        owner.Repaints = 0;
        obj->Align(r.a);
        // TRealRect takes left, right, top, bottom, while the table rows read left, top, right,
        // bottom.
        EXPECT_EQ(obj->Rect, (TRealRect{r.l, r.r, r.t, r.b}));
        EXPECT_DOUBLE_EQ(obj->GetWidth(), r.r - r.l);
        EXPECT_DOUBLE_EQ(obj->GetHeight(), r.b - r.t);
        EXPECT_EQ(owner.Repaints, 1);
    }
}

QStringList Names(const TElemProperties &P)
{
    QStringList n;
    for (const auto &e : P) {
        n << e->Name;
        // A group's members follow its own name with a dash in front, so the flat list shows both
        // order and nesting. Only one level is opened.
        if (auto *g = dynamic_cast<TGroupProperty *>(e.get()))
            for (const auto &c : g->Members())
                n << QStringLiteral("— ") + c->Name;
    }
    return n;
}

TEST_P(BandObjects, InspectorListsPerKind)
{
    const QStringList common{QStringLiteral("Тип объекта"), QStringLiteral("Наименование"), QStringLiteral("Сверху, мм"),
                             QStringLiteral("Слева, мм"), QStringLiteral("Высота, мм"), QStringLiteral("Ширина, мм"),
                             QStringLiteral("Заливка"), QStringLiteral("Цвет заливки"), QStringLiteral("Рамка"),
                             QStringLiteral("— Тип линиий"), QStringLiteral("— Цвет рамки"), QStringLiteral("— Толщина рамки, мм"),
                             QStringLiteral("— Граница слева"), QStringLiteral("— Граница справа"),
                             QStringLiteral("— Граница сверху"), QStringLiteral("— Граница снизу")};
    struct Row
    {
        TReportBandObjectType type;
        const char *kind;
        const char *caption;
        QStringList own;
    } rows[] = {
        {rbotText, "Текст", "Текст",
         {QStringLiteral("Текст"), QStringLiteral("Шрифт"), QStringLiteral("Размер шрифта"), QStringLiteral("[Автоматически]"),
          QStringLiteral("Цвет текста"), QStringLiteral("Жирный"), QStringLiteral("Курсив"), QStringLiteral("Подчёркивание"),
          QStringLiteral("По вертикали"), QStringLiteral("По горизонтали"), QStringLiteral("Перенос")}},
        {rbotImage, "Картинка", "Изображение",
         {QStringLiteral("Изображение"), QStringLiteral("Исходный размер"), QStringLiteral("Пропорции")}},
        {rbotLine, "Линия", "Линия", {}},
        {rbotGeom, "Фигура", "Геометрия", {QStringLiteral("Тип"), QStringLiteral("Радиус скругления")}},
        {rbotSchem, "Схема", "Схема", {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.kind);
        auto obj = TReportBandObject::Make(r.type, &rs, band);
        const TElemProperties p = obj->GetProperties();
        // The shared entries come first and in the same order for each kind, followed by the
        // kind's own. Other tests pick entries by index and depend on this order.
        EXPECT_EQ(Names(p), common + r.own);
        // The entry is refreshed from the object before its text is read.
        p[0]->Update();
        EXPECT_EQ(p[0]->ToString(-1), QString::fromUtf8(r.kind));
        EXPECT_FALSE(p[0]->isEditable);
        EXPECT_EQ(obj->GetCaption(), QString::fromUtf8(r.caption));
        EXPECT_DOUBLE_EQ(obj->GetWidthMM(), 25);
        EXPECT_DOUBLE_EQ(obj->GetHeightMM(), 5);
    }
    EXPECT_EQ(ReportObjectKindName(9), QStringLiteral("Неизвестно"));
}

TEST_P(BandObjects, InspectorEntriesWriteThroughTheSetters)
{
    auto *obj = band->CreateObject(rbotText, {0, 0}, {10, 10});
    TElemProperties p = obj->GetProperties();
    // Indexes count top-level entries only: the frame group is 8 and the width is 5. The group's
    // members are reached through Members().
    auto *group = dynamic_cast<TGroupProperty *>(p[8].get());
    ASSERT_NE(group, nullptr);
    auto *lineType = dynamic_cast<TArrayProperty *>(group->Members()[0].get());
    ASSERT_NE(lineType, nullptr);
    lineType->SetValueField(int(lineType->Values.indexOf(QStringLiteral("точка"))));
    // SetValueField only fills in the entry; the object changes when SetElemValue passes the value
    // on to its setter.
    lineType->SetElemValue();
    EXPECT_EQ(obj->FrameLineType(), 2);
    auto *width = dynamic_cast<TFloatProperty *>(p[5].get());
    owner.Repaints = 0;
    width->SetValueField(40);
    width->SetElemValue();
    EXPECT_DOUBLE_EQ(obj->GetWidthMM(), 40);
    EXPECT_EQ(owner.Repaints, 1);
    // Updating the group refreshes its members too, so the line type reads back the value now held
    // by the object.
    group->Update();
    EXPECT_EQ(lineType->ToString(-1), QStringLiteral("точка"));
}

TEST_P(BandObjects, CreatorClickGivesTheDefaultSize)
{
    for (TReportBandObjectType type : {rbotText, rbotLine}) {
        SCOPED_TRACE(int(type));
        rs.StartCreateObject(type);
        // The press is given in window coordinates, but the new object's rectangle is measured
        // from the band's corner, hence 30 and 12 below.
        const TRealPoint p{band->Rect.Left + 30, band->Rect.Top + 12};
        Click(WM_LBUTTONDOWN, p);
        Click(WM_LBUTTONUP, p);
        auto *made = dynamic_cast<TReportBandObject *>(rs.ActiveObject());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ObjType(), type);
        EXPECT_NEAR(made->Rect.Left, 30, 0.5);
        EXPECT_NEAR(made->Rect.Top, 12, 0.5);
        EXPECT_NEAR(made->Rect.Right - made->Rect.Left, MMToPix(25), 1e-9);
        // With no drag the object gets the default 25 x 5 mm, except that a line stays flat with a
        // height of 0.
        EXPECT_NEAR(made->Rect.Bottom - made->Rect.Top, type == rbotLine ? 0 : MMToPix(5), 1e-9);
        EXPECT_NE(rs.ObjCreator(), nullptr); // ready for the next object
        rs.CancelCreateObject();
    }
}

TEST_P(BandObjects, CreatorDragAndDragRightToLeft)
{
    const double bl = band->Rect.Left, bt = band->Rect.Top;
    for (TReportBandObjectType type : {rbotGeom, rbotLine}) {
        SCOPED_TRACE(int(type));
        rs.StartCreateObject(type);
        // The drag runs up and to the left, from 150, 40 to 60, 10 within the band.
        Click(WM_LBUTTONDOWN, {bl + 150, bt + 40});
        TMessage move = TMessage::Make(WM_MOUSEMOVE, MK_LBUTTON, RoundToInt(bl + 60), RoundToInt(bt + 10));
        rs.EventsHandler(move);
        Click(WM_LBUTTONUP, {bl + 60, bt + 10});
        auto *made = dynamic_cast<TReportBandObject *>(rs.ActiveObject());
        ASSERT_NE(made, nullptr);
        // Repeats the rounding of the mouse position before subtracting the band's corner. With a
        // corner at 37.8, a pointer at 97.8 is sent as 98 and lands at 60.2, not 60.
        const double l = RoundToInt(bl + 60) - bl, r = RoundToInt(bl + 150) - bl;
        const double t = RoundToInt(bt + 10) - bt, b = RoundToInt(bt + 40) - bt;
        // A line keeps its direction, so its Left is the press point and may exceed Right. Other
        // shapes are put in order.
        if (type == rbotLine)
            EXPECT_EQ(made->Rect, (TRealRect{r, l, b, t})); // runs from right to left
        else
            EXPECT_EQ(made->Rect, (TRealRect{l, r, t, b}));
        rs.CancelCreateObject();
    }
}

TEST_P(BandObjects, CreatorPressOutsideEveryBandAndEscape)
{
    rs.StartCreateObject(rbotText);
    // 100 units below the only band there is nothing to hit, so the release creates no object and
    // selects none.
    Click(WM_LBUTTONDOWN, {band->Rect.Left + 10, band->Rect.Bottom + 100});
    EXPECT_EQ(rs.ObjCreator()->hitObject(), nullptr);
    Click(WM_LBUTTONUP, {band->Rect.Left + 10, band->Rect.Bottom + 100});
    EXPECT_EQ(band->Count(), 0);
    EXPECT_EQ(rs.ActiveObject(), nullptr);

    TMessage esc = KeyMessage(WM_KEYUP, VK_ESCAPE);
    rs.EventsHandler(esc);
    EXPECT_EQ(rs.ObjCreator(), nullptr);
    // Creation must be started again before each key, since the one before has ended it.
    rs.StartCreateObject(rbotGeom);
    TMessage del = KeyMessage(WM_KEYUP, VK_DELETE);
    rs.EventsHandler(del);
    EXPECT_EQ(rs.ObjCreator(), nullptr);
    rs.StartCreateObject(rbotGeom);
    TMessage cn = KeyMessage(CN_KEYDOWN, VK_ESCAPE);
    rs.EventsHandler(cn);
    EXPECT_EQ(rs.ObjCreator(), nullptr);
}

TEST_P(BandObjects, CreatorFollowsThePointerAndHidesOverAMargin)
{
    rs.StartCreateObject(rbotText);
    TReportObjectCreator *c = rs.ObjCreator();
    const double inX = rs.LeftMargin + 50, inY = rs.TopMargin + 50;
    TMessage m = TMessage::Make(WM_MOUSEMOVE, 0, RoundToInt(inX), RoundToInt(inY));
    rs.EventsHandler(m);
    m = TMessage::Make(WM_MOUSEMOVE, 0, RoundToInt(inX) + 10, RoundToInt(inY) + 5);
    rs.EventsHandler(m);
    EXPECT_NEAR(c->pos2().X - c->pos1().X, MMToPix(25), 1e-9);
    const TRealPoint before = c->pos1();

    // Moves the pointer, draws the creator on a fresh white canvas at natural size and counts the
    // pixels that are no longer white. Zero means the outline is hidden.
    auto outlinePixels = [&](double x, double y) {
        TMessage mv = TMessage::Make(WM_MOUSEMOVE, 0, RoundToInt(x), RoundToInt(y));
        rs.EventsHandler(mv);
        TCanvas cv(1100, 1500);
        c->Draw(cv.View);
        // Painting has to end before the picture's pixels are read.
        cv.End();
        int black = 0;
        for (int yy = 0; yy < cv.Image.height(); ++yy)
            for (int xx = 0; xx < cv.Image.width(); ++xx)
                black += (cv.Image.pixel(xx, yy) & 0xFFFFFF) != 0xFFFFFF;
        return black;
    };
    EXPECT_GT(outlinePixels(inX, inY), 0);
    EXPECT_EQ(outlinePixels(rs.LeftMargin - 5, inY), 0);
    EXPECT_EQ(outlinePixels(inX, rs.PageHeight - rs.BottomMargin + 2), 0);
    Q_UNUSED(before);
}

TEST_P(BandObjects, CreatorWithAZeroGridStepDoesNotSnap)
{
    rs.isAlignGrid = true;
    // Snapping is on but the step is 0, which offers no grid line to round to. The object must
    // stay where it was pressed, at 33.
    rs.GridStep = 0;
    rs.StartCreateObject(rbotText);
    const TRealPoint p{band->Rect.Left + 33, band->Rect.Top + 13};
    Click(WM_LBUTTONDOWN, p);
    Click(WM_LBUTTONUP, p);
    ASSERT_NE(rs.ActiveObject(), nullptr);
    EXPECT_NEAR(rs.ActiveObject()->Rect.Left, 33, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Ppi, BandObjects, ::testing::Values(96.0, 120.0));

} // namespace
