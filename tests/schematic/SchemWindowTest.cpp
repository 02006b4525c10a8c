// The schematic window: editor modes and their words, input routing by mode, drag scrolling,
// wheel and keypad zoom, the coordinates line, what DrawContent, the grid and the rulers draw,
// and the paint buffer across resizes.
#include "ExternalTool.h"
#include "SchemWindowTestKit.h"
#include "UserTalk.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "model/HotPoints.h"
#include "schematic/RulerFont.h"
#include "schematic/ScaleSchemBitmap.h"
#include "WaitUntil.h"
#include "shell/settings/TextHelpers.h"
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>
#include <optional>

namespace {

// Records every message it is offered, with the window point it carries.
class TRecordingObject : public TTestObject
{
public:
    using TTestObject::TTestObject;
    // The message is recorded before the decision, so Seen shows what was offered even when the
    // element declines it. Returning false declines it; with Consume set, Result becomes 1 and
    // true reports the message as taken.
    bool MessageHandler(TSchemFormBase *, TMessage &M) override
    {
        Seen << QStringLiteral("%1 %2 %3,%4").arg(M.Msg).arg(M.WParam).arg(M.X()).arg(M.Y());
        if (!Consume)
            return false;
        M.Result = 1;
        return true;
    }
    QStringList Seen;
    bool Consume = false;
};

// A layer that records its drawing and fills the whole canvas.
class TFillLayer : public TVLLayer
{
public:
    // The log is not owned and has to outlive the layer. The layer is switched on here, so a test
    // need not do it.
    TFillLayer(TVLLayer *Parent, QStringList *Log) : TVLLayer(Parent, ltVectBgnd), fLog(Log) { SetVisible(true); }
    void Draw(const TSchemViewParams &vp, int GScale) override
    {
        *fLog << QStringLiteral("Layers %1").arg(GScale);
        // A default QColor is invalid, and the layer then just logs. The rectangle reaches far
        // past the image on each side, so it covers the image under a shifted or turned painter
        // too.
        if (Fill.isValid() && vp.Cnv)
            vp.Cnv->fillRect(QRect(-10000, -10000, 20000, 20000), Fill);
    }
    QColor Fill;

private:
    QStringList *fLog;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Editor modes.

TEST_F(ObjectModelFixture, ModeWordsFollowTheMemberOrderAndNeedNoWindow)
{
    // Each word carries its leading space, so the text is a plain concatenation. The words stand
    // in the order of the mode members, not of the initialiser: {mdSelect, mdInfo} gives the same
    // text as {mdInfo, mdSelect}. mdMoveScreen has no word and adds nothing.
    struct Row
    {
        TSchemModeSet Mode;
        const char *Words;
    };
    const Row rows[] = {
        {{mdInfo}, " ИНФО"},
        {{mdEdit}, " РЕДАКТОР"},
        {{mdMoveScreen}, ""},
        {{mdInfo, mdSelect}, " ИНФО ВЫДЕЛЕНИЕ"},
        {{mdSelect, mdInfo}, " ИНФО ВЫДЕЛЕНИЕ"},
        {{mdDelete, mdMarker}, " УДАЛЕНИЕ МАРКЕРЫ"},
        {{mdEdit, mdRastr, mdGroupEdit}, " РЕДАКТОР РАСТРЫ ГРУППОВОЕ РЕДАКТИРОВАНИЕ"},
        {{mdInfo, mdMeasureLine}, " ИНФО ЛИНЕЙКА"},
        {{mdSetLink}, " ЗАВИСИМОСТЬ"},
        {{}, ""},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(SchemModeWords(r.Mode), QString::fromUtf8(r.Words));
        // no window open: the state changes, nothing is written
        SchemState.SetMode(r.Mode);
        EXPECT_EQ(SchemState.fMode, r.Mode);
    }
    SchemState.Init();
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdInfo});
    EXPECT_TRUE(SchemState.fMode_Old.IsEmpty());
    EXPECT_EQ(SchemState.fOper, opNil);
    EXPECT_EQ(SchemState.Privyazka.tip, TPrivyazkaType::ptNil);
}

TEST_F(ObjectModelFixture, InitOpersKeepsOrClearsTheChosenType)
{
    TTestObject *o = Make(obBuild, 7);
    Man().SetCurrObjType(obBuild);
    Man().SetCurrGeometry(2);
    Man().SetCurrObj(o);
    // With false the chosen type stays and makes the operation opNew, while the current element
    // and the geometry number are cleared even so.
    SchemState.InitOpers(mdEdit, false);
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
    EXPECT_EQ(SchemState.fOper, opNew);
    EXPECT_EQ(Man().CurrObjType(), obBuild);
    EXPECT_EQ(Man().CurrObj(), nullptr);
    EXPECT_EQ(Man().CurrGeometry(), 0);
    // With true the type goes as well, and with no type there is nothing to create, so the
    // operation is opNil.
    SchemState.InitOpers(mdEdit, true);
    EXPECT_EQ(SchemState.fOper, opNil);
    EXPECT_EQ(Man().CurrObjType(), obNil);
}

// A mode can be switched by the state object, by triggering an action or by the main form's
// method; each way has to end in the matching panel text.
TEST_F(SchemWindowFixture, ModeSwitchesWriteThePanelOfTheActiveWindow)
{
    SchemState.SetMode({mdInfo, mdSelect});
    EXPECT_EQ(Form->PanelText(1), QStringLiteral(" ИНФО ВЫДЕЛЕНИЕ"));
    Main->Action(QStringLiteral("acEditObjMode"))->trigger();
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdEdit});
    EXPECT_EQ(Form->PanelText(1), QStringLiteral(" РЕДАКТОР"));
    Main->acInfoObjModeExecute();
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdInfo});
    EXPECT_EQ(Form->PanelText(1), QStringLiteral(" ИНФО"));
    EXPECT_EQ(Form->PanelText(3), QStringLiteral("Активный источник: Не выбран источник"));
}

