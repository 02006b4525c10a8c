/*
 * Builds the popup menus of schematic elements and carries out the source commands behind them:
 * rebuilding the network graph on the server, showing a source's network, and its heads and flows.
 * InstallElemMenus puts the menu builders into the links that the elements call. A menu stores the
 * element's id in its Tag property and the type code in each action, never a pointer for later
 * use, so a command finds its element again through ObjectsManadger when it runs. The menus open
 * without blocking and delete themselves on closing.
 */
#include "schematic/SchemElemMenus.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "model/elements/ElectroAreas.h"
#include "model/elements/TKam.h"
#include "platform/ClientDataSet.h"
#include "schemcore/SchemTKParams.h"
#include "platform/MessageBox.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QCoreApplication>
#include <QMenu>

TSchemMenuLinks SchemMenuLinks;

// Searches the type table in order, so the first type with the code wins. Code 0 gives obNil even
// if types in the table hold 0, which keeps an unset action code from matching one of them.
TObjType TypeOfCode(int TypeInd)
{
    for (int t = 0; t < ObjTypesCount; ++t)
        if (ObjTypes()[TObjType(t)].TypeInd == TypeInd && TypeInd != 0)
            return TObjType(t);
    return obNil;
}

namespace {

bool In(TObjType t, std::initializer_list<TObjType> set)
{
    return std::find(set.begin(), set.end(), t) != set.end();
}

// Adds an item whose handler gets the menu's element (nothing when it is gone); failures are shown.
QAction *AddItem(QMenu *Menu, const QString &Text, int Code, std::function<void(TSchemObject *)> Handler)
{
    QAction *a = Menu->addAction(Text);
    a->setData(Code);
    // The handler runs once the menu is gone: a wait window lets events run, which would free the
    // menu (deleted on close) inside its own signal.
    QObject::connect(a, &QAction::triggered, Menu, [Menu, a, Handler] {
        // Both numbers are copied while the menu still exists; the queued call below must not
        // touch Menu or the action, which may be deleted by then.
        const int code = a->data().toInt(), id = Menu->property("Tag").toInt();
        // The context object is qApp, not the menu: with the menu as context, its deletion would
        // cancel the queued call and the command would be lost.
        QTimer::singleShot(0, qApp, [code, id, Handler] {
            const TObjType t = TypeOfCode(code);
            TSchemObjectsArr *arr = ObjectsManadger && t != obNil ? ObjectsManadger->Objects(t) : nullptr;
            if (TSchemObject *e = arr ? arr->Find(id) : nullptr)
                RunShowingErrors([&] { Handler(e); });
        });
    });
    return a;
}

QMenu *NewMenu(QWidget *Parent, const char *Name, TSchemObject *Elem)
{
    auto *m = new QMenu(Parent);
    m->setObjectName(QString::fromLatin1(Name));
    // popup returns at once and the builders keep no pointer, so the menu has to free itself when
    // it closes.
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setProperty("Tag", Elem ? Elem->Id() : 0);
    return m;
}

void AddSeparator(QMenu *Menu, int Code)
{
    Menu->addSeparator()->setData(Code);
}

void Popup(QMenu *Menu, const TPoint &At)
{
    // At must be in screen coordinates. The call does not wait for a choice; the commands come
    // later through the triggered signals.
    Menu->popup(QPoint(At.X, At.Y));
}

} // namespace

TIstokMenuSpec IstokMenuOf(const TSchemObject *Istok)
{
    // A class of its own decides its items itself; the type rules below serve the remaining
    // elements.
    if (const auto *e = dynamic_cast<const TIstokElem *>(Istok))
        return e->IstokMenu();
    // An element without a class of its own: the items by its type.
    const TObjType type = Istok->ObjType();
    // Without an active network the flags below are all false and just the activation item stays
    // visible. With one, obKotel gets the full menu, while obEL_IST has no results, heads or
    // dependent networks but can still open its schematic.
    const bool net = ActiveNetworkId() >= 1;
    TIstokMenuSpec s;
    s.Tag = Istok->GetTypeInd();
    s.Results = net && In(type, {obKotel, obCTP, obReservuar});
    s.Napors = net && In(type, {obKotel, obCTP});
    s.ShowNet = s.RecalcGraph = s.RecalcSelected = net;
    s.RecalcWithChilds = net && type != obEL_IST;
    s.OpenSchem = net && In(type, {obKotel, obCTP, obEL_IST});
    return s;
}

