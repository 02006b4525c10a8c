/*
 * Holds the shared editor state and turns a mode set into panel text. InitOpers goes through
 * SetMode, so the words change first, then the current element is cleared and the operation is set
 * last. Init writes the fields directly and shows nothing.
 */
#include "schemcore/VLSchemState.h"

TSchemState SchemState;
TSchemStateLinks SchemStateLinks;

QString SchemModeWords(TSchemModeSet Mode)
{
    // Indexed by the TSchemMode value, so the order must follow the enum; mdMoveScreen (5) has an
    // empty entry.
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
    if (SchemStateLinks.ShowModeWords)
        SchemStateLinks.ShowModeWords(SchemModeWords(Value));
}

void TSchemState::InitOpers(TSchemMode _Mode, bool _ResetType)
{
    SetMode(TSchemModeSet{_Mode});
    if (SchemStateLinks.ClearCurrent)
        SchemStateLinks.ClearCurrent(_ResetType);
    SetOper(_ResetType ? opNil : opNew);
}
