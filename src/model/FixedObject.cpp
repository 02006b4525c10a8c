#include "model/FixedObject.h"
#include "styles/SchemObjectsStyle.h"
#include "styles/VLSymbols.h"

TSymbol *TFixedObject::Symbol() const
{
    const auto *s = dynamic_cast<const TSOFixedStyle *>(fStyle.get());
    return s ? s->Symbol() : nullptr;
}

void TFixedObject::SetSymbol(TSymbol *Value)
{
    auto *s = dynamic_cast<TSOFixedStyle *>(fStyle.get());
    if (!s || s->Symbol() == Value)
        return;
    BeginUpdate(true);
    s->SetSymbol(Value);
    EndUpdate(true);
}

int TFixedObject::Width() const
{
    const TSymbol *s = Symbol();
    return s ? s->Width() : DefWidth();
}

int TFixedObject::Height() const
{
    const TSymbol *s = Symbol();
    return s ? s->Height() : DefHeight();
}