QMenu *MakeIstokMenu(QWidget *Parent, TSchemObject *Istok)
{
    // The visibility is settled once, when the menu is built. The menu is returned unshown, and
    // the caller has to pop it up.
    const TIstokMenuSpec spec = IstokMenuOf(Istok);
    const int code = spec.Tag;
    QMenu *m = NewMenu(Parent, "IstokPopMenu", Istok);
    auto item = [&](const char *Name, const QString &Text, bool Visible, std::function<void(TSchemObject *)> Handler) {
        QAction *a = AddItem(m, Text, code, std::move(Handler));
        a->setObjectName(QLatin1String(Name));
        a->setVisible(Visible);
        return a;
    };
    item("ActiveIstokItem", QStringLiteral("Активировать"), true, [](TSchemObject *e) {
        if (e->GetTypeInd() > 0)
            CallHook(MainServices.SetActiveIstok, e, int(e->ObjType()));
    });
    item("IstokResultsItem", QStringLiteral("Результаты расчета"), spec.Results, [](TSchemObject *e) {
        if (ActiveNetworkId() >= 1 && In(e->ObjType(), {obKotel, obCTP}))
            e->GetResult();
    });
    item("IstokNaporsItem", QStringLiteral("Напоры/расходы"), spec.Napors, ShowIstokNapors);
    item("ShowIstokNetItem", QStringLiteral("Сеть источника"), spec.ShowNet, ShowNet);
    AddSeparator(m, code);
    // The second argument is the mode of RecalcGraph: 0 for this source, 2 for the selected ones,
    // 1 for the source with its dependents.
    item("RecalcGraphItem", QStringLiteral("Определить сеть"), spec.RecalcGraph, [](TSchemObject *e) { RecalcGraph(e, 0); });
    item("RecalcGraphSelectedItem", QStringLiteral("Определить сеть выделенных"), spec.RecalcSelected,
         [](TSchemObject *e) { RecalcGraph(e, 2); });
    item("RecalcGraphWithChildsItem", QStringLiteral("Определить сеть с зависимыми"), spec.RecalcWithChilds,
         [](TSchemObject *e) { RecalcGraph(e, 1); });
    AddSeparator(m, code);
    item("OpenIstSchemItem", QStringLiteral("Открыть схему"), spec.OpenSchem, [](TSchemObject *e) { e->OpenSchem(); });
    return m;
}

// Decides from its arguments alone whether the server is asked, for which network, and which text
// reports a failure. A type with no branch here leaves Call false. For example, obTKOKeeper with
// Base 4 and TKOId 7 asks for network 7, whatever NetworkId is; obEL_IST with Base 5 asks in modes
// 0 and 2 but not in mode 1.
TGraphRequest GraphRequestOf(TObjType Type, int Mode, int NetworkId, int Base, int TKOId)
{
    TGraphRequest r{false, NetworkId, QStringLiteral("Граф не был переопределен!")};
    if (In(Type, {obKotel, obCTP, obReservuar})) {
        r.Call = NetworkId > 0;
        r.Failure = QStringLiteral("Граф не был переопределен! Возможно установлен признак \"Транзит\" у отводящего трубопровода!");
    } else if (Type == obDrClear) {
        r.Call = Base == 3;
    } else if (In(Type, {obTKOKeeper, obTKONeutralizer, obTKOUtiler})) {
        r.Call = Base == 4;
        r.Network = TKOId;
    } else if (Type == obEL_IST) {
        r.Call = Base == 5 && Mode != 1;
    }
    return r;
}

