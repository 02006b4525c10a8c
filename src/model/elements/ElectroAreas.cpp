/*
 * Connects the substation and the power source to their menus, scheme windows and area colours.
 * Internal schemes open through OpenElemSchem; the one-line scheme is first located by a server
 * query, then opened and told which element to show. Both classes share one colour rule, and the
 * install function at the end enters them in the type table.
 */
#include "model/elements/ElectroAreas.h"
#include "model/ObjectsManadger.h"
#include "model/elements/OtopIstok.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"

namespace {

const TGroupKeys TPKeys{cgEL_TP, "EL_TPBorder", "EL_TPBgnd", "EL_TPBorderEdit", "EL_TPBgndEdit", "EL_TPBorderBw", "EL_TPBgndBw"};
const TGroupKeys ISTKeys{cgEL_IST, "EL_ISTBorder", "EL_ISTBgnd", "EL_ISTBorderEdit", "EL_ISTBgndEdit", "EL_ISTBorderBw",
                         "EL_ISTBgndBw"};

QString CoordError(TObjType t)
{
    return QStringLiteral("Ошибка при записи координат объекта \"%1\"!").arg(ObjTypes()[t].Cap);
}

} // namespace

TColorPair ElectroAreaColors(const TSchemObject &Obj, const TGroupKeys &Keys, TObjPaintMode PaintMode, bool &Xor)
{
    Xor = Obj.XorPaint();
    // Xor is also an output: the caller learns from it that the returned pair is meant for XOR
    // drawing.
    if (Xor)
        return {0x00FFFF, 0x00FFFF};
    return AreaStateColors(Obj, Keys, PaintMode);
}

TEL_TP::TEL_TP(TSchemObjectsArr *Owner) : TAreaElem(Owner, obEL_TP, TPKeys, CoordError(obEL_TP))
{
    // A negative active network id is stored as 0.
    fIdNetwork = std::max(0, ActiveNetworkId());
}

TAreaMenu TEL_TP::OwnMenu() const
{
    return ActiveNetworkId() >= 1 ? TAreaMenu::TP : TAreaMenu::None;
}

TElemSchemForm *TEL_TP::OpenSchem()
{
    // The scheme opens for viewing to a user whose changes the server refuses.
    return OpenElemSchem(*this, TElemSchemKind::stElectric, QStringLiteral("fn_Edit"));
}

TElemSchemForm *TEL_TP::ShowOnOLSchem()
{
    int schem = 0, child = 0, tip = 0;
    QString caption;
    {
        // This data set is shared, so the row is copied into locals and the guard closes the set
        // at the end of the block, on the early return too. It is therefore free again before the
        // window opens.
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        int id = fId, object = CurrObjectId;
        DM->AppServer(QStringLiteral("ElectricOneLineSchem"), {VarRef(id), VarRef(object), 0, 0, 0, 202, QString()});
        ds.Open();
        // No row means the substation has no place on a one-line scheme; nothing is opened and no
        // message appears here.
        if (ds.IsEmpty())
            return nullptr;
        schem = ds.FieldByName(QStringLiteral("IdSchem")).AsInteger();
        caption = ds.FieldByName(QStringLiteral("CapSchem")).AsString();
        child = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        tip = ds.FieldByName(QStringLiteral("Tip")).AsInteger();
    }
    // The window of that scheme (raised when open): another one-line scheme's window does not hold the bar.
    TElemSchemForm *form = NewSchemWindow(TElemSchemKind::stElectricOneLine, 0, caption, schem, false);
    // NewSchemWindow has already told the user about a failure, so a null form just skips the hook
    // and is returned.
    if (form)
        CallHook(ElemWindowLinks.ShowInElemSchem, form, child, tip);
    return form;
}

TColorPair TEL_TP::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    return ElectroAreaColors(*this, fKeys, PaintMode, Xor);
}

TEL_IST::TEL_IST(TSchemObjectsArr *Owner) : TAreaElem(Owner, obEL_IST, ISTKeys, CoordError(obEL_IST)) {}

TIstokMenuSpec TEL_IST::IstokMenu() const
{
    const bool net = ActiveNetworkId() > 0;
    TIstokMenuSpec s;
    s.Tag = GetTypeInd();
    // Recalculation and showing the network need an active network; opening the scheme does not.
    s.RecalcGraph = s.ShowNet = net;
    s.OpenSchem = true;
    return s;
}

void TEL_IST::ShowNet()
{
    ShowSourceNet(*this);
}

TElemSchemForm *TEL_IST::OpenSchem()
{
    // The scheme opens for viewing to a user whose changes the server refuses.
    return OpenElemSchem(*this, TElemSchemKind::stElectric, QStringLiteral("fn_Edit"));
}

TColorPair TEL_IST::AreaColors(TObjPaintMode PaintMode, bool &Xor) const
{
    return ElectroAreaColors(*this, fKeys, PaintMode, Xor);
}

void InstallElectroAreaClasses()
{
    const std::pair<TObjType, TElemClass> classes[] = {{obEL_TP, &MakeElem<TEL_TP>}, {obEL_IST, &MakeElem<TEL_IST>}};
    for (const auto &[type, make] : classes)
        if (ObjTypes()[type].ElemClass != make)
            ObjTypes()[type].SetElemClass(make);
}
