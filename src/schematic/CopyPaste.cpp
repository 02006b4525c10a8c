/*
 * Copies the selected visible elements into the buffer of their type and pastes them by asking the
 * server to copy each one, then loading its answer as a new element. CopyState carries everything
 * from copy to paste: the source network, the smallest corner and the table of old and new ids.
 * Copying enters each id with 0 as its new id, and each paste fills that in. Pipes and linked
 * lines look up their end nodes in the table, so nodes have to be pasted before them. The menu and
 * the keys both end in RunCopyPasteCommand.
 */
#include "schematic/CopyPaste.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "schematic/Msg.h"
#include "shell/MainHooks.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QAction>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMenu>
#include <cfloat>
#include <cmath>

Q_LOGGING_CATEGORY(lcCopyPaste, "velmor.schematic.copypaste")

TCopyState CopyState;

namespace {

// FLT_MAX stands for "no corner yet": the first position copied is smaller and replaces it, and
// PasteParams recognises it when nothing was copied.
void StartOrigin()
{
    CopyState.CopyOriginX = FLT_MAX;
    CopyState.CopyOriginY = FLT_MAX;
}

// One CopyElement call for a buffer entry; the datasets the variant reads come opened on the
// copy with the call's answer.
void CallCopyElement(const TSchemObjectsArr::TCopyElement &E, const QString &Params, int TypeInd,
                     const QVector<TClientDataSet *> &Open)
{
    TObjectsManadger &m = *ObjectsManadger;
    // The source network was remembered at copy time, while the target network and contour are the
    // ones active now. VarRef is given local variables, so the manager's own ids and the caller's
    // parameters are not handed out by reference.
    int netOld = CopyState.CopyNetworkId, netNew = m.ActiveNetwork.Id, kontur = m.ActiveKontur.Id, tip = TypeInd;
    QString params = Params;
    DM->AppServerThenOpen(QStringLiteral("CopyElement"),
                          {E.Id, E.IdObject, VarRef(netOld), VarRef(netNew), VarRef(kontur), VarRef(params), VarRef(tip)}, Open);
}

// The server made no new element when it answered with the sent id: the old id maps to itself.
bool AnsweredItself(const TSchemObjectsArr::TCopyElement &E)
{
    // Reads the row the call has just opened, so it must follow CallCopyElement directly. Sent 120
    // and answered 120 means that references to 120 stay as they are, and the caller adds no
    // element.
    if (DM->cdsSchema.FieldByName(QStringLiteral("Id")).AsInteger() != E.Id)
        return false;
    SetNewId(E.Id, E.Id);
    return true;
}

// A node reference of the edge row: empty text counts as 0; a reference maps to the pasted node
// (0 when it was not copied), 0 leaves the field empty.
void CorrectNode(TField &F)
{
    // With 15 mapped to 240, a field holding 15 becomes 240. The text is tested first so that a
    // blank field counts as no reference.
    const int ref = F.AsString().trimmed().isEmpty() ? 0 : F.AsInteger();
    if (ref != 0)
        F.SetAsInteger(GetNewId(ref));
    else
        F.Clear();
}

// Pastes one buffer entry. Each variant makes the server call, stops if the answer is the old
// element, and otherwise adds the new one; they differ in how end nodes are translated and which
// extra dataset is read.
void PasteEntry(const TPasteKind &K, const TSchemObjectsArr::TCopyElement &E, const QString &Params)
{
    TObjectsManadger &m = *ObjectsManadger;
    const int typeInd = ObjTypes()[K.Type].TypeInd;
    TClientDataSet &schema = DM->cdsSchema;
    switch (K.Variant) {
    case TPasteVariant::Plain:
    case TPasteVariant::Building:
        CallCopyElement(E, Params, typeInd, {&schema});
        if (AnsweredItself(E))
            return;
        // A building whose new row belongs to a network is added as obPotr, any other under its
        // own type. The type decides which array receives the element.
        if (K.Variant == TPasteVariant::Building && schema.FieldByName(QStringLiteral("IdNetwork")).AsInteger() > 0)
            AddPastedElement(E.Id, obPotr);
        else
            AddPastedElement(E.Id, K.Type);
        return;
    case TPasteVariant::LinkedLine: {
        TClientDataSet &edge = DM->cdsUchastki;
        // Declared before the call, so the early return below passes through the guard as well.
        TCloseOnExit closeEdge{edge};
        CallCopyElement(E, Params, typeInd, {&schema, &edge});
        if (AnsweredItself(E))
            return;
        AddPastedElement(E.Id, K.Type);
        // The server's copy of the edge still names the old nodes. Both ends are rewritten here
        // and sent back, which works only because PasteOrder places the nodes earlier.
        edge.Edit();
        CorrectNode(edge.FieldByName(QStringLiteral("NUsel")));
        CorrectNode(edge.FieldByName(QStringLiteral("KUsel")));
        edge.Post();
        // A failed write is reported with the message of the kind, and the line added above stays
        // in the schematic.
        if (edge.ApplyUpdates(-1) > 0)
            ShowMessage(QString::fromUtf8(K.Message));
        return;
    }
    case TPasteVariant::Pipe: {
        // Pipes send their translated ends along with the call, so no edge row has to be corrected
        // afterwards. If 15 became 240 and the other end was not copied, this adds ", Nusel=240,
        // Kusel=0".
        const QString params =
            Params + QStringLiteral(", Nusel=%1, Kusel=%2").arg(GetNewId(E.Nusel)).arg(GetNewId(E.Kusel));
        const int base = m.ActiveNetwork.Base;
        // The end valves are read for heating and water pipes of networks up to base 2.
        const bool valves = (K.Type == obTruba || K.Type == obHVSTruba) && base >= 0 && base <= 2 && ElemLoadHooks.LoadZads[K.Type];
        TClientDataSet &info = DM->cdsUchInfo;
        TCloseOnExit closeInfo{info};
        DM->cdsUchastki.Close();
        if (valves)
            CallCopyElement(E, params, typeInd, {&schema, &info});
        else {
            info.Close();
            CallCopyElement(E, params, typeInd, {&schema});
        }
        if (base < 0 || AnsweredItself(E))
            return;
        // The pipe has to exist first, because the valve loader writes into it. An empty answer
        // leaves the pipe without valves from here.
        TSchemObject *pipe = AddPastedElement(E.Id, K.Type);
        if (valves) {
            info.First();
            if (!info.Eof())
                ElemLoadHooks.LoadZads[K.Type](pipe, info);
        }
        return;
    }
    }
}

} // namespace

