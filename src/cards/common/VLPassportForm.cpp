/*
 * Gives element cards their common life cycle and save helpers. The constructor lists the card
 * with the objects manager and the destructor takes it off; between them Init binds the ids and
 * runs FormShow, which derived cards override. OldName and OldNeedCheck hold the stored state
 * against which CheckElemName and SaveNeedCheck compare.
 */
#include "cards/common/VLPassportForm.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"

TVLPassportForm::TVLPassportForm(QWidget *Owner) : QDialog(Owner)
{
    // The dialog deletes itself on close, so it has to be created with new and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    if (ObjectsManadger) {
        ObjectsManadger->AddPassport(this);
        NetBase = ObjectsManadger->ActiveNetwork.Base;
    }
}

TVLPassportForm::~TVLPassportForm()
{
    // The manager is tested again because it may be gone by the time the card is destroyed.
    if (ObjectsManadger)
        ObjectsManadger->DelPassport(this);
}

namespace {
// Reads a card sent ahead and did not take are dropped once it is shown, however it ends.
struct TAheadDropped
{
    ~TAheadDropped()
    {
        if (DM)
            DM->DropAhead();
    }
};
} // namespace

TCardIds TVLPassportForm::IdsOf(const TSchemObject &Element)
{
    return IdsOf(Element.Id(), CurrObjectId, Element.IdNetwork(), Element.IdKontur(), Element.ObjType());
}

TCardIds TVLPassportForm::IdsOf(int Id, int IdObject, int IdNetwork, int IdKontur, TObjType ObjType)
{
    return {Id, IdObject, IdNetwork > 0 ? IdNetwork : ActiveNetworkId(), IdKontur, ObjType};
}

void TVLPassportForm::Init(TSchemObject *_Element)
{
    Element = _Element;
    const TCardIds ids = IdsOf(*_Element);
    // The ids are all in place before FormShow, since the virtual show sequence works from them.
    fId = ids.Id;
    IdKontur = ids.IdKontur;
    ObjType = ids.ObjType;
    IdObject = ids.IdObject;
    IdNetwork = ids.IdNetwork;
    TAheadDropped dropped;
    FormShow();
}

void TVLPassportForm::Init(int _Id, int _IdObject, int _IdNetwork, int _IdKontur, TObjType _ObjType)
{
    const TCardIds ids = IdsOf(_Id, _IdObject, _IdNetwork, _IdKontur, _ObjType);
    fId = ids.Id;
    IdObject = ids.IdObject;
    IdKontur = ids.IdKontur;
    ObjType = ids.ObjType;
    IdNetwork = ids.IdNetwork;
    // A type may have no array of elements, and an array may lack this id; either way Element is
    // null and the card works from its ids alone.
    TSchemObjectsArr *arr = ObjTypes()[_ObjType].ObjectsArr.get();
    Element = arr ? arr->Find(_Id) : nullptr;
    TAheadDropped dropped;
    FormShow();
}

bool TVLPassportForm::CheckElemName(const QString &Name)
{
    if (Name.trimmed().isEmpty())
        return true;
    if (Name.contains(QLatin1Char('\''))) {
        ShowRequest(QStringLiteral("Недопустимый символ (апостроф) в наименовании!"), true, false);
        return false;
    }
    if (!ParamSet.CheckNames)
        return true;
    const int count = DM->AppServer(QStringLiteral("CheckName"), {Name, IdNetwork, ObjTypes()[ObjType].TypeInd, 1}).toInt();
    // The count includes this element's own stored name. With the name unchanged a count of 1 is
    // the element itself and 2 means a duplicate; with a new name a count of 1 is already a
    // duplicate.
    const bool taken = Name != OldName ? count > 0 : count > 1;
    if (!taken)
        return true;
    return ShowRequest(QStringLiteral("Элемент с таким наименованием уже существует! Продолжить?"), true, true);
}

void TVLPassportForm::EndElementRefresh()
{
    if (Element) {
        Element->EndUpdate(true);
        const TObjTypeParams &type = ObjTypes()[ObjType];
        // The label hook may be unset, and types that are not labelled skip it. The windows below
        // are redrawn even when no element is loaded.
        if (type.isLabled && SchemObjectLinks.UpdateElemLabel)
            SchemObjectLinks.UpdateElemLabel(fId, type.TypeInd);
    }
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

bool TVLPassportForm::SaveNeedCheck(bool NeedCheck, const QString &CheckInfo)
{
    TClientDataSet &ds = DM->cdsDop;
    bool ok = true;
    // Four cases: unmarked before and now does nothing, a removed mark sends mode 12, a new mark
    // 11, and a kept mark 10. Only the last two open the dataset to compare the note.
    if (NeedCheck || OldNeedCheck) {
        ds.Close();
        if (!NeedCheck) {
            DM->AppServer(QStringLiteral("Utochnenie"), {fId, IdObject, 0, 0, 12});
        } else {
            DM->AppServer(QStringLiteral("Utochnenie"), {fId, IdObject, 0, 0, OldNeedCheck ? 10 : 11});
            ds.Open();
            // The note is posted only when it differs from the stored one, so saving an unchanged
            // card sends no update for it.
            if (!ds.IsEmpty() && ds.FieldByName("CheckInfo").AsString() != CheckInfo) {
                ds.Edit();
                ds.FieldByName("CheckInfo").SetAsString(CheckInfo);
                ds.Post();
                ok = ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы с записью - уточнения!"));
            }
        }
    }
    OldNeedCheck = NeedCheck;
    ds.Close();
    return ok;
}

void TVLPassportForm::FloatField(QLineEdit *Edit)
{
    MakeFloatField(Edit);
}

void TVLPassportForm::DigitsField(QLineEdit *Edit)
{
    MakeDigitsField(Edit);
}
