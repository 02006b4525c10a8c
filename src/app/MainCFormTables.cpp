// The main window's table commands: the input-data, result, heat-loss and analysis windows,
// each opened once through the maker its class registered.
#include "app/MainCForm.h"
#include "app/ribbon/TableActions.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "platform/Ribbon.h"
#include "shell/MainHooks.h"
#include <QAction>
#include <QSet>

// Several rows may share an action name, so each name is handled once. It gets a handler if any of
// its rows has a registered maker; otherwise its hint names the module of its first row.
void TMainCForm::WireTableActions()
{
    for (const char *menu : TableMenuActions())
        WireAction(QString::fromLatin1(menu), [] {});
    QSet<QString> done;
    for (const TTableActionDef &d : TableActionDefs()) {
        const QString name = QString::fromLatin1(d.Action);
        if (done.contains(name))
            continue;
        done.insert(name);
        bool made = false;
        for (const TTableActionDef &r : TableActionDefs())
            if (name == QLatin1String(r.Action) && MainHooks.WindowMakers.value(QString::fromLatin1(r.Class)).Create)
                made = true;
        if (made) {
            WireAction(name, [this, name] { RunShowingErrors([this, &name] { OpenTableWindow(name); }); });
        } else if (QAction *a = Action(name); a && *d.Module) {
            // The status tip is set first because the screen tip is built from it.
            a->setStatusTip(QString::fromUtf8(d.Module));
            a->setToolTip(TRibbon::ScreenTip(a->text(), a->statusTip()));
        }
    }
}

void TMainCForm::OpenTableWindow(const QString &Action)
{
    // The row is chosen at the click from the base of the network active at that moment, or -1
    // without an object manager.
    const TTableActionDef *d = TableActionFor(Action, ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1);
    if (!d)
        return;
    if (d->NeedsIstok && !(ObjectsManadger && ObjectsManadger->ActiveIstok.Id > 0)) {
        ShowMessage(QStringLiteral("Нет активного источника!"));
        return;
    }
    const TMainHooks::TWindowMaker maker = MainHooks.WindowMakers.value(QString::fromLatin1(d->Class));
    // Wiring required a maker for just one row of this name. The row chosen for the current base
    // may have none, and then nothing opens.
    if (!maker.Create)
        return;
    // a window already open is only brought forward and keeps its rows
    if (QWidget *w = OpenMDIForm(QString::fromLatin1(d->Window), maker.Create); w && maker.Fill)
        maker.Fill(w, d->TableType, d->ParentType);
}