// Empties only the buffers. The id table and the corner are reset separately by
// CopySelectedElements, and types without an array are skipped.
void ClearCopyBuffers()
{
    for (int t = 0; t < ObjTypesCount; ++t)
        if (TSchemObjectsArr *a = ObjTypes()[TObjType(t)].ObjectsArr.get())
            a->SetCopyLength(0);
}

// X and Y are lowered independently, so the corner need not be the place of an element: (10, 50)
// and (30, 20) give (10, 20).
void UpdateCopyOrigin(float X, float Y)
{
    CopyState.CopyOriginX = std::min(CopyState.CopyOriginX, X);
    CopyState.CopyOriginY = std::min(CopyState.CopyOriginY, Y);
}

int CopyTypeElements(TObjType ObjType)
{
    TSchemObjectsArr *a = ObjTypes()[ObjType].ObjectsArr.get();
    int copied = 0;
    // The test of the array in the loop condition makes a type without one return 0.
    for (int i = 0; a && i < a->Count(); ++i) {
        TSchemObject *o = a->Elements(i);
        if (!o || !o->IsSelected() || !o->IsVisible(nullptr))
            continue;
        a->ElementToCopy(o);
        UpdateCopyOrigin(float(o->Xo()), float(o->Yo()));
        // The 0 means "not pasted yet", and GetNewId returns it as such. SetNewId changes existing
        // entries only, so an element without an entry here could not be mapped later.
        CopyState.IdMap.push_back({o->Id(), 0});
        ++copied;
    }
    return copied;
}