void RecalcGraph(TSchemObject *Istok, int Mode)
{
    if (!Istok || !ObjectsManadger)
        return;
    TObjectsManadger &om = *ObjectsManadger;
    const TObjType type = Istok->ObjType();
    QString ids;
    // Mode 2 sends the ids as one comma-separated text, such as "3,8,12", and ends without a
    // request or message when the list is empty. The other modes send the id of Istok alone. The
    // type used for the request is that of Istok in every mode.
    if (Mode == 2) {
        QStringList list;
        for (const TIstokRec &r : om.GetIstoks(2, om.ActiveIstok))
            list << QString::number(r.Id);
        if (list.isEmpty())
            return;
        ids = list.join(QLatin1Char(','));
    } else {
        ids = QString::number(Istok->Id());
    }
    const TGraphRequest req = GraphRequestOf(type, Mode, om.ActiveNetwork.Id, om.ActiveNetwork.Base, om.ActiveTKO.Id);
    const int istokId = Istok->Id();
    if (req.Call) {
        // Local copies are handed to VarRef, so the manager's own network and period stay
        // untouched whatever the call does with them.
        int network = req.Network;
        double date = om.ActivePeriod.aDate;
        QVariant result;
        {
            // The inner block ends the wait scope before ShowMessage, so the wait does not last
            // while the message box is open.
            TWaitScope wait;
            result = DM->AppServer(QStringLiteral("UpdateGraph"), {VarRef(ids), VarRef(network), Mode, VarRef(date)});
        }
        ShowMessage(result.toInt() == 0 ? QStringLiteral("Граф переопределен!") : req.Failure);
    }
    // the source again: the message box let other work run
    TSchemObjectsArr *a = om.Objects(type);
    // The network is shown even when no request was made or the server reported a failure.
    if (TSchemObject *e = a ? a->Find(istokId) : nullptr)
        ShowNet(e);
}

void ShowNet(TSchemObject *Istok)
{
    if (!Istok || !ObjectsManadger)
        return;
    // Comes before the network test, so an element with its own class decides for itself what it
    // needs; the others require an active network.
    if (auto *e = dynamic_cast<TIstokElem *>(Istok)) {
        e->ShowNet();
        return;
    }
    if (ObjectsManadger->ActiveNetwork.Id < 1)
        return;
    ShowNetFromNode(0, Istok->Id());
}

void ShowIstokNapors(TSchemObject *Istok)
{
    if (!Istok || !ObjectsManadger || ActiveNetworkId() < 1 || !In(Istok->ObjType(), {obKotel, obCTP}))
        return;
    // Taken before the server call, so the element is not needed again afterwards.
    const int id = Istok->Id(), network = ActiveNetworkId(), kontur = Istok->IdKontur();
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    // cdsDop belongs to the shared data module and may still hold an earlier result. It is closed
    // before the request and opened after it, so that the rows counted below are those of this
    // source.
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {id, network, 0, 7});
    ds.Open();
    if (ds.RecordCount() == 0) {
        ShowMessage(QStringLiteral("Источник не питает текущий тип сетей!"));
        return;
    }
    // Called while the closing guard is still in scope, so it must stay inside this function,
    // after the check for rows.
    CallHook(SchemMenuLinks.ShowNapornRashod, id, network, GetAccType(QStringLiteral("Kot_Dat_Ras"), kontur));
}