TEST_F(SchemWindowFixture, ANewWindowShowsThePlaceOfTheActiveOne)
{
    Form->View().DeltaX = 1234;
    Form->View().DeltaY = -77;
    Form->View().iScale = 5000;
    // iScale is assigned directly, so CalcViewScale has to be called for dScale to match it. The
    // new window is compared on both values.
    Form->CalcViewScale(5000);
    Main->acNewWindowExecute();
    Settle();
    // Once the events have run, the new window is the active one. The first stays open, which
    // makes two in the main form's list.
    TSchemForm *second = TSchemForm::Active();
    ASSERT_NE(second, Form);
    EXPECT_EQ(second->Scale(), 5000);
    EXPECT_EQ(second->View().DeltaX, 1234);
    EXPECT_EQ(second->View().DeltaY, -77);
    EXPECT_DOUBLE_EQ(second->View().dScale, Form->View().dScale);
    EXPECT_EQ(Main->SchemForms().size(), 2);
}

// ---------------------------------------------------------------------------------------------
// Input routing.

TEST_F(SchemWindowFixture, EveryMessageReachesTheReceiverOfItsModeSet)
{
    QStringList got;
    // Makes a hook that accepts arguments of any type and writes its name into got. The pointer to
    // the name is kept, not the text, so it has to be a string literal.
    auto rec = [&got](const char *what) { return [&got, what](auto &&...) { got << QString::fromLatin1(what); }; };
    SchemHooks.SelectionBegin = rec("band begin");
    SchemHooks.SelectionDraw = rec("band draw");
    SchemHooks.SelectionEnd = rec("band end");
    SchemHooks.MeasureLineMessage = rec("ruler");
    SchemHooks.LinkEraseLine = rec("link erase");
    SchemHooks.LinkDrawLine = rec("link draw");
    SchemHooks.LinkSetObject = [&got](TPoint, bool IsBegin) { got << (IsBegin ? "link source" : "link target"); };
    bool groupActive = true;
    SchemHooks.GroupMoveActive = [&] { return groupActive; };
    SchemHooks.GroupMoveBegin = rec("group begin");
    SchemHooks.GroupMoveEnd = rec("group end");
    SchemHooks.GroupMoveBy = rec("group move");
    SchemHooks.ShowRastrMenu = rec("raster menu");
    SchemHooks.RastrAddPoint = [&got](const TRealPoint &) { got << "raster point"; return true; };
    bool waited = false, drag = false;
    // The rows steer this hook and the next through waited and drag, which the lambdas read by
    // reference at the moment of the message.
    SchemHooks.RastrPointWaited = [&] { return waited; };
    SchemHooks.ConditionDragActive = [&] { return drag; };
    TSchemObject *dragged = nullptr;
    SchemHooks.ConditionDragStart = [&got, &dragged](TSchemForm *, TSchemObject *Obj) {
        got << "condition drag";
        dragged = Obj;
    };
    SchemHooks.RastrPointPicked = rec("reference point");
    SchemHooks.UpdatePropValues = rec("props");
    auto *edited = Make<TRecordingObject>(obBuild, 5);
    // An element under the cursor (window point 40, 30) that takes what it is offered.
    const TSchemViewParams &v = Form->View();
    // World is (window + offset) / dScale, so the element is placed exactly where the window point
    // (40, 30) falls.
    auto *under = Make<TRecordingObject>(obTKam, 6, (40 + v.DeltaX) / v.dScale, (30 + v.DeltaY) / v.dScale);
    under->Consume = true;
    const auto savedMessage = MessageHook;
    // The refusal text becomes one more entry of got, so a row can expect it like a receiver.
    MessageHook = [&got](const QString &t) { got << QStringLiteral("message ") + t; };

    struct Row
    {
        TSchemModeSet Mode;
        bool Editing;
        bool Waited;
        unsigned Msg, Keys;
        const char *Receivers; // seams in call order, "edited" for the element being edited
        bool Drag = false;     // a condition editor takes dragged elements
        TObjType NewType = obNil; // the type of a new element chosen in the editor
        bool Under = false;       // an element lies under the cursor
    };
    const Row rows[] = {
        {{mdInfo}, true, false, WM_LBUTTONDOWN, MK_LBUTTON, "edited"},
        {{mdInfo}, true, false, WM_RBUTTONUP, 0, "edited"},
        {{mdInfo}, true, false, WM_MOUSEMOVE, 0, "edited"},
        {{mdDelete}, true, false, WM_LBUTTONUP, 0, "edited"},
        {{mdEdit}, true, false, WM_LBUTTONDOWN, MK_LBUTTON, "edited,props"},
        {{mdEdit}, true, false, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, "edited,props"},
        {{mdInfo, mdSelect}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, "band begin"},
        {{mdInfo, mdSelect}, false, false, WM_MOUSEMOVE, MK_LBUTTON, "band draw"},
        {{mdInfo, mdSelect}, false, false, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, ""},
        {{mdInfo, mdSelect}, false, false, WM_LBUTTONUP, 0, "band end"},
        {{mdInfo, mdSelect}, true, false, WM_LBUTTONDOWN, MK_LBUTTON, "band begin"},
        {{mdInfo, mdMeasureLine}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, "ruler"},
        {{mdInfo, mdMeasureLine}, false, false, WM_MOUSEMOVE, 0, "ruler"},
        {{mdInfo, mdMarker}, true, false, WM_LBUTTONDOWN, MK_LBUTTON, ""},
        {{mdInfo, mdMarker}, true, false, WM_MOUSEMOVE, 0, "edited"},
        {{mdSetLink}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, "link source"},
        {{mdSetLink}, false, false, WM_MOUSEMOVE, MK_LBUTTON, "link erase,link draw"},
        {{mdSetLink}, false, false, WM_LBUTTONUP, 0, "link target"},
        {{mdSetLink}, false, false, WM_RBUTTONDOWN, MK_RBUTTON, ""},
        {{mdInfo, mdGroupEdit}, false, false, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "group begin"},
        {{mdInfo, mdGroupEdit}, false, false, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, "group move"},
        {{mdInfo, mdGroupEdit}, false, false, WM_LBUTTONUP, MK_CONTROL, "group end"},
        {{mdInfo, mdGroupEdit}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, ""},
        {{mdEdit, mdRastr}, false, false, WM_RBUTTONDOWN, MK_RBUTTON, "raster menu,props"},
        {{mdInfo, mdRastr}, false, false, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "raster point"},
        {{mdInfo, mdRastr}, false, true, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "reference point"},
        {{mdInfo}, false, true, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "reference point"},
        {{mdInfo}, true, true, WM_LBUTTONDOWN, MK_LBUTTON, "edited"},
        // Ctrl and the left button with no element under the cursor: only the property refresh
        {{mdEdit}, true, false, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "props", true},
        {{mdEdit}, true, false, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "edited,props", false},
        // No element being edited: the objects manager offers the message to the elements
        {{mdInfo}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, "under", false, obNil, true},
        {{mdInfo}, false, false, WM_RBUTTONUP, 0, "under", false, obNil, true},
        {{mdInfo, mdSelect}, false, false, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, "under", false, obNil, true},
        {{mdInfo, mdMarker}, false, false, WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, "under", false, obNil, true},
        // a new element: refused here, no elements layer is chosen
        {{mdEdit}, false, false, WM_LBUTTONDOWN, MK_LBUTTON, "message Необходимо выбрать слой типа - \"для элементов схемы\"!,props", false, obTKam, true},
        // Ctrl and the left button on an element while a condition editor takes elements
        {{mdEdit}, false, false, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, "condition drag", true, obNil, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("mode %1 msg %2 keys %3").arg(r.Mode.Bits()).arg(r.Msg).arg(r.Keys).toStdString());
        // fMode is written directly, which sets the modes alone, without the panel text that
        // SetMode writes.
        SchemState.fMode = r.Mode;
        waited = r.Waited;
        drag = r.Drag;
        Man().SetCurrObjType(r.NewType);
        // A chosen type goes together with opNew, the pair that InitOpers leaves when it keeps the
        // type.
        SchemState.fOper = r.NewType != obNil ? opNew : opNil;
        Man().SetCurrObj(r.Editing ? edited : nullptr);
        got.clear();
        dragged = nullptr;
        edited->Seen.clear();
        under->Seen.clear();
        // out of the active period, the element is neither found nor offered anything
        under->SetDateB(r.Under ? 0 : Man().ActivePeriod.aDate + 1);
        Send(r.Msg, r.Keys, 40, 30);
        // prepend puts the elements first whatever the moment they were reached, so a row checks
        // that an element got the message, not its order against the hooks. "edited" is added
        // after "under" and therefore stands before it.
        if (!under->Seen.isEmpty())
            got.prepend(QStringLiteral("under"));
        if (!edited->Seen.isEmpty())
            got.prepend(QStringLiteral("edited"));
        EXPECT_EQ(got.join(QLatin1Char(',')), QString::fromUtf8(r.Receivers));
        if (r.Drag && got.contains(QStringLiteral("condition drag"))) {
            EXPECT_EQ(dragged, under);
        }
    }
    MessageHook = savedMessage;
}

