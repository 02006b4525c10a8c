/*
 * Connects the schematic window to two model tools through callbacks. For links, the
 * edopSetLinkBtn action enters or leaves the link mode, and the hooks pass presses and releases to
 * ElemsLinker, which keeps the source element, while its rubber line is drawn and erased in the
 * form's view. For waste facilities, a modal source menu is built from the spec that comes with
 * the call, and the facility is found again by type and id before the chosen command runs.
 */
#include "schematic/SchemElemLinks.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemsLinker.h"
#include "model/elements/TKOElems.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPainter>

namespace {

// The screen rectangle of a line with a margin of Pad pixels (right and bottom exclusive).
TRect LineRect(const QLine &L, int Pad)
{
    // QRect's right and bottom are the last pixels inside, hence the added 1 for the exclusive
    // edges. A line from (4,5) to (10,9) with Pad 1 gives left 3, top 4, right 13, bottom 12.
    const QRect r = QRect(L.p1(), L.p2()).normalized().adjusted(-Pad, -Pad, Pad + 1, Pad + 1);
    return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

} // namespace

void InstallElemLinkTool()
{
    // "Режим установки зависимости элементов": presses and releases set links; a button found
    // up gives the transform mode back.
    MainHooks.Actions.insert(QStringLiteral("edopSetLinkBtn"), [] {
        ElemsLinker.Clear();
        SchemState.InitOpers(mdEdit, true);
        // A missing service or action counts as a button that is up, and then the link mode below
        // is not entered.
        QAction *button = MainServices.Action ? MainServices.Action(QStringLiteral("edopSetLinkBtn")) : nullptr;
        if (!button || !button->isChecked()) {
            if (QAction *transform = MainServices.Action ? MainServices.Action(QStringLiteral("edopTransformBtn")) : nullptr)
                transform->trigger();
            return;
        }
        SchemState.SetMode(TSchemModeSet{mdSetLink});
        CallHook(SchemHooks.EditorUpdateStatus, false);
    });
    SchemHooks.LinkSetObject = [](TPoint P, bool IsBegin) {
        // Read before SetObject, which may change Source, so that the release can still tell
        // whether a link was being dragged.
        const bool dragging = ElemsLinker.Source != nullptr;
        ElemsLinker.SetObject(P, IsBegin);
        // The rubber line goes and the link line shows where it now runs.
        if (!IsBegin && dragging)
            CallHook(MainServices.UpdateSchemWindows);
    };
    SchemHooks.LinkEraseLine = [](TSchemForm *Form, TPoint P) {
        QLine line;
        // The line is worked out again from the view and the point, so P must be the point of the
        // last drawing and the view must not have moved since. The margin of 2 covers the 1 used
        // for drawing.
        if (Form && ElemsLinker.Line(Form->View(), P.X, P.Y, line))
            Form->RestoreArea(LineRect(line, 2));
    };
    SchemHooks.LinkDrawLine = [](TSchemForm *Form, int X, int Y) {
        QLine line;
        if (!Form || !ElemsLinker.Line(Form->View(), X, Y, line))
            return;
        Form->DrawOnView(LineRect(line, 1), [&](QPainter &c) {
            // Plain painting, not XOR: drawing the line again does not remove it, so LinkEraseLine
            // has to.
            c.setCompositionMode(QPainter::CompositionMode_SourceOver);
            c.setPen(QPen(Qt::black, 1, Qt::DotLine));
            c.setBrush(Qt::white);
            c.drawLine(line);
        });
    };
}

void InstallTKOMenus()
{
    TKOLinks.PopupIstokMenu = [](TSchemFormBase *Window, TSchemObject *Facility, const TIstokMenuSpec &Spec) {
        // Read before exec, whose event loop may let the facility be removed.
        const TObjType type = Facility->ObjType();
        const int id = Facility->Id();
        QMenu menu(Window);
        menu.setObjectName(QStringLiteral("IstokPopMenu"));
        auto item = [&](const char *Name, const QString &Text, bool Visible, int Tag) {
            QAction *a = menu.addAction(Text);
            a->setObjectName(QLatin1String(Name));
            a->setVisible(Visible);
            a->setData(Tag);
            return a;
        };
        QAction *activate = item("ActiveIstokItem", QStringLiteral("Активировать"), true, Spec.Tag);
        item("IstokResultsItem", QStringLiteral("Результаты расчета"), Spec.Results, Spec.Tag);
        item("IstokNaporsItem", QStringLiteral("Напоры/расходы"), Spec.Napors, Spec.Tag);
        // The graph of a source's network is determined by the calculation server.
        item("RecalcGraphItem", QStringLiteral("Определить сеть"), Spec.RecalcGraph, Spec.Tag)->setEnabled(false);
        item("RecalcGraphSelectedItem", QStringLiteral("Определить сеть выделенных"), Spec.RecalcSelected, Spec.Tag);
        item("RecalcGraphWithChildsItem", QStringLiteral("Определить сеть с зависимыми"), Spec.RecalcWithChilds, Spec.Tag);
        QAction *showNet = item("ShowIstokNetItem", QStringLiteral("Сеть источника"), Spec.ShowNet, Spec.Tag);
        item("OpenIstSchemItem", QStringLiteral("Открыть схему"), Spec.OpenSchem, Spec.Tag);
        QAction *chosen = menu.exec(QCursor::pos());
        // A dismissed menu leaves a null here and ends at the test below.
        TSchemObjectsArr *a = chosen && ObjectsManadger ? ObjectsManadger->Objects(type) : nullptr;
        auto *facility = a ? dynamic_cast<TTKOFacility *>(a->Find(id)) : nullptr;
        if (!facility)
            return;
        if (chosen == showNet) {
            facility->ShowNet();
        } else if (chosen == activate) {
            // As every source: the captions, the schedule and the ribbon follow.
            CallHook(MainServices.SetActiveIstok, facility, int(type));
        }
    };
}