// Changes the first entry with this old id and ignores unknown ids. A repeated paste overwrites
// the new ids of the one before.
void SetNewId(int OldId, int NewId)
{
    for (TIdArr &e : CopyState.IdMap)
        if (e.Old == OldId) {
            e.New = NewId;
            return;
        }
}

// Keeps the sign of the reference: with 15 mapped to 240, asking for -15 gives -240. An id that
// was not copied, or not pasted yet, gives 0.
int GetNewId(int Id)
{
    int out = 0;
    for (const TIdArr &e : CopyState.IdMap) {
        if (e.Old == Id)
            out = e.New;
        else if (e.Old == -Id)
            out = -e.New;
    }
    return out;
}

void CopySelectedElements()
{
    ShowMessage(QStringLiteral("Будет произведено копирование только отображаемых в данный момент элементов!"));
    int copied = 0, tried = 0;
    {
        TWaitScope wait;
        // Kept because the paste may happen after switching to another network, and the server
        // needs to know where the elements came from.
        CopyState.CopyNetworkId = ObjectsManadger->ActiveNetwork.Id;
        // Buffers, corner and id table are all reset before anything is collected; leftovers of an
        // earlier copy would be pasted again or shift the corner.
        ClearCopyBuffers();
        // The corner is the smallest position copied, wherever the view is.
        StartOrigin();
        CopyState.IdMap.clear();
        for (int t = 0; t < ObjTypesCount; ++t) {
            const int n = CopyTypeElements(TObjType(t));
            tried += n;
            copied += n;
        }
    }
    AddMsg(QStringLiteral("Копирование элементов: успешно скопировано %1 из %2").arg(copied).arg(tried), lmtWarning);
    // Has to come after the buffers are filled, since CopyTypeElements picks elements by their
    // selection. Without the hook or the action the selection stays.
    if (QAction *unselect = MainServices.Action ? MainServices.Action(QStringLiteral("acUnselect")) : nullptr)
        unselect->trigger();
}

// Builds the text of options for the server. X and Y are the shift of the elements, not their
// target: a press at (500, 300) with the corner at (120.4, 80) gives 379.6 and 220, sent as
// "X=380, Y=220". When pasting in place, the point and the corner are ignored.
QString PasteParams(int BaseNew, bool InNewCoords, const TPoint &Point, float OriginX, float OriginY, bool WithSystems)
{
    QString s = QStringLiteral("BaseNew=%1, withLabels=1").arg(BaseNew);
    if (InNewCoords) {
        // Without a copied element there is no corner: no shift.
        const double dX = std::isfinite(OriginX) && OriginX < FLT_MAX ? Point.X - double(OriginX) : 0;
        const double dY = std::isfinite(OriginY) && OriginY < FLT_MAX ? Point.Y - double(OriginY) : 0;
        s += QStringLiteral(", inNewKoord=1, X=%1, Y=%2").arg(qint64(RoundHalfEven(dX))).arg(qint64(RoundHalfEven(dY)));
    }
    if (WithSystems)
        s += QStringLiteral(", WithSystems=1");
    return s;
}