TEST_F(SchemWindowFixture, DoubleClicksNeverReachTheDefaultHandlingNorAnElement)
{
    auto *edited = Make<TRecordingObject>(obBuild, 5);
    Man().SetCurrObj(edited);
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(10, 10), Form->SBox->mapToGlobal(QPointF(10, 10)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The handler is called directly because its return value is the check: true keeps the event
    // from the box's default handling. The element being edited must not have seen either button.
    EXPECT_TRUE(Form->SchemWindowProc(&e));
    QMouseEvent r(QEvent::MouseButtonDblClick, QPointF(10, 10), Form->SBox->mapToGlobal(QPointF(10, 10)),
                  Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(Form->SchemWindowProc(&r));
    EXPECT_TRUE(edited->Seen.isEmpty());
}

TEST_F(SchemWindowFixture, InEditModeASnapPointReplacesTheClick)
{
    auto *edited = Make<TRecordingObject>(obBuild, 5);
    Man().SetCurrObj(edited);
    TSchemViewParams &v = Form->View();
    v.DeltaX = 10;
    v.DeltaY = -20;
    SchemState.Privyazka.tip = TPrivyazkaType::ptVertex;
    SchemState.Privyazka.Pos = {100.25, 50.5};
    // The snap point turned into window pixels with the offsets just set. The element has to
    // receive this point instead of the 7,9 that is sent.
    const TRealPoint s = v.LocalToScreen(SchemState.Privyazka.Pos);
    const QString snapped = QStringLiteral("%1,%2").arg(RoundToInt(s.X)).arg(RoundToInt(s.Y));
    SchemState.fMode = {mdEdit};
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 7, 9);
    // ASSERT, since the next line reads the first record.
    ASSERT_EQ(edited->Seen.size(), 1);
    EXPECT_TRUE(edited->Seen[0].endsWith(snapped)) << edited->Seen[0].toStdString();
    // outside edit mode the cursor's point stands
    SchemState.fMode = {mdInfo};
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 7, 9);
    EXPECT_TRUE(edited->Seen[1].endsWith(QStringLiteral("7,9")));
    // moves go to the snapping first in edit and ruler modes when snapping is on
    QStringList snaps;
    SchemHooks.SetByPrivyazka = [&](TSchemForm *, int X, int Y, unsigned) { snaps << QStringLiteral("%1,%2").arg(X).arg(Y); };
    ParamSet.Privyazka.IsActive = true;
    // The third set has neither editing nor the ruler, so two of the three moves reach the
    // snapping hook although snapping is on throughout.
    for (TSchemModeSet m : {TSchemModeSet{mdEdit}, TSchemModeSet{mdInfo, mdMeasureLine}, TSchemModeSet{mdInfo}}) {
        SchemState.fMode = m;
        Send(WM_MOUSEMOVE, 0, 11, 12);
    }
    EXPECT_EQ(snaps, (QStringList{"11,12", "11,12"}));
}

// ---------------------------------------------------------------------------------------------
// Drag scrolling, wheel and keypad.

