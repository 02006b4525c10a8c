#include "schemcore/VLSchemState.h"
#include "model/ObjectsManadger.h"
#include "schematic/Schem.h"

TSchemState SchemState;

QString SchemModeWords(TSchemModeSet Mode)
{
    static const char *const words[] = {" ИНФО", " РЕДАКТОР", " УДАЛЕНИЕ", " ВЫДЕЛЕНИЕ", " МАРКЕРЫ", "",
                                        " РАСТРЫ", " ГРУППОВОЕ РЕДАКТИРОВАНИЕ", " ЛИНЕЙКА", " ЗАВИСИМОСТЬ"};
    QString t;
    for (int m = mdInfo; m <= mdSetLink; ++m)
        if (Mode.Contains(TSchemMode(m)))
            t += QString::fromUtf8(words[m]);
    return t;
}

void TSchemState::Init()
{
    fMode = TSchemModeSet{mdInfo};
    fMode_Old = TSchemModeSet{};
    fOper = opNil;
    Privyazka.tip = TPrivyazkaType::ptNil;
}

void TSchemState::SetMode(TSchemModeSet Value)
{
    fMode = Value;
    if (TSchemForm *f = TSchemForm::Active())
        f->SetPanelText(1, SchemModeWords(Value));
}

void TSchemState::InitOpers(TSchemMode _Mode, bool _ResetType)
{
    SetMode(TSchemModeSet{_Mode});
    if (ObjectsManadger) {
        ObjectsManadger->SetCurrGeometry(0);
        ObjectsManadger->SetCurrObj(nullptr);
    }
    if (_ResetType) {
        SetOper(opNil);
        if (ObjectsManadger)
            ObjectsManadger->SetCurrObjType(obNil);
    } else {
        SetOper(opNew);
    }
}