void InstallElemMenus()
{
    // "Радиусы источников": the sources' supply radii on the schematic while iRadius is on.
    SchemObjectLinks.RadiusViewModeOn = [](TRadiusMode Mode) {
        return Mode == TRadiusMode::Istok && ViewModeSets.Source.contains(TViewModeSets::SourceRadius);
    };
    MainHooks.ViewModes.insert(QStringLiteral("acViewIstokRadiuses"), {[] {
                                   QSet<int> &modes = ViewModeSets.Source;
                                   // Works as a toggle: remove tells whether the mode was on.
                                   // SourceNil stands for an otherwise empty set, so
                                   // {SourceRadius} becomes {SourceNil} on one call and
                                   // {SourceRadius} again on the next. The radii are loaded just
                                   // when switching on.
                                   if (modes.remove(TViewModeSets::SourceRadius)) {
                                       if (modes.isEmpty())
                                           modes.insert(TViewModeSets::SourceNil);
                                       return;
                                   }
                                   modes.remove(TViewModeSets::SourceNil);
                                   modes.insert(TViewModeSets::SourceRadius);
                                   RunShowingErrors([] { LoadIstokRadiuses(RadiusParams); });
                               }});
    ElemWindowLinks.PopupIstokMenu = [](TSchemFormBase *Sender, TSchemObject *Istok, const TPoint &At) {
        Popup(MakeIstokMenu(Sender, Istok), At);
    };
    ElemWindowLinks.PopupTKMenu = [](TSchemFormBase *Sender, TSchemObject *Kam, bool CanDelete, const TPoint &At) {
        const int code = Kam->GetTypeInd();
        QMenu *m = NewMenu(Sender, "TKPopMenu", Kam);
        AddItem(m, QStringLiteral("Результаты расчета"), code, [](TSchemObject *e) { e->GetResult(); });
        AddItem(m, QStringLiteral("Открыть схему"), code, [](TSchemObject *e) { e->OpenSchem(); });
        AddSeparator(m, code);
        // The item is always created and merely hidden when CanDelete is false. The cast skips an
        // element that is not a TTKam.
        AddItem(m, QStringLiteral("Удалить схему"), code, [](TSchemObject *e) {
            if (auto *k = dynamic_cast<TTKam *>(e))
                k->DeleteSchem();
        })->setVisible(CanDelete);
        Popup(m, At);
    };
    ElemWindowLinks.PopupPNSMenu = [](TSchemFormBase *Sender, TSchemObject *Elem, const TPoint &At) {
        QMenu *m = NewMenu(Sender, "PNSPopMenu", Elem);
        AddItem(m, QStringLiteral("Открыть схему"), Elem->GetTypeInd(), [](TSchemObject *e) { e->OpenSchem(); })
            ->setObjectName(QStringLiteral("OpenPNSSchemItem"));
        Popup(m, At);
    };
    ElemWindowLinks.PopupTPMenu = [](TSchemFormBase *Sender, TSchemObject *Elem, const TPoint &At) {
        QMenu *m = NewMenu(Sender, "TPPopMenu", Elem);
        AddItem(m, QStringLiteral("Открыть схему"), Elem->GetTypeInd(), [](TSchemObject *e) { e->OpenSchem(); })
            ->setObjectName(QStringLiteral("OpenTPSchemItem"));
        AddItem(m, QStringLiteral("Показать на ОС"), Elem->GetTypeInd(), [](TSchemObject *e) {
            if (auto *tp = dynamic_cast<TEL_TP *>(e))
                tp->ShowOnOLSchem();
        })->setObjectName(QStringLiteral("ShowTPOnOLItem"));
        Popup(m, At);
    };
    SchemObjectLinks.PopupZBufMenu = [](TSchemFormBase *Sender, TSchemObject *Obj, int TypeInd, TPoint At) {
        QMenu *m = NewMenu(Sender, "zBufPopup", Obj);
        // Here At is a point of the drawing box, unlike in the other menus, and has to be mapped
        // to the screen.
        const QPoint global = Sender->DrawArea()->mapToGlobal(QPoint(At.X, At.Y));
        // Runs directly inside the signal and reads the menu's Tag, so the menu must still exist;
        // using m as the context of both connections ensures that. The windows are updated even
        // when the element is gone.
        auto move = [m](QAction *a, bool Forward) {
            const TObjType t = TypeOfCode(a->data().toInt());
            TSchemObjectsArr *arr = ObjectsManadger && t != obNil ? ObjectsManadger->Objects(t) : nullptr;
            if (TSchemObject *e = arr ? arr->Find(m->property("Tag").toInt()) : nullptr)
                RunShowingErrors([&] {
                    // The last object of the array is the one in front, so bringing to the front
                    // means DoLast and sending back means DoFirst.
                    if (Forward)
                        arr->DoLast(e);
                    else
                        arr->DoFirst(e);
                });
            CallHook(MainServices.UpdateSchemWindows);
        };
        QAction *fwd = m->addAction(QStringLiteral("Переместить на передний план"));
        QAction *back = m->addAction(QStringLiteral("Переместить на задний план"));
        // The code comes from the caller's TypeInd, and move turns it back into the array to
        // reorder.
        for (QAction *a : {fwd, back})
            a->setData(TypeInd);
        QObject::connect(fwd, &QAction::triggered, m, [move, fwd] { move(fwd, true); });
        QObject::connect(back, &QAction::triggered, m, [move, back] { move(back, false); });
        m->popup(global);
    };
}
