#pragma once
// A free text on the schematic: one line with its own font, colour and angle, typed in place.
// This holds its text, outline and caret; drawing, editing and persistence are the class's.
#include "model/SchemObjects.h"
#include <algorithm>

class TTextObject : public TSchemObject
{
public:
    explicit TTextObject(TSchemObjectsArr *Owner) : TSchemObject(Owner) { fObjType = obTxt; }

    QString GetCaption() const override { return fCaption; }
    int CursorPos() const { return fCursorPos; }
    // Clamped to 0..length of the text.
    void SetCursorPos(int Value) { fCursorPos = std::clamp(Value, 0, int(fCaption.size())); }
    // Typed text inserted at the caret; the caret placed in a window (the class draws both).
    virtual void InsertInCap(const QString &) {}
    virtual void SetTxtCaretPos(TSchemFormBase *) {}

protected:
    TVertexArr fFigures; // the four corners relative to the origin, turned by the angle
    QString fCaption = QStringLiteral("Надпись");
    int fCursorPos = 0;
};