// The order is a dependency: linked lines and pipes translate their end nodes through the id
// table, so the kinds they connect stand before them. A kind missing here would be copied but not
// pasted. The text is the error message of linked lines; the other variants do not use it.
const std::vector<TPasteKind> &PasteOrder()
{
    using V = TPasteVariant;
    static const std::vector<TPasteKind> order{
        {obBuild, V::Building, ""},        {obPotr, V::Plain, ""},
        {obTKam, V::Plain, ""},            {obUsel, V::Plain, ""},
        {obZad, V::Plain, ""},             {obSchetchik, V::Plain, ""},
        {obShaiba, V::Plain, ""},          {obBackKlapan, V::Plain, ""},
        {obRegul, V::Plain, ""},           {obRegulDH, V::Plain, ""},
        {obPeremuchka, V::Plain, ""},      {obPozhGidr, V::Plain, ""},
        {obLine, V::Plain, ""},            {obSymbol, V::Plain, ""},
        {obRoad, V::Plain, ""},            {obIsoline, V::Plain, ""},
        {obKotel, V::Plain, ""},           {obCTP, V::Plain, ""},
        {obPNS, V::Plain, ""},             {obReservuar, V::Plain, ""},
        {obDrKolodec, V::Plain, ""},       {obDrSeeWell, V::Plain, ""},
        {obDrClear, V::Plain, ""},         {obTKOKonteiner, V::Plain, ""},
        {obTKOImport, V::Plain, ""},       {obTKOKeeper, V::Plain, ""},
        {obTKONeutralizer, V::Plain, ""},  {obTKOUtiler, V::Plain, ""},
        {obTKORoad, V::LinkedLine, "Проблемы при записи ТКО маршрута"},
        {obEL_TP, V::Plain, ""},           {obEL_IST, V::Plain, ""},
        {obEL_Opora, V::Plain, ""},        {obEL_VRU, V::Plain, ""},
        {obEL_Mufta, V::Plain, ""},        {obEL_ComApparat, V::Plain, ""},
        {obEL_Truba, V::Plain, ""},
        {obEL_AirLine, V::LinkedLine, "Проблемы при записи Воздушная линия"},
        {obEL_KabLine, V::LinkedLine, "Проблемы при записи Кабельная линия"},
        {obTxt, V::Plain, ""},             {obTruba, V::Pipe, ""},
        {obHVSTruba, V::Pipe, ""},         {obDrTruba, V::Pipe, ""},
    };
    return order;
}

TSchemObject *AddPastedElement(int OldId, TObjType ObjType)
{
    TSchemObjectsArr *a = ObjTypes()[ObjType].ObjectsArr.get();
    if (!a)
        return nullptr;
    // Added with -1 until LoadFromBase fills it from the answered row, which is why the new id is
    // read for the table only at the end. cdsSchema must still hold that row.
    TSchemObject *o = a->Add(-1);
    o->LoadFromBase(DM->cdsSchema);
    o->SetIsSelected(true);
    a->ElementToOper(o);
    a->InsertInTree(o);
    SetNewId(OldId, o->Id());
    return o;
}

void PasteElements(bool InNewCoords, const TPoint &Point)
{
    TObjectsManadger &m = *ObjectsManadger;
    // New elements are stored in the active contour, so pasting needs one that is open and not
    // closed for editing. Both checks come before anything is changed.
    if (m.ActiveKontur.Id <= 0) {
        ShowMessage(QStringLiteral("Необходимо перейти в контур!"));
        return;
    }
    if (VeiwKonturs.Has(m.ActiveKontur.Id)) {
        ShowMessage(QStringLiteral("Текущий контур закрыт для редактирования!"));
        return;
    }
    // Clears the loading flag and repaints from a destructor, so that this also happens when a
    // server call throws halfway through.
    struct TEnd
    {
        TObjectsManadger &m;
        ~TEnd()
        {
            m.IsLoadSchem = false;
            CallHook(MainServices.UpdateSchemWindows);
        }
    };
    int total = 0, pasted = 0;
    {
        TWaitScope wait;
        TEnd end{m};
        // Emptied before the loop, because AddPastedElement puts each new element there through
        // ElementToOper.
        m.ClearOperObj();
        m.IsLoadSchem = true;
        // Worked out once for the whole paste: all elements get the same shift and keep their
        // places relative to each other.
        const QString params = PasteParams(m.ActiveNetwork.Base, InNewCoords, Point, CopyState.CopyOriginX, CopyState.CopyOriginY,
                                           CopyState.CopyWithSystems);
        for (const TPasteKind &k : PasteOrder()) {
            const TObjTypeParams &p = ObjTypes()[k.Type];
            TSchemObjectsArr *a = p.ObjectsArr.get();
            // Buildings skip the network test; other kinds that are not allowed are left out and
            // do not count in the total.
            if (!a || (k.Type != obBuild && !p.AllowInNet(-1)))
                continue;
            total += a->CopyLength();
            for (int i = 0; i < a->CopyLength(); ++i) {
                PasteEntry(k, a->CopyElements(i), params);
                // Counts an entry once PasteEntry has returned, also when the server answered with
                // the old element. An exception leaves the loop, and the message below is then not
                // shown.
                ++pasted;
            }
        }
    }
    AddMsg(QStringLiteral("Вставка элементов: успешно вставлено %1 из %2").arg(pasted).arg(total), lmtWarning);
}

