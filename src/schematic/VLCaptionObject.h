#pragma once
// Element captions: a short text beside an element, placed by an offset from the element's
// anchor in world units, turned by an angle, sized with the zoom up to a maximum and styled by
// its element type's caption style or a personal copy. TCaptionsManadger holds every caption of
// the loaded schematic in creation order and paints them after the elements.
#include "model/SchemObjectLinks.h"
#include "schemcore/ObjTypeParams.h"
#include <QFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class TSchemObject;
class TSOTextStyle;

class TVLCaptionObject : public TCaptionObject
{
public:
    TVLCaptionObject(TSchemObject *_Parent, TSOTextStyle *_Style);
    ~TVLCaptionObject() override;

    TSchemObject *Parent() const { return fParent; }
    void ForgetParent();

    // TCaptionObject
    QString GetCaption() const override { return fCap; }
    void SetCaption(const QString &Value) override;
    bool Visible() const override { return fVisible; }
    double xCap() const override { return fXYcap.X; }
    double yCap() const override { return fXYcap.Y; }
    double Angle() const override { return fAngle; }
    void UpdatePos(bool NeedUpdate, const TRealPoint &Pos) override;
    TRealRect GetRect(const TSchemViewParams &ViewParams) const override;
    void DoMouseMove(int X, int Y, TPoint &CurrMovePoint, double dScale) override;
    void AddProperties(TElemProperties &Props) override;
    void LoadFromBase(TClientDataSet &cdsGraph, const QString &Caption) override;
    void SaveToBase() override;
    void SetCapRect() override;

    // Setters; each repaints the old and the new place while the parent is ready.
    void SetVisible(bool Value);
    void SetAngle(int Value);
    void SetPos(const TRealPoint &Value);
    void SetxCap(double Value) { SetPos({Value, fXYcap.Y}); }
    void SetyCap(double Value) { SetPos({fXYcap.X, Value}); }
    void SetByCenter(bool Value);
    void SetIsScaled(bool Value);
    // On: a personal copy of the type's style; off: the type's style again. The inspector is
    // refilled (the font group comes or goes).
    void SetSelfStyle(bool Value);
    bool SelfStyle() const;
    // Takes the style (not owned unless personal) and recomputes the sizes.
    void SetStyle(TSOTextStyle *_FS);
    // Sets the angle; with NeedUpdate also the sizes and a repaint.
    void UpdateAngle(int Value, bool NeedUpdate);

    const TRealPoint &Pos() const { return fXYcap; }
    bool ByCenter() const { return fByCenter; }
    bool IsScaled() const { return fIsScaled; }
    TSOTextStyle *Style() const { return fStyle; }
    int IntAngle() const { return fAngle; }
    // Estimated text box in pixels at font scale 1 and at the maximum height (computed on
    // demand when still 0 for a text that is not blank).
    double BaseWidth();
    double BaseHeight();
    double MaxWidth() const { return fMaxWidth; }
    double MaxHeight() const { return fMaxHeight; }

    // The caption's size in pixels at a font scale (the automatic placement's measure).
    void GetViewSize(double _Sc, double _FontScale, double &_Width, double &_Height);
    // True when the caption is at least 4 pixels both ways and meets the view's clip.
    bool NeedRepaint(const TSchemViewParams &ViewParams, TRealRect &_R) const;
    void Paint(const TSchemViewParams &ViewParams);
    // Paint without restoring the painter: the font and pen are left as the caption set them.
    void PaintInState(const TSchemViewParams &ViewParams);
    // The text at (X, Y) turned by the angle, shifted so that the turned text stays beside the
    // point; with _SetBKMode the background stays transparent.
    void AngleTextOut(QPainter &Cnv, int X, int Y, bool _SetBKMode) const;
    // The area a repaint of the caption needs, measured with the real font.
    TRealRect GetPaintRect(const TSchemViewParams &ViewParams) const;
    // The anchor on the parent's centre of mass / on a world point.
    void PosToParentCenter();
    void SetToGlobalPos(const TRealPoint &_P);
    bool IsParentVisible() const;

    // The repaint bracket of a change, in every open schematic window.
    void BeginUpdate();
    void EndUpdate();

    // The font of a paint at a font scale: none when its height leaves the integer range.
    bool MakeFont(double FontScale, bool Capped, QFont &Font) const;
    // That font's pixel height (before the least of 1); false when it leaves the integer range.
    bool FontHeight(double FontScale, bool Capped, int &Px) const;

private:
    friend class TCaptionsManadger;
    void Bracketed(const std::function<void()> &Change, bool Always = false);
    void ComputeCapRect();
    TRealPoint Anchor(const TSchemViewParams &ViewParams) const;

    TSchemObject *fParent;
    QString fCap;
    int fAngle = 0;
    TRealPoint fXYcap{0, -3};
    bool fByCenter = false;
    bool fIsScaled = true;
    TSOTextStyle *fStyle;
    std::unique_ptr<TSOTextStyle> fOwnStyle; // the personal style
    bool fVisible = true;
    double fBaseWidth = 0, fBaseHeight = 0, fMaxWidth = 0, fMaxHeight = 0;
};

// The placement of captions over a view (the label placement fills it); unset, captions keep
// their offsets.
extern std::function<void(const TSchemViewParams &ViewParams, bool OnlyOpers)> CaptionsPlacer;

class TCaptionsManadger
{
public:
    TCaptionsManadger();
    ~TCaptionsManadger();
    TCaptionsManadger(const TCaptionsManadger &) = delete;
    TCaptionsManadger &operator=(const TCaptionsManadger &) = delete;

    TVLCaptionObject *Add(TSchemObject *_Parent, TSOTextStyle *_Style);
    // Frees the first caption of that parent; the later ones move up.
    void Delete(TSchemObject *_Parent);
    TVLCaptionObject *Get(int _Index) const { return Captions[size_t(_Index)].get(); }
    int Count() const { return int(Captions.size()); }
    void Clear();
    // Frees the captions without a parent; the last one takes each freed place.
    void ClearWithoutParents();
    void PaintAll(const TSchemViewParams &ViewParams);
    void PaintAllOpers(const TSchemViewParams &ViewParams);
    void UpdatePositions(const TSchemViewParams &ViewParams, bool _OnlyOpers);
    void UpdateCaptions();

    std::vector<std::unique_ptr<TVLCaptionObject>> Captions;

private:
    // The captions' anchors by world cells, so that a frame visits only the captions near its
    // view; made again after the places change.
    struct TAnchorIndex;
    std::unique_ptr<TAnchorIndex> fIndex;
    void BuildIndex(std::uint64_t Stamp);
    // The captions a view may show, in their order; false when the index cannot tell.
    bool CaptionsNear(const TSchemViewParams &ViewParams, std::vector<int> &Out);
};

// The objects manager's captions manager (made at the first use); none without an objects
// manager.
TCaptionsManadger *CaptionsManadger();
// Fills the element classes' and the objects manager's caption seams.
void InstallCaptions();
