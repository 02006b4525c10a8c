#pragma once
// An element of the structure tree of the designers: a caption, a kind number, the document
// object it stands for (referenced, never owned) and its children in order. The designers build
// the elements; the structure panel takes them over and mirrors the moves the designer accepted.
#include <QString>
#include <memory>
#include <vector>

class TStructElem;
using TStructElems = std::vector<std::unique_ptr<TStructElem>>;
// Document objects (blocks, bands, report objects), referenced.
using TObjectsArr = std::vector<void *>;

class TStructElem
{
public:
    TStructElem() = default;
    TStructElem(const TStructElem &) = delete;
    TStructElem &operator=(const TStructElem &) = delete;

    void Init(const QString &_Caption, int _Tip, void *_Obj);
    void Init(const QString &_Caption, int _Tip, void *_Obj, TStructElems _Elems);
    // This element when it stands for Obj, else the first match depth-first through the
    // children in order; none when none.
    TStructElem *FindElemByObj(const void *_Obj);
    // Exchanges children Ind - 1 and Ind; nothing when either is missing.
    void UpElem(int Ind);
    // Exchanges children Ind and Ind + 1; nothing when either is missing.
    void DownElem(int Ind);
    // Child Ind to position 0, the ones before it one place down; nothing outside the list.
    void DoFirst(int Ind);
    // Child Ind to the last position, the ones after it one place up; nothing unless
    // 0 <= Ind <= count - 2.
    void DoLast(int Ind);

    QString Caption;
    int Tip = 0;
    void *Obj = nullptr;
    TStructElems Elems;
    // The tree node showing the element, set by the panel.
    void *aNode = nullptr;
};

// The same moves over a list of elements (the panel's top level uses them too).
void StructUp(TStructElems &Elems, int Ind);
void StructDown(TStructElems &Elems, int Ind);
void StructFirst(TStructElems &Elems, int Ind);
void StructLast(TStructElems &Elems, int Ind);