void RunCopyPasteCommand(TCopyPasteCommand Command, const TPoint &WorldPoint)
{
    // Errors stop here and are shown, because the callers are a Qt slot and a key handler, and Qt
    // does not support exceptions passing through its event loop.
    try {
        switch (Command) {
        case TCopyPasteCommand::Copy:
        case TCopyPasteCommand::CopyWithoutSystems:
            // Chosen at copy time and kept until the paste, which sends it as WithSystems.
            CopyState.CopyWithSystems = Command == TCopyPasteCommand::Copy;
            CopySelectedElements();
            break;
        case TCopyPasteCommand::Paste: PasteElements(true, WorldPoint); break;
        case TCopyPasteCommand::PasteInPlace: PasteElements(false, WorldPoint); break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcCopyPaste) << "copy or paste failed:" << e.what();
        ShowMessage(QString::fromUtf8(e.what()));
    }
    CallHook(MainServices.UpdateSchemWindows);
}

QMenu *MakeCopyPasteMenu(QWidget *Parent, const TPoint &WorldPoint)
{
    auto *menu = new QMenu(Parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The command runs once the menu has gone: its wait window lets the menu be freed.
    auto item = [menu, Parent, WorldPoint](const QString &text, const char *keys, TCopyPasteCommand command) {
        QAction *a = menu->addAction(text);
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        // Parent is the receiver, not the menu: a queued call is dropped with its receiver, and
        // the menu deletes itself on closing. Parent must therefore not be null. The point is
        // captured by value, as the call runs after this function has returned.
        QObject::connect(a, &QAction::triggered, Parent, [command, WorldPoint] { RunCopyPasteCommand(command, WorldPoint); },
                         Qt::QueuedConnection);
    };
    item(QStringLiteral("Копировать"), "Ctrl+C", TCopyPasteCommand::Copy);
    item(QStringLiteral("Копировать (без систем т.сн.)"), "", TCopyPasteCommand::CopyWithoutSystems);
    item(QStringLiteral("Вставить"), "Ctrl+V", TCopyPasteCommand::Paste);
    item(QStringLiteral("Вставить без изменения координат"), "Ctrl+Shift+V", TCopyPasteCommand::PasteInPlace);
    return menu;
}

// Modifiers are compared exactly, so Ctrl+Shift+C is not taken and returns false for others to
// handle. Copying without systems has no key. A recognised key returns true even if the command
// failed, since the error has already been shown.
bool CopyPasteKey(int Key, Qt::KeyboardModifiers Mods, const TPoint &WorldPoint)
{
    TCopyPasteCommand command;
    if (Key == Qt::Key_C && Mods == Qt::ControlModifier)
        command = TCopyPasteCommand::Copy;
    else if (Key == Qt::Key_V && Mods == Qt::ControlModifier)
        command = TCopyPasteCommand::Paste;
    else if (Key == Qt::Key_V && Mods == (Qt::ControlModifier | Qt::ShiftModifier))
        command = TCopyPasteCommand::PasteInPlace;
    else
        return false;
    RunCopyPasteCommand(command, WorldPoint);
    return true;
}
