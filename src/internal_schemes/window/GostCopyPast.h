#pragma once
// The one copy buffer of all internal-scheme windows: the ids of the copied (or cut) elements
// with their paste groups, and the paste into a scheme through the server's copy of each element,
// the references among the copies bound again, the copies moved to the paste point and selected.
#include "internal_schemes/model/GostTypes.h"
#include <climits>
#include <vector>

class TGostObjectsManadger;
class TGostSchemeObject;

// One entry: the source element, its copy in the last paste and its group (0 elements, 1 lines,
// 2 elements on a line, 3 texts).
struct TCopyObject
{
    int Id = 0;
    int NewId = 0;
    int Order = 0;
    TGostSchemeObject *NewElement = nullptr;
    TGostObjType Tip = gobNil;
};

class TGostCopyPastManager
{
public:
    TPoint LeftTopPoint{INT_MAX, INT_MAX};
    std::vector<TCopyObject> items;
    int IdSchem = 0;
    int IdObject = 0;
    bool IsCut = false;
    // Scheme units, set by the select mode's right click.
    TPoint PastPoint;

    void Clear();
    void AddItem(TGostSchemeObject *_Element);
    // Fills the buffer with the selection of the manager's scheme.
    void CopyFrom(TGostObjectsManadger &_ObjManager, bool _IsCut);
    // Pastes into the manager's scheme. The copies are selected; a cut deletes the sources (in the
    // target's own window without a question, else on the server and in an open window of the
    // source) and leaves the buffer a plain copy of what it pasted, so a second paste copies the
    // copies. Kinds the target does not offer are skipped with one message naming them; a hidden,
    // locked or missing current layer refuses the paste. Raises what the server raises; entries
    // pasted before stay.
    void Past(TGostObjectsManadger &_ObjManager);
    TGostSchemeObject *FindNewElement(int OldId) const;
    void PrepareItems();
    // By group (stable: the buffer's order within a group).
    void Sort();
    // The paste offset (scheme units) to the paste point, in whole grid steps with the alignment on.
    TRealPoint PasteOffset(bool _AlignToGrid, double _GridStep) const;
};

extern TGostCopyPastManager GostCopyPastManager;