TEST_F(SchemWindowFixture, MiddleButtonDragPansByTheTravelInEveryModeAndRestoresPainting)
{
    // In these modes the left button or a move can have a receiver of its own; the middle button
    // has to take over the drag in each of them and hand the same mode set back.
    const TSchemModeSet modes[] = {{mdInfo}, {mdEdit}, {mdDelete}, {mdInfo, mdSelect}, {mdInfo, mdMarker},
                                   {mdInfo, mdGroupEdit}, {mdSetLink}, {mdInfo, mdMeasureLine}};
    for (const TSchemModeSet &m : modes) {
        SCOPED_TRACE(m.Bits());
        SchemState.fMode = m;
        const int dx = Form->View().DeltaX, dy = Form->View().DeltaY;
        // Waiting renders are finished before the count is taken, otherwise one of them would be
        // counted against the drag.
        Settle();
        const int renders = Form->RenderCount;
        Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {100, 100});
        EXPECT_TRUE(MoveScreen()->isChecked());
        EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdMoveScreen});
        EXPECT_FALSE(Form->CanPaint());
        Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {130, 90});
        Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {160, 70});
        Settle();
        EXPECT_EQ(Form->RenderCount, renders) << "a drag renders nothing";
        Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {160, 70});
        // The travel from (100, 100) to (160, 70) is (60, -30). A window point is world times
        // dScale minus the offset, so the picture follows the cursor when the offsets change by
        // the opposite, (-60, +30).
        EXPECT_EQ(Form->View().DeltaX, dx - 60);
        EXPECT_EQ(Form->View().DeltaY, dy + 30);
        EXPECT_FALSE(MoveScreen()->isChecked());
        EXPECT_EQ(SchemState.fMode, m);
        EXPECT_TRUE(Form->CanPaint());
        Settle();
        // The offsets changed while painting was held back, so one render after the release has to
        // bring the picture up to date, and no more than one.
        EXPECT_EQ(Form->RenderCount, renders + 1);
    }
}

TEST_F(SchemWindowFixture, ShiftEntersAndLeavesDragModeAndALeftDragPans)
{
    SchemState.fMode = {mdInfo, mdMarker};
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(MoveScreen()->isChecked());
    EXPECT_EQ(SchemState.fMode, TSchemModeSet{mdMoveScreen});
    // The modes in force before the drag are kept here; the same set is in force again after Shift
    // is released.
    EXPECT_EQ(SchemState.fMode_Old, (TSchemModeSet{mdInfo, mdMarker}));
    // The State layer is asked alone, so the answer does not depend on other grounds for disabling
    // the action.
    EXPECT_FALSE(Main->ActionEnabledBy(TMainCForm::TActionLayer::State, QStringLiteral("acSelElems")));
    EXPECT_EQ(Form->SBox->cursor().shape(), Qt::SizeAllCursor);
    // auto-repeat of the held key changes nothing
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(MoveScreen()->isChecked());
    const int dx = Form->View().DeltaX;
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {50, 50}, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {80, 50}, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {80, 50}, Qt::ShiftModifier);
    EXPECT_EQ(Form->View().DeltaX, dx - 30);
    Key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_FALSE(MoveScreen()->isChecked());
    EXPECT_EQ(SchemState.fMode, (TSchemModeSet{mdInfo, mdMarker}));
    EXPECT_TRUE(Form->CanPaint());
    EXPECT_TRUE(Main->ActionEnabledBy(TMainCForm::TActionLayer::State, QStringLiteral("acSelElems")));
    // The restored set has no mdSelect, so the action is enabled again but not checked. Further
    // down a set with mdSelect brings the check mark back.
    EXPECT_FALSE(Main->Action(QStringLiteral("acSelElems"))->isChecked());
    EXPECT_EQ(Form->SBox->cursor().shape(), Qt::ArrowCursor);

    // A left press with Shift outside editing enters drag mode as well.
    SchemState.fMode = {mdInfo, mdSelect};
    // No key event is sent here, just the MK_SHIFT flag of the press, so no key release will end
    // the mode; triggering the action does.
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, 10, 10);
    EXPECT_TRUE(MoveScreen()->isChecked());
    EXPECT_FALSE(Form->CanPaint());
    MoveScreen()->trigger();
    EXPECT_EQ(SchemState.fMode, (TSchemModeSet{mdInfo, mdSelect}));
    EXPECT_TRUE(Main->Action(QStringLiteral("acSelElems"))->isChecked());
}

TEST_F(SchemWindowFixture, WheelPansWithShiftOrCtrlAndZoomsAboutTheCursorOtherwise)
{
    // turn is the wheel's angle in eighths of a degree, 120 for one notch of an ordinary wheel.
    // The pixel delta is left null, so the angle is what the box has to go by.
    auto wheel = [&](int turn, Qt::KeyboardModifiers mods, QPoint at = {200, 150}) {
        QWheelEvent e(QPointF(at), Form->SBox->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, turn), Qt::NoButton,
                      mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Form->SBox, &e);
    };
    const int dx = Form->View().DeltaX, dy = Form->View().DeltaY;
    // Shift pans sideways and Ctrl up and down, 25 pixels a notch. A negative turn raises the
    // offset and a positive one lowers it, and the scale stays at 1694.
    wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(Form->View().DeltaX, dx + 25);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(Form->View().DeltaY, dy - 25);
    EXPECT_EQ(Form->Scale(), 1694);

    Settle();
    const int renders = Form->RenderCount;
    wheel(120, Qt::NoModifier);
    // A notch away from the user halves the scale's number: 1694 gives 847, and the next one gives
    // 423.5, rounded to 424.
    EXPECT_EQ(Form->Scale(), 847);
    ASSERT_TRUE(Form->scaleBMP && Form->scaleBMP->aTimer.isActive());
    const QTimer &gesture = Form->scaleBMP->aTimer;
    // The gesture ends 250 ms after its last step: a step starts that wait again.
    EXPECT_EQ(gesture.interval(), 250);
    // Most of the 250 ms has to run out first. Only then does a larger remainder after the next
    // step prove that the timer began again.
    ASSERT_TRUE(PollUntil([&] { return gesture.remainingTime() < 100; }));
    const int left = gesture.remainingTime();
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(Form->Scale(), 424);
    EXPECT_GT(gesture.remainingTime(), left);
    EXPECT_EQ(Form->RenderCount, renders) << "steps show the stretched snapshot";
    // Both conditions are waited for, since the end of the timer alone does not show that the
    // final render has been done.
    ASSERT_TRUE(WaitUntil([&] { return !gesture.isActive() && Form->RenderCount != renders; }));
    Settle();
    EXPECT_EQ(Form->RenderCount, renders + 1) << "one render at the gesture's end";

    // In drag mode the wheel does nothing.
    MoveScreen()->trigger();
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(Form->Scale(), 424);
    MoveScreen()->trigger();
}

