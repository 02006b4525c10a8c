#pragma once
// The base of everything on the design surface of a report template: bands and the objects on
// them. It holds the rectangle (design pixels: screen pixels at the screen's pixels per inch),
// the caption, the fill and the frame; converts to and from millimetres; writes and reads the
// common JSON members; and gives hit testing, key nudging and the edit frame through which the
// designer moves and resizes the selected object. The 33 operations keep their designed order.
#include "geo/VLGeometry.h"
#include "schemcore/SchemMessage.h"
#include "print/StructElem.h"
#include "print/PrintProperties.h"
#include "print/VLBlockFrame.h"
#include "schemcore/ElemProperty.h"
#include <QJsonObject>
#include <functional>
#include <memory>

class TEditFrame;
class TGroupProperty;
class TReportBand;
class TReportPage;
class TReportShablon;
struct TSchemViewParams;

class TReportObject
{
public:
    // 19: the owning template and band (none for a band); rectangle zero, no fill, white fill
    // colour, the frame's defaults.
    TReportObject(TReportShablon *_ReportShablon, TReportBand *_band);
    virtual ~TReportObject();
    TReportObject(const TReportObject &) = delete;
    TReportObject &operator=(const TReportObject &) = delete;

    // 0..11: geometry; setters do nothing on the value held, sizes below 0 become 0.
    virtual double GetTopMM() const;
    virtual void SetTopMM(double Value);
    virtual double GetLeftMM() const;
    virtual void SetLeftMM(double Value);
    virtual double GetHeight() const { return fHeight; }
    virtual double GetHeightMM() const;
    virtual void SetHeight(double Value);
    virtual void SetHeightMM(double Value);
    virtual double GetWidth() const { return fWidth; }
    virtual double GetWidthMM() const;
    virtual void SetWidth(double Value);
    virtual void SetWidthMM(double Value);
    // 12, 13: a blank caption is ignored; a new one refills the structure tree.
    virtual QString GetCaption() const { return fCaption; }
    virtual void SetCaption(const QString &Value);
    // 14, 15
    virtual TElemProperties GetProperties() = 0;
    virtual TStructElems GetStructureElems() = 0;
    // 16: the absolute rectangle scaled about Center.
    virtual void ScaleBy(const TRealPoint &Center, double KX, double KY);
    // 17, 18: on the screen rectangle TopLeft..BottomRight.
    virtual void DrawFill(const TSchemViewParams &_ViewParams, const TPoint &_TL, const TPoint &_BR);
    virtual void DrawCornerMarks(const TSchemViewParams &_ViewParams, const TPoint &_TL, const TPoint &_BR);
    // 20: rectangle, sizes, fill and frame; not the caption, template or band.
    virtual void Assign(const TReportObject *_Obj);
    // 21
    virtual void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) = 0;
    // 22: nothing here.
    virtual void Align(TVLAlignPosition _Align);
    // 23: puts Left <= Right and Top <= Bottom.
    virtual void AfterNew();
    // 24: the common members; any missing one reads as 0, false or empty.
    virtual void FromJSON(const QJsonObject &_JObj);
    // 25: nothing here.
    virtual void UpdateForPrint(TReportPage *_Page);
    // 26: key-up nudging (arrows move by one pixel, with Shift alone resize).
    virtual void EventsHandler(TMessage &_Message);
    // 27: nothing here.
    virtual void DoDblClick();
    // 28, 29
    virtual void Offset(double _dX, double _dY);
    virtual void Wide(double _dX, double _dY);
    // 30: this object when P lies in its absolute rectangle (6 pixels wider when selected).
    virtual TReportObject *GetHitObject(const TRealPoint &_P, bool _OnlyBands);
    // 31: a new edit frame on the designer's view bound to this object; the template keeps it.
    virtual std::unique_ptr<TEditFrame> SetInEdit();
    // 32
    virtual QJsonObject AsJSON() const;

    // The absolute rectangle on the design surface.
    TRealRect GetRect() const;
    // Left, Top = P; the size kept; no repaint.
    void SetPosition(const TRealPoint &_P);
    // Corners P1, P2; with _CheckValid normalised; sizes the absolute differences; no repaint.
    void SetRect(const TRealPoint &_P1, const TRealPoint &_P2, bool _CheckValid);
    // Corners of the integer rectangle of GetRect.
    TPoint TopLeft() const;
    TPoint BottomRight() const;
    // GetRect on the view's screen, rounded outwards.
    TRect ScreenRect(const TSchemViewParams &_ViewParams) const;

    bool IsFill() const { return fIsFill; }
    void SetIsFill(bool Value);
    int FillColor() const { return fFillColor; }
    // A new colour also turns the fill on.
    void SetFillColor(int Value);
    int FrameColor() const { return fFrame.Color; }
    void SetFrameColor(int Value);
    int FrameLineType() const { return fFrame.LineType; }
    void SetFrameLineType(int Value);
    double FrameWidth() const { return fFrame.Width; }
    void SetFrameWidth(double Value);
    double FrameWidthMM() const { return PixToMM(fFrame.Width); }
    void SetFrameWidthMM(double Value) { SetFrameWidth(MMToPix(Value)); }
    bool IsFrameLeft() const { return fFrame.Left; }
    void SetIsFrameLeft(bool Value);
    bool IsFrameRight() const { return fFrame.Right; }
    void SetIsFrameRight(bool Value);
    bool IsFrameTop() const { return fFrame.Top; }
    void SetIsFrameTop(bool Value);
    bool IsFrameBottom() const { return fFrame.Bottom; }
    void SetIsFrameBottom(bool Value);
    TBlockFrame &Frame() { return fFrame; }
    const TBlockFrame &Frame() const { return fFrame; }

    TReportShablon *rs;
    TReportBand *band;
    TRealRect Rect;

protected:
    // The edit frame re-reads the rectangle, then the template repaints.
    void Changed();
    // Stores a value that differs from the field's and then acts as Changed; false (nothing
    // done) for the value held.
    template <class T>
    bool Store(T &Field, const T &Value)
    {
        if (Field == Value)
            return false;
        Field = Value;
        Changed();
        return true;
    }
    // The drawing of the boxed kinds on the screen rectangle R: the fill (when asked), the
    // content, the frame, and on screen the corner marks.
    void DrawBoxed(const TSchemViewParams &_ViewParams, bool _IsPrint, bool _Fill, const std::function<void(const TRect &R)> &Content);
    // The fill and frame entries shared by bands and band objects ("Заливка" .. "Рамка").
    void AddFillAndFrameEntries(TElemProperties &Props);
    // The key-up nudging; true when the message was a key-up.
    bool NudgeByKey(const TMessage &_Message);

    QString fCaption;
    double fHeight = 0;
    double fWidth = 0;
    bool fIsFill = false;
    int fFillColor = 0xFFFFFF;
    TBlockFrame fFrame;
};
