/*
 * Keeps the designers' element tree in order: filling elements, finding one by its object, and
 * moving children within a list. The moves are free functions over a list, and the members apply
 * them to their own children.
 */
#include "print/StructElem.h"
#include <algorithm>

void TStructElem::Init(const QString &_Caption, int _Tip, void *_Obj)
{
    Caption = _Caption;
    Tip = _Tip;
    Obj = _Obj;
}

void TStructElem::Init(const QString &_Caption, int _Tip, void *_Obj, TStructElems _Elems)
{
    Init(_Caption, _Tip, _Obj);
    Elems = std::move(_Elems);
}

TStructElem *TStructElem::FindElemByObj(const void *_Obj)
{
    // Pointers are compared as they are, so a null argument matches the first element whose Obj is
    // null.
    if (Obj == _Obj)
        return this;
    for (const auto &e : Elems)
        if (TStructElem *found = e->FindElemByObj(_Obj))
            return found;
    return nullptr;
}

void StructUp(TStructElems &Elems, int Ind)
{
    if (Ind >= 1 && Ind < int(Elems.size()))
        std::swap(Elems[Ind - 1], Elems[Ind]);
}

void StructDown(TStructElems &Elems, int Ind)
{
    if (Ind >= 0 && Ind + 1 < int(Elems.size()))
        std::swap(Elems[Ind], Elems[Ind + 1]);
}

void StructFirst(TStructElems &Elems, int Ind)
{
    if (Ind > 0 && Ind < int(Elems.size()))
        std::rotate(Elems.begin(), Elems.begin() + Ind, Elems.begin() + Ind + 1);
}

void StructLast(TStructElems &Elems, int Ind)
{
    // The size becomes int before the subtraction, so an empty list gives -2 and not a huge
    // unsigned number. Ind 1 turns A B C D into A C D B.
    if (Ind >= 0 && Ind <= int(Elems.size()) - 2)
        std::rotate(Elems.begin() + Ind, Elems.begin() + Ind + 1, Elems.end());
}

void TStructElem::UpElem(int Ind) { StructUp(Elems, Ind); }
void TStructElem::DownElem(int Ind) { StructDown(Elems, Ind); }
void TStructElem::DoFirst(int Ind) { StructFirst(Elems, Ind); }
void TStructElem::DoLast(int Ind) { StructLast(Elems, Ind); }
