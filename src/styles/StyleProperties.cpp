// The members of the inspector's library entries (schemcore/ElemProperty.h), over the style and
// symbol libraries.
#include "schemcore/ElemProperty.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"

namespace {

// These overloads hide from the templates below that Id is a field of the line and fill styles but
// a method of TSymbol. No entry gives id 0.
int EntryId(const TLineStyle *s) { return s ? s->Id : 0; }
int EntryId(const TFillStyle *s) { return s ? s->Id : 0; }
int EntryId(const TSymbol *s) { return s ? s->Id() : 0; }
QString EntryCaption(const TLineStyle &s) { return s.Caption; }
QString EntryCaption(const TFillStyle &s) { return s.Caption; }
QString EntryCaption(const TSymbol &s) { return s.Caption(); }
// The type of the out parameter picks the library. An id that the line or fill style library lacks
// sets the value to null, which ToString shows as not set.
void Lookup(int Id, TLineStyle *&out) { out = LineStylesManadger.GetById(Id); }
void Lookup(int Id, TFillStyle *&out) { out = FillStylesManadger.GetById(Id); }
void Lookup(int Id, TSymbol *&out) { out = SymbolsManadger.GetById(Id); }

} // namespace

template <class T, TPropertyType Kind>
int TLibraryProperty<T, Kind>::GetId() const
{
    return EntryId(this->fValue);
}

template <class T, TPropertyType Kind>
void TLibraryProperty<T, Kind>::SetById(int Id)
{
    Lookup(Id, this->fValue);
}

template <class T, TPropertyType Kind>
QString TLibraryProperty<T, Kind>::ToString(int) const
{
    return this->fValue ? EntryCaption(*this->fValue) : QStringLiteral("Не задан");
}

// The member bodies are in this .cpp, so other units can link to these three instantiations alone.
// A further library type needs its own line here and its EntryId, EntryCaption and Lookup
// overloads.
template class TLibraryProperty<TLineStyle, ptLineStyle>;
template class TLibraryProperty<TFillStyle, ptFillStyle>;
template class TLibraryProperty<TSymbol, ptSymbol>;
