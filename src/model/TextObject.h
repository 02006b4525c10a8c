#pragma once
// A free text on the schematic: one line with its own font, colour and angle, typed in place
// with a caret, moved and turned with the mouse, stored through the server method EditTxt.
#include "model/SchemObjects.h"
#include <QFont>
#include <algorithm>

class TSOTextStyle;

class TTextObject : public TSchemObject
{
public:
    explicit TTextObject(TSchemObjectsArr *Owner);
    ~TTextObject() override;

    // --- Font: setting the current value does nothing; a ready text repaints and takes its new
    // outline (the colour only repaints).
    QString FontName() const;
    void SetFontName(const QString &Value);
    int FontHeight() const;
    void SetFontHeight(int Value);
    int FontColor() const;
    void SetFontColor(int Value);
    bool FontIsBold() const;
    void SetFontIsBold(bool Value);
    bool FontIsItalic() const;
    void SetFontIsItalic(bool Value);
    bool FontIsUnderline() const;
    void SetFontIsUnderline(bool Value);
    bool FontIsStrikeOut() const;
    void SetFontIsStrikeOut(bool Value);
    TSOTextStyle &TextStyle() const;
    // The font colour was changed since the row was read or written.
    bool FontColorChanged() const { return fChangedColumns & rcFontColor; }

    int CursorPos() const { return fCursorPos; }
    // Clamped to 0..length of the text.
    void SetCursorPos(int Value) { fCursorPos = std::clamp(Value, 0, int(fCaption.size())); }
    // The four corners of the outline relative to the origin (world units, turned).
    const TVertexArr &Figures() const { return fFigures; }

    // Recomputes the outline from the font and the text.
    void UpdateTxt();
    // Typed text inserted at the caret (a backspace character is ignored); the caret moves on.
    virtual void InsertInCap(const QString &Value);
    // Deletes the character before (Before) or after the caret.
    void BackSpace(bool Before);
    // Places and shows the caret in a window; hides it.
    virtual void SetTxtCaretPos(TSchemFormBase *Sender);
    void ShowTxtCaret(TSchemFormBase *Sender);
    // The caret's window point in a view.
    TPoint CaretPoint(const TSchemViewParams &ViewParams) const;
    // The font of the text at a pixel height, turned by the text's angle when asked for drawing.
    QFont MakeFont(int PixelHeight) const;

    void SetAngle(double Value) override;
    void SetInEdit(bool Value) override;
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override;
    void SetObjMode(TObjMode Value) override;
    void DoLButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    void DoMouseMove(TSchemFormBase *Sender, TMessage &Message) override;
    // The caret shown again after a press or a drag.
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    QString GetCaption() const override { return fCaption; }
    TRealRect CalcFrameRect() const override;
    void SetCaption(const QString &Value) override;
    // The base list, then "Цвет" (the font colour).
    TElemProperties GetProperties() override;
    // Backspace, End, Home, Left, Right, Delete.
    void KeyPress(TSchemFormBase *Sender, unsigned Key, double Param) override;
    void LoadGraphicFromBase(TClientDataSet &cdsGraph) override;
    void LoadFromBase(TClientDataSet &cdsGraph) override;
    void LoadXY(TClientDataSet &cdsLoadXY) override;
    // Writes the row through EditTxt; a refused row or a failed call is shown and gives false.
    bool SaveToBase(bool DoVertex) override;
    void Cancel() override;
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    void Rotate(double _Angle) override { SetAngle(fAngle + _Angle); }
    void Paint(const TSchemViewParams &_ViewParams) override;
    bool NeedRepaint(const TSchemViewParams &_ViewParams) const override;
    // "Надпись должна содержать текст!" for a blank text.
    bool IsValid(bool NeedMessage) override;
    bool DeleteObj(bool NeedConfirm) override;
    bool HitTest(double X, double Y, double _Sc) const override;
    // Layer visible and the text of the active network or of none.
    bool IsVisible(const TSchemViewParams *_ViewParams) const override;

    TVLShapeObject *GraphToShape() const override { return nullptr; }
    void GraphFromShape(const TVLShapeObject &, bool, int) override {}
    void GraphFromMapInfo(const TMI_Object &, bool, int) override {}
    void Reproject(const TSystemCoord &_SrcSC, const TSystemCoord &_DestSC) override;
    int MidleX() const override;
    int MidleY() const override;
    QRegion GetRegion(double _sc, double _DX, double _DY) const override;

protected:
    // A font field changed through its setter: the repaint bracket and the outline when ready.
    template <class T>
    void ChangeFont(T &Field, const T &Value, bool Outline, TRowColumn Column);
    // The origin and the angle from a row ("X", "Y" reprojected; the stored point without them).
    void ReadPlace(TClientDataSet &cdsGraph);

    TVertexArr fFigures; // the four corners relative to the origin, turned by the angle
    QString fCaption = QStringLiteral("Надпись");
    int fCursorPos = 0;
};

// The text's extent (width, height) in a font, measured on the active schematic window's surface
// or, without one, on a fixed measuring surface at the screen's resolution.
QSizeF MeasureText(const QFont &Font, const QString &Text);