// Keypad plus divides the scale's number by the factor and minus multiplies it: 1000 goes to 500
// and back, and with a factor of 3 the 2000 becomes 666.67, rounded to 667. A result outside the
// limits is dropped and not clamped, so 667 stays when the factor is 1e12.
TEST_F(SchemWindowFixture, KeypadZoomsByTheStepFactorWithinTheLimits)
{
    Form->View().iScale = 1000;
    Form->CalcViewScale(1000);
    Key(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_EQ(Form->Scale(), 500);
    Key(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    EXPECT_EQ(Form->Scale(), 1000);
    // a factor of 1 or less is read as 2
    ParamSet.DefParams.dScale = 1;
    Key(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    EXPECT_EQ(Form->Scale(), 2000);
    ParamSet.DefParams.dScale = 3;
    Key(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    EXPECT_EQ(Form->Scale(), 667);
    // beyond the limits: nothing
    ParamSet.DefParams.dScale = 1e12;
    Key(QEvent::KeyPress, Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
    EXPECT_EQ(Form->Scale(), 667);
    // Alt+M: the base scale; the main keyboard's plus is no zoom
    Key(QEvent::KeyPress, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(Form->Scale(), 1694);
    // The key code is the same as on the keypad; the missing keypad modifier is what makes the
    // difference.
    Key(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    EXPECT_EQ(Form->Scale(), 1694);
    // K toggles the automatic nodes
    const bool auto0 = ParamSet.AutoUsels;
    Key(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, QStringLiteral("k"));
    EXPECT_NE(ParamSet.AutoUsels, auto0);
}

TEST_F(SchemWindowFixture, KeysOfTheElementBeingEdited)
{
    auto *o = Make<TTestObject>(obBuild, 9, 100, 100);
    Man().SetCurrObj(o);
    QStringList got;
    SchemHooks.EditorSave = [&] { got << "save"; };
    SchemHooks.EditorCancel = [&] { got << "cancel"; };
    SchemState.fMode = {mdEdit};
    Key(QEvent::KeyPress, Qt::Key_Return);
    Key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(got, (QStringList{"save", "cancel"}));
    // arrows move by one pixel, five with Shift
    const double px = 1 / Form->View().dScale;
    Key(QEvent::KeyPress, Qt::Key_Right);
    EXPECT_NEAR(o->Xo(), 100 + px, 1e-9);
    Key(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(o->Yo(), 100 + 5 * px, 1e-9);
    // Shift while editing is no drag
    Key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_FALSE(MoveScreen()->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Coordinates line.

TEST_F(SchemWindowFixture, CoordinatesLineInALocalSystem)
{
    // 1000 pixels a metre at 1:1694: a whole pixel is a millimetre
    SetScreenPixelsPerInch(1000 * 1694 * 0.0254);
    // CalcViewScale puts the new density into dScale: 1000 * 1694 * 0.0254 divided by 1694 *
    // 0.0254 is 1000.
    Form->CalcViewScale(1694);
    TSchemViewParams &v = Form->View();
    v.iScale = 1694;
    struct Row
    {
        int Decimals;
        double X, Y;
        const char *Text;
    };
    const Row rows[] = {
        {2, 123.456, 78.9, "М X: 123,46 ; Y: 78,90 | M1:1694"},
        {0, 123.456, 78.9, "М X: 123 ; Y: 79 | M1:1694"},
        {3, -5.5, 0.25, "М X: -5,500 ; Y: 0,250 | M1:1694"},
    };
    for (const Row &r : rows) {
        ParamSet.Grid.KolZnakov = quint8(r.Decimals);
        // The offsets make the window's corner (0, 0) show the row's point. 123.456 m becomes
        // offset 123456 with nothing lost, so the rounding seen in the text, 123,46 or 123, comes
        // from the number of decimals.
        v.DeltaX = RoundToInt(r.X * v.dScale);
        v.DeltaY = RoundToInt(r.Y * v.dScale);
        EXPECT_EQ(Form->CoordsText(0, 0), QString::fromUtf8(r.Text));
    }
    // The settings of the last row are still in force, so the panel is expected to hold that row's
    // text.
    Form->ShowCoords(0, 0);
    EXPECT_EQ(Form->PanelText(0), QString::fromUtf8(rows[2].Text));
    // The panel is fitted to its text: the advance width, 4 pixels more and the frame on both
    // sides.
    EXPECT_EQ(Form->Panels[0]->width(),
              Form->Panels[0]->fontMetrics().horizontalAdvance(Form->PanelText(0)) + 4 + 2 * Form->Panels[0]->frameWidth());
}

TEST_F(SchemWindowFixture, CoordinatesLineInAProjectedSystemAgreesWithCs2cs)
{
    const QString utm = QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs");
    ViewSystemCoord->UpdateFromSC(TSystemCoord(77, QStringLiteral("UTM 37"), utm, 32637, 1));
    ParamSet.Grid.KolZnakov = 1;
    TSchemViewParams &v = Form->View();
    v.DeltaX = RoundToInt(410000 * v.dScale);
    // Y is the northing with its sign turned, so -6180000 means 6180 km north of the equator.
    v.DeltaY = RoundToInt(-6180000 * v.dScale);
    // The offsets were rounded to whole pixels, so cs2cs has to be given the point the corner
    // really shows, not 410000 and -6180000 themselves.
    const TRealPoint w = v.ScreenToLocal(TPoint{0, 0});
    const QString t = Form->CoordsText(0, 0);
    // The local system is put back as soon as the text is read, before an ASSERT or the skip below
    // can leave the test.
    ViewSystemCoord->UpdateFromSC(TSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1));
    ASSERT_TRUE(t.contains(QStringLiteral(" | G Lon: "))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral(" | M1:1694")));
    // Degrees are expected with six decimals although KolZnakov is set to 1, so that setting does
    // not govern them.
    const QRegularExpression re(QStringLiteral("G Lon: (-?\\d+,\\d{6}) ; Lat: (-?\\d+,\\d{6})"));
    const auto m = re.match(t);
    ASSERT_TRUE(m.hasMatch()) << t.toStdString();
    const double lon = QString(m.captured(1)).replace(u',', u'.').toDouble();
    const double lat = QString(m.captured(2)).replace(u',', u'.').toDouble();
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.6f")};
    args << utm.split(u' ') << QStringLiteral("+to") << QStringLiteral("+proj=longlat") << QStringLiteral("+datum=WGS84");
    const auto out = RunExternalTool(QStringLiteral("cs2cs"), args, QString::asprintf("%.6f %.6f\n", w.X, -w.Y));
    if (!out)
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    const std::vector<double> ref = NumbersOf(*out);
    ASSERT_GE(ref.size(), 2u) << out->toStdString();
    // Both values are rounded to six decimals, so they can differ by 1e-6 without a real
    // disagreement.
    EXPECT_NEAR(lon, ref[0], 1.5e-6);
    EXPECT_NEAR(lat, ref[1], 1.5e-6);
}

// ---------------------------------------------------------------------------------------------
// Drawing.

struct DrawingFixture : SchemWindowFixture
{
    void SetUp() override
    {
        SchemWindowFixture::SetUp();
        LayersManadger = new TVLLayersManadger(nullptr, nullptr, nullptr);
        auto l = std::make_unique<TFillLayer>(LayersManadger->RootLayer(), &log);
        // The root layer becomes the owner in the next line, so the plain pointer is taken before
        // the move. It is valid as long as the root layer keeps the child.
        Layer = l.get();
        LayersManadger->RootLayer()->AddChild(std::move(l));
    }
    void TearDown() override
    {
        // The layers go while log still exists, since the filling layer holds a pointer to it. The
        // global is cleared next, so that later code does not meet a deleted manager.
        delete LayersManadger;
        LayersManadger = nullptr;
        // This may hold a lambda over the locals of a finished test, so it must not stay
        // installed.
        SystemCoordServices.MeshSettings = nullptr;
        ViewSystemCoord->UpdateFromSC(TSystemCoord(0, QStringLiteral("Локальная"), QString(), 0, 1));
        SchemWindowFixture::TearDown();
    }
    // Calls DrawContent on an image of its own instead of the window's buffer, so pixels can be
    // checked without a paint event. The background colour remains where nothing was drawn.
    QImage Render(const TRect &Clip, double Angle, QColor Background = Qt::blue)
    {
        QImage img(Form->SBox->size(), QImage::Format_RGB32);
        img.fill(Background);
        QPainter p(&img);
        Form->DrawContent(Form->View(), p, Clip, Angle);
        return img;
    }
    TRect Whole() const { return TRect{0, 0, Form->SBox->width(), Form->SBox->height()}; }
    QStringList log;
    TFillLayer *Layer = nullptr;
};

// The stages write their names into one log as they run. Those without a hook are recognised by
// their traces: the grid by a pixel of the image, the elements by an entry in ObjectLog.
TEST_F(DrawingFixture, DrawContentStagesRunInTheirOrder)
{
    QImage *seen = nullptr;
    const QColor gridColor(192, 192, 192);
    auto rec = [&](const char *what) {
        return [&, what](const TSchemViewParams &vp) {
            log << QString::fromLatin1(what);
            EXPECT_NE(vp.Cnv, nullptr);
        };
    };
    SchemHooks.PaintBgndObjects = [&](const TSchemViewParams &vp) {
        log << "background objects";
        EXPECT_FALSE(ObjectLog().contains(QStringLiteral("1 Paint")));
        // the grid is drawn by now
        const QImage *img = dynamic_cast<QImage *>(vp.Cnv->device());
        ASSERT_NE(img, nullptr);
        seen = const_cast<QImage *>(img);
        EXPECT_EQ(img->pixelColor(0, 5), gridColor);
    };
    SchemHooks.PaintMeasureLine = [&](const TSchemViewParams &) {
        // the elements were painted just before
        log << (ObjectLog().contains(QStringLiteral("1 Paint")) ? "elements" : "no elements") << "ruler";
    };
    SchemHooks.PaintPrivyazka = rec("snap");
    SchemHooks.RastrEditing = [] { return true; };
    SchemHooks.PaintRastrPoints = rec("raster points");
    ViewSystemCoord->UpdateFromSC(TSystemCoord(5, QStringLiteral("UTM"), QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs"), 32637, 1));
    // Being asked for the mesh settings is the sign in the log that the degree mesh stage was
    // reached, which needs the projected system set above.
    SystemCoordServices.MeshSettings = [&] {
        log << "graticule";
        return TDegreeMeshSettings();
    };
    ParamSet.Grid.IsDegreeMesh = true;
    ParamSet.Grid.Visible = true;
    ParamSet.Bgnd.Vector = true;
    SchemState.fMode = {mdInfo, mdMeasureLine};
    // Offset 0 puts the grid line of world x = 0 in column 0, which the background hook samples.
    Form->View().DeltaX = 0;
    Make(obBuild, 1, 50, 50);
    Render(Whole(), 0);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(log, (QStringList{"Layers 1694", "graticule", "background objects", "elements", "ruler", "snap",
                                "raster points"}));

    // Settings off: only the layers and the snap marker.
    log.clear();
    ParamSet.Grid.IsDegreeMesh = false;
    ParamSet.Grid.Visible = false;
    ParamSet.Bgnd.Vector = false;
    ParamSet.Bgnd.Schema = false;
    SchemState.fMode = {mdInfo};
    SchemHooks.RastrEditing = nullptr;
    // The element painted by the first render is still in this log and would pass for a new paint.
    ObjectLog().clear();
    Render(Whole(), 0);
    EXPECT_EQ(log, (QStringList{"Layers 1694", "snap"}));
    EXPECT_FALSE(ObjectLog().contains(QStringLiteral("1 Paint"))) << "elements off, the layers stay";
}

TEST_F(DrawingFixture, GridLinesLieAtTheStepInPixelsAndMergeBelowTwoPixels)
{
    ParamSet.Grid.Visible = true;
    // 1 pixel a metre
    SetScreenPixelsPerInch(1694 * 0.0254);
    // dScale comes to 1 here, so distances in the world and in pixels are equal.
    Form->CalcViewScale(1694);
    Form->View().DeltaX = 7;
    Form->View().DeltaY = -3;
    const QColor grid(192, 192, 192), white(Qt::white);
    // A column counts when it has the grid colour in two rows, near the middle and at the top, so
    // a horizontal line through one of them does not make the columns it crosses count.
    auto columns = [&](const QImage &img) {
        QList<int> c;
        for (int x = 0; x < 60; ++x)
            if (img.pixelColor(x, img.height() / 2 + 1) == grid && img.pixelColor(x, 1) == grid)
                c << x;
        return c;
    };
    ParamSet.Grid.StepX = ParamSet.Grid.StepY = 10;
    QImage img = Render(Whole(), 0);
    // world 10 at x 3 (10 - 7), then every 10 pixels
    EXPECT_EQ(columns(img), (QList<int>{3, 13, 23, 33, 43, 53}));
    EXPECT_EQ(img.pixelColor(5, 2), white);
    EXPECT_EQ(img.pixelColor(5, 3), grid) << "horizontal line at world 0: y = 3";
    // half a pixel a step: drawn every 2.5 pixels
    ParamSet.Grid.StepX = 0.5;
    Form->View().DeltaX = 0;
    img = Render(Whole(), 0);
    EXPECT_EQ(columns(img).mid(0, 5), (QList<int>{0, 2, 5, 8, 10}));
    // a step of 0 or less draws no lines
    for (double step : {0.0, -10.0}) {
        ParamSet.Grid.StepX = ParamSet.Grid.StepY = step;
        img = Render(Whole(), 0);
        EXPECT_TRUE(columns(img).isEmpty());
        EXPECT_EQ(img.pixelColor(5, 5), white);
    }
}

TEST_F(DrawingFixture, ATurnedClipLeavesTheOutsideInTheWorkPlaceColour)
{
    Layer->Fill = Qt::red;
    const TRect clip{100, 100, 300, 200};
    QImage plain = Render(clip, 0);
    EXPECT_EQ(plain.pixelColor(101, 101), QColor(Qt::red));
    EXPECT_EQ(plain.pixelColor(50, 50), QColor(Qt::blue)) << "outside the clip nothing is drawn";
    // The clip is 200 by 100 about (200, 150). The point (102, 102) is (-98, -48) from that
    // centre; in the axes of a rectangle turned by 30 degrees it lies about 109 along the long
    // side or 91 along the short one, by the direction of the turn. Both are beyond the half sizes
    // 100 and 50, so the point is outside either way.
    QImage turned = Render(clip, 30);
    EXPECT_EQ(turned.pixelColor(200, 150), QColor(Qt::red));
    EXPECT_EQ(turned.pixelColor(102, 102), QColor(Qt::white)) << "a corner outside the turned rectangle";
    EXPECT_EQ(turned.pixelColor(298, 198), QColor(Qt::white));
}

// The test replays the ruler's rule: s is the space since the last label, and a step gets a label
// and a long tick when its label's width plus 3 is below s. A label 30 pixels wide needs s = 36,
// so at 6 pixels a step five short ticks stand between two long ones.
TEST_F(SchemWindowFixture, RulerLabelsOnlyWhereTheSpaceExceedsTheLabelWidthPlusThree)
{
    ParamSet.Grid.ShowLines = true;
    // ShowRulers applies the switch to the ruler widgets, and the events are run so that their
    // places are settled before x0 is read from them.
    Form->ShowRulers();
    Settle();
    ParamSet.Grid.StepX = 10;
    SetScreenPixelsPerInch(1694 * 0.0254 * 0.6); // 0.6 pixel a metre: a tick every 6 pixels
    Form->CalcViewScale(1694);
    Form->View().DeltaX = 1000;
    const QImage img = Form->HorzBox->grab().toImage();
    const int h = img.height();
    // The left edge of the drawing box in the ruler's own coordinates. Ticks are counted from it,
    // because the two widgets need not begin at the same column.
    const int x0 = Form->SBox->mapTo(Form, QPoint(0, 0)).x() - Form->HorzBox->x();
    const double a = 6.0;
    // The labels as the ruler writes them, in its own font as resolved: a long tick runs from
    // below a label's line down to the edge, a short one only over the last three rows.
    const QFontMetrics fm(RulerFont());
    const int longRow = fm.height() + 1;
    // The row that tells long ticks from short ones must lie above the last three rows, where both
    // kinds have ink.
    ASSERT_LT(longRow, h - 3) << QFontInfo(RulerFont()).family().toStdString();
    const QColor tick(Qt::black);
    // 1000 / 6 is 166.67, so 166 whole steps lie left of the edge. The first tick is then 0.67 * 6
    // = 4 pixels before the edge and stands for 166 * 10 = 1660. s starts at 0, so this tick
    // cannot have a label.
    double pos = x0 - (1000 / a - std::trunc(1000 / a)) * a, v = std::trunc(1000 / a) * 10, s = 0;
    int longTicks = 0, shortTicks = 0;
    bool firstShort = false;
    for (int i = 0; pos < img.width(); ++i, pos += a, v += 10) {
        const int p = RoundToInt(pos);
        const bool isLong = img.pixelColor(p, longRow) == tick;
        ASSERT_EQ(img.pixelColor(p, h - 1), tick) << "every step has a tick at " << p;
        const int lw = fm.horizontalAdvance(FixedWithSeparator(v, ParamSet.Grid.KolZnakov));
        EXPECT_EQ(isLong, lw + 3 < s) << "tick " << i << " at " << p;
        if (i == 0)
            firstShort = !isLong;
        // A labelled tick starts the space afresh with one step; an unlabelled one adds a step to
        // it.
        s = isLong ? a : s + a;
        (isLong ? longTicks : shortTicks)++;
    }
    EXPECT_TRUE(firstShort) << "the ruler starts with short ticks";
    EXPECT_GT(longTicks, 3);
    EXPECT_GT(shortTicks, longTicks);
}

TEST_F(SchemWindowFixture, ARulerFailureSwitchesTheRulersOffAndIsReportedOnceAfterThePaint)
{
    TUserTalk talk;
    ParamSet.Grid.ShowLines = true;
    Form->ShowRulers();
    Form->View().iScale = 1;
    Form->CalcViewScale(1);
    // At 1:1 a metre takes thousands of pixels, so 1e308 times dScale overflows to infinity.
    ParamSet.Grid.StepX = ParamSet.Grid.StepY = 1e308; // a step of infinitely many pixels
    // grab() paints a ruler at once, without the event loop. Both rulers are painted, yet one box
    // is expected, and it has to wait for Settle: a box opened here would run a nested event loop
    // in the middle of a paint.
    Form->HorzBox->grab();
    Form->VertBox->grab();
    EXPECT_TRUE(talk.Boxes.isEmpty()) << "no box inside a paint";
    EXPECT_FALSE(ParamSet.Grid.ShowLines);
    Settle();
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка отрисовки линейки!")});
    EXPECT_FALSE(Form->HorzBox->isVisible());
    EXPECT_FALSE(Form->VertBox->isVisible());
    // A step of 0 is no failure: no ticks.
    ParamSet.Grid.ShowLines = true;
    Form->ShowRulers();
    ParamSet.Grid.StepX = ParamSet.Grid.StepY = 0;
    Form->HorzBox->grab();
    Settle();
    EXPECT_TRUE(ParamSet.Grid.ShowLines);
    // The count is still 1, so the step of 0 brought no second box.
    EXPECT_EQ(talk.Boxes.size(), 1);
}

TEST_F(SchemWindowFixture, DivideLineIsDrawnOnTheViewAndRemovedByDrawingItAgain)
{
    Settle();
    const QImage before = Form->bufBMP.copy();
    const int renders = Form->RenderCount;
    // The line goes straight into the finished picture, and drawing it again with the same ends
    // takes it away. No render is needed for that, which is why RenderCount has to stay the same,
    // and the second call must repeat the ends of the first.
    Form->DrawDevideLine({10, 10}, {60, 40});
    EXPECT_NE(Form->bufBMP, before);
    Settle();
    Form->DrawDevideLine({10, 10}, {60, 40});
    Settle();
    EXPECT_EQ(Form->bufBMP, before);
    EXPECT_EQ(Form->RenderCount, renders);
    EXPECT_EQ(Form->View().Cnv, nullptr) << "the view's canvas exists only during a paint";
}

TEST_F(SchemWindowFixture, APaintBufferMadeSmallerReusesItsPixelsUnlessAnImageSharesThem)
{
    QWidget *box = Form->SBox;
    const QSize full = box->size();
    struct TCase
    {
        const char *name;
        QSize size;
        bool shared; // an image shares the pixels when the size changes
        bool sameMemory;
    };
    // Each case starts from the size the last one left: full, then 10 less, then 20 less. Going
    // back to full is therefore the growth of the third case.
    const TCase cases[] = {
        {"smaller", full - QSize(10, 10), false, true},
        {"smaller, an image sharing the pixels", full - QSize(20, 20), true, false},
        {"larger", full, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        Form->RenderAllNow();
        {
            // a picture that is not the new buffer's white
            QPainter p(&Form->bufBMP);
            p.fillRect(QRect(QPoint(), Form->bufBMP.size() / 2), Qt::red);
        }
        // copy() makes pixels of its own, so this record of the picture does not count as sharing
        // the buffer.
        const QImage shown = Form->bufBMP.copy();
        std::optional<QImage> sharing;
        if (c.shared)
            sharing = Form->bufBMP;
        // constBits() does not detach, unlike bits(), so taking the address leaves the sharing as
        // it is. The address is compared after the resize and not read through, since its memory
        // may be gone by then.
        const uchar *before = Form->bufBMP.constBits();
        box->resize(c.size);
        ASSERT_EQ(Form->bufBMP.size(), c.size);
        EXPECT_EQ(Form->bufBMP.constBits() == before, c.sameMemory);
        // the new buffer is white and waits whole to be rendered
        QImage white(c.size, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_TRUE(Form->bufBMP == white);
        EXPECT_FALSE(Form->PictureCurrent());
        Form->RenderAllNow();
        EXPECT_TRUE(Form->PictureCurrent());
        if (sharing)
            EXPECT_TRUE(*sharing == shown) << "the image sharing the last buffer changed";
    }
}

TEST_F(SchemWindowFixture, ABookmarkPutsTheWindowOnItsViewExactly)
{
    TUserTalk talk;
    // The bookmarks are global, and the guard empties them whichever way the test is left.
    const auto forget = qScopeGuard([] { HotPointsManadger.HotPoints.clear(); });
    THotPoint stored;
    stored.X = -1234;
    stored.Y = 567;
    stored.Scale = 5000;
    // X and Y are given but Scale is left at its default, which is what marks a bookmark without a
    // stored view.
    THotPoint unsaved;
    unsaved.X = 10;
    unsaved.Y = 20;
    HotPointsManadger.HotPoints = {stored, unsaved};
    // Scaling about the cursor moves the offsets; the stored ones still win.
    QCursor::setPos(Form->SBox->mapToGlobal(QPoint(30, 40)));
    HotPointsManadger.GoToHotPoint(0);
    const TSchemViewParams *v = Form->ViewParams();
    EXPECT_EQ(v->iScale, 5000);
    EXPECT_EQ(v->DeltaX, -1234);
    EXPECT_EQ(v->DeltaY, 567);
    // A bookmark whose view was never stored leaves the window where it is.
    HotPointsManadger.GoToHotPoint(1);
    EXPECT_EQ(talk.Boxes, QStringList{"Закладка не содержит сохраненного вида!"});
    EXPECT_EQ(v->iScale, 5000);
    EXPECT_EQ(v->DeltaX, -1234);
    EXPECT_EQ(v->DeltaY, 567);
}
