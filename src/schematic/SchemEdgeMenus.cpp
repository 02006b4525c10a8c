/*
 * Gives the edge code in the model its user interface through three callbacks of EdgeLinks: a
 * question for inlet or outlet, a text for a status bar panel, and the pipe menu. Both menus are
 * modal, so their callbacks return after the user has chosen or dismissed the menu. The pipe menu
 * holds on to the pipe's type and id, finds the pipe again after a choice and calls the method for
 * the chosen item.
 */
#include "schematic/SchemEdgeMenus.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/NetEdge.h"
#include "schematic/Schem.h"
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

namespace {

// The pipe again by its type and id: the menu may outlive it (synchronisation).
TEdgeObject *EdgeById(TObjType Type, int Id)
{
    TSchemObjectsArr *a = ObjectsManadger ? ObjectsManadger->Objects(Type) : nullptr;
    return a ? dynamic_cast<TEdgeObject *>(a->Find(Id)) : nullptr;
}

} // namespace

void InstallEdgeMenus()
{
    // At goes to exec unchanged, so the caller must pass screen coordinates.
    EdgeLinks.AskInOut = [](TSchemFormBase *Window, const TPoint &At) {
        QMenu menu(Window);
        menu.setObjectName(QStringLiteral("UselsPopupMenu"));
        QAction *in = menu.addAction(QStringLiteral("Вход"));
        QAction *out = menu.addAction(QStringLiteral("Выход"));
        QAction *chosen = menu.exec(QPoint(At.X, At.Y));
        QCoreApplication::processEvents();
        // A dismissed menu gives a null choice and so 0; 1 is the inlet and 2 the outlet.
        return chosen == in ? 1 : chosen == out ? 2 : 0;
    };
    // The text is dropped when there is no active window or it is not a TSchemForm.
    EdgeLinks.SetStatusText = [](int Panel, const QString &Text) {
        if (auto *f = dynamic_cast<TSchemForm *>(ActiveSchemForm()))
            f->SetPanelText(Panel, Text);
    };
    EdgeLinks.PopupPipeMenu = [](TSchemFormBase *Window, TSchemObject *Pipe, const TPipeMenuSpec &Spec) {
        const TObjType type = Pipe->ObjType();
        const int id = Pipe->Id();
        QMenu menu(Window);
        menu.setObjectName(QStringLiteral("PipePopMenu"));
        menu.setProperty("Tag", id);
        QAction *result = menu.addAction(QStringLiteral("Результаты расчета"));
        QAction *damage = menu.addAction(QStringLiteral("Авария"));
        damage->setObjectName(QStringLiteral("PipeDamageItem"));
        damage->setVisible(Spec.DamageVisible);
        QAction *shortCircuit = menu.addAction(QStringLiteral("Короткое замыкание"));
        shortCircuit->setObjectName(QStringLiteral("LineKZItem"));
        shortCircuit->setVisible(Spec.KZVisible);
        // the electric calculation answers it; without that module the item stays greyed
        shortCircuit->setEnabled(bool(EdgeLinks.RunRaschetElectro));
        QAction *separator = menu.addSeparator();
        QAction *fromEnd = menu.addAction(QStringLiteral("Сеть с конца"));
        QAction *fromStart = menu.addAction(QStringLiteral("Сеть с начала"));
        for (QAction *a : {result, damage, separator, fromEnd, fromStart})
            a->setData(Spec.DamageTag);
        shortCircuit->setData(Spec.KZTag);
        QAction *chosen = menu.exec(QCursor::pos());
        TEdgeObject *edge = chosen ? EdgeById(type, id) : nullptr;
        if (!edge)
            return;
        // Results and the network work for any edge; net is set in the damage test and stays in
        // scope for the short circuit test, so those two need a TNetEdge.
        if (chosen == result)
            edge->GetResult();
        else if (chosen == fromEnd)
            edge->GetNetwork(false);
        else if (chosen == fromStart)
            edge->GetNetwork(true);
        else if (auto *net = dynamic_cast<TNetEdge *>(edge); net && chosen == damage)
            net->SetDamage();
        else if (net && chosen == shortCircuit)
            net->SetZamukanie();
    };
}
