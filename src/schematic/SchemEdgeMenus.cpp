#include "schematic/SchemEdgeMenus.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/Pipe.h"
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
    EdgeLinks.AskInOut = [](TSchemFormBase *Window, const TPoint &At) {
        QMenu menu(Window);
        menu.setObjectName(QStringLiteral("UselsPopupMenu"));
        QAction *in = menu.addAction(QStringLiteral("Вход"));
        QAction *out = menu.addAction(QStringLiteral("Выход"));
        QAction *chosen = menu.exec(QPoint(At.X, At.Y));
        QCoreApplication::processEvents();
        return chosen == in ? 1 : chosen == out ? 2 : 0;
    };
    EdgeLinks.SetStatusText = [](int Panel, const QString &Text) {
        if (auto *f = dynamic_cast<TSchemForm *>(ActiveSchemForm()))
            f->SetPanelText(Panel, Text);
    };
    EdgeLinks.PopupPipeMenu = [](TSchemFormBase *Window, TSchemObject *Pipe, bool DamageVisible, int DamageTag) {
        const TObjType type = Pipe->ObjType();
        const int id = Pipe->Id();
        QMenu menu(Window);
        menu.setObjectName(QStringLiteral("PipePopMenu"));
        menu.setProperty("Tag", id);
        QAction *result = menu.addAction(QStringLiteral("Результаты расчета"));
        QAction *damage = menu.addAction(QStringLiteral("Авария"));
        damage->setVisible(DamageVisible);
        QAction *shortCircuit = menu.addAction(QStringLiteral("Короткое замыкание"));
        // the short circuit belongs to the electric lines
        shortCircuit->setVisible(type == obEL_AirLine || type == obEL_KabLine);
        QAction *separator = menu.addSeparator();
        QAction *fromEnd = menu.addAction(QStringLiteral("Сеть с конца"));
        QAction *fromStart = menu.addAction(QStringLiteral("Сеть с начала"));
        for (QAction *a : {result, damage, shortCircuit, separator, fromEnd, fromStart})
            a->setData(DamageTag);
        QAction *chosen = menu.exec(QCursor::pos());
        TEdgeObject *edge = chosen ? EdgeById(type, id) : nullptr;
        if (!edge)
            return;
        if (chosen == result)
            edge->GetResult();
        else if (chosen == fromEnd)
            edge->GetNetwork(false);
        else if (chosen == fromStart)
            edge->GetNetwork(true);
        else if (chosen == damage)
            if (auto *pipe = dynamic_cast<TPipe *>(edge))
                pipe->SetDamage();
    };
}
