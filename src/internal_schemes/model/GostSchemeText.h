#pragma once
// A text on an internal scheme: a free inscription or the caption of an element, a bus bar or a
// line (its owner). A caption may show its owner's caption in place of its own text, draws a
// dashed frame and a connector to its owner while edited or hovered, and uses the shared caption
// style of its owner's kind or a style of its own. Horizontal or turned by 90 degrees.
#include "internal_schemes/model/GostSchemeObject.h"
#include <QSize>
#include <memory>

class QFont;
struct TStyleFont;
class TSOTextStyle;

class TGostSchemeText : public TGostSchemeObject
{
public:
    // A free text "новый" at (0, 0) in a personal style (black, height 12).
    explicit TGostSchemeText(TGostSchemeHost *_Parent);
    ~TGostSchemeText() override;

    TGostSchemeObject *Owner() const { return fOwner; }
    // Nothing for a text as owner; turns ByParent on; moves the text between the owners' caption
    // lists; with no owner a shared style becomes a personal copy.
    void SetOwner(TGostSchemeObject *_Owner);
    void SetLink(TGostSchemeObject *_Obj, const QString &) override { SetOwner(_Obj); }
    // The owner's caption when ByParent is on and the owner is an element or a bus bar with a
    // caption; else the stored text.
    QString GetText() const;
    QString StoredText() const { return fText; }
    void SetText(const QString &Value);
    TRealPoint Position() const { return fPosition; }
    void SetPosition(const TRealPoint &Value);
    double Angle() const { return fAngle; }
    // 360 or more lowered by 360, -360 or less raised by 360.
    void SetAngle(double Value);
    // 90 from 0, 0 from any other angle.
    void ToggleAngle();
    bool ByParent() const { return fByParent; }
    void SetByParent(bool Value) { fByParent = Value; }
    // The owner is an element or a bus bar (whose caption it can show).
    bool OwnerHasCaption() const;
    bool SelfStyle() const;
    // Nothing without an owner; a personal copy of the owner kind's caption style, or that style.
    void SetSelfStyle(bool Value);
    const TSOTextStyle &Style() const { return *fStyle; }
    QString FontName() const;
    void SetFontName(const QString &Value);
    int Height() const;
    // With a shared style the caption style of the whole owner kind changes.
    void SetHeight(int Value);
    int Color() const;
    void SetColor(int Value);
    bool Bold() const;
    void SetBold(bool Value);
    bool Italic() const;
    void SetItalic(bool Value);
    bool Underline() const;
    void SetUnderline(bool Value);

    // The style's font at scale _Sc (height rounded, 0 becomes 1).
    QFont ScaledFont(double _Sc) const;
    // The text box at scale _Sc, Size the text's extent; an empty text gives a zero box at its
    // position.
    TRealRect GetAreaRect(double _Sc, QSize &Size) const;
    // The connector's ends in scheme units: the chosen corner of the text and the owner's point;
    // false without an owner.
    bool ConnectorPoints(TRealPoint &Corner, TRealPoint &Target) const;

    TRealRect GetFrameRect() const override;
    TRealRect GetScaledRect(double _Sc, double _HP, double _VP) const override;
    bool IsInView(const TSchemViewParams &ViewParams) const override;
    TRealPoint Midle() const override { return fPosition; }
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void AlignToGrid() override;
    // Also leaves the owner's caption list.
    bool DeleteObj(bool NeedConfirm) override;
    bool SaveXY(TClientDataSet &cdsGraph) const override;
    bool LoadXY(TClientDataSet &cdsGraph) override;
    TElemProperties GetProperties() override;
    void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) override;
    void SaveToBase() override;
    bool MessageHandler(TMessage &Message) override;
    void Paint(const TSchemViewParams &_ViewParams) override;

protected:
    TRect ExtraUpdateRect() const override;
    void CaptionOwnerGone(TGostSchemeObject *Owner) override;

private:
    // The caption style of the owner's kind; none without an owner or catalogue styles.
    TSOTextStyle *OwnerKindStyle() const;
    void UsePersonal(std::unique_ptr<TSOTextStyle> Style);
    void UseShared(TSOTextStyle *Style);
    // The text drawn with its box's top-left at (X, Y), turned by the angle.
    void AngleTextOut(QPainter &Cnv, const TStyleFont &Font, int X, int Y, const QSize &Size) const;
    void RefillInspector();
    template <class T>
    void ChangeStyle(T &Field, const T &Value);

    TGostSchemeObject *fOwner = nullptr;
    TRealPoint fPosition;
    QString fText;
    double fAngle = 0;
    TSOTextStyle *fStyle = nullptr;
    std::unique_ptr<TSOTextStyle> fOwnStyle;
    bool fByParent = false;
    // The extent last measured and what of: the pixel height, the face and the text.
    struct TMeasured
    {
        int Px = -1;
        bool Bold = false, Italic = false, Underline = false;
        QString Name, Text;
        QSize Size;
    };
    mutable TMeasured fMeasured;
};

// The connector's corner of a text box against a target: the left edge when the box's right is
// at or right of TX, else the right; the top when its bottom is at or below TY, else the bottom.
TRealPoint TextConnectorCorner(const TRealRect &Box, double TX, double TY);
