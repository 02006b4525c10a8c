#pragma once
// Label sets on the internal schemes (the drawings inside a source, a chamber or a substation):
// one manager per loaded scheme, its sets of internal-scheme element types, no gallery, no memory
// and no automatic placement. The scheme is reached through TElemSchemLabelsHost, which the
// internal-scheme window fills with its objects manager.
#include "labels/VLLabelObject.h"
#include <QVector>

// An element of an internal scheme as the labels see it.
class TGostLabelElem
{
public:
    virtual ~TGostLabelElem() = default;
    virtual int Id() const = 0;
    // Middle point in scheme pixels.
    virtual TRealPoint Midle() const = 0;
    virtual bool CanPaint() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool InEdit() const = 0;
    virtual bool IsSelected() const = 0;
    // Connecting lines: their length in scheme pixels and the angle at their middle (radians).
    virtual bool IsLine() const { return false; }
    virtual double Dlina() const { return 0; }
    virtual double CenterAngle() const { return 0; }
};

// What the internal-scheme window gives its label manager: the loaded scheme's id, its elements by
// catalogue type code and id, and how many elements are selected.
class TElemSchemLabelsHost
{
public:
    virtual ~TElemSchemLabelsHost() = default;
    virtual int SchemId() const = 0;
    // The element of that type and id in the loaded scheme, nullptr when there is none.
    virtual TGostLabelElem *FindElem(int ObjType, int Id) const = 0;
    virtual int SelectionCount() const = 0;
};

class TGostLabelsManadger;

class TLabelGostElemParams : public TCommonLabelElemParams
{
public:
    using TCommonLabelElemParams::TCommonLabelElemParams;
    TGostLabelElem *GostElem = nullptr;

    void CalcPos() override;
    int ElemId() const override;
    bool HasElem() const override { return GostElem != nullptr; }
    void Update(bool IsData) override;
    void Paint(const TSchemViewParams &ViewParams) override;
    // With a selection on the scheme only the selected elements' labels.
    void Print(const TSchemViewParams &ViewParams) override;
    // The view's own scale when the label scales or is printed, else 1.
    double GostScaleFactor(const TSchemViewParams &ViewParams) const;
};

class TGostLabelSet : public TCommonLabelSet
{
public:
    using TCommonLabelSet::TCommonLabelSet;
    void LoadFromBase(bool IsData) override;
    void LoadElems() override;
    TGostLabelsManadger &Gost() const;
    // The element passes the MinLength test of connecting lines.
    bool LongEnough(const TGostLabelElem &Elem) const;
    TLabelGostElemParams *AddElem(TGostLabelElem *Elem);
};

class TGostLabelsManadger : public TCommonLabelsManadger
{
public:
    explicit TGostLabelsManadger(TElemSchemLabelsHost *Host) : TCommonLabelsManadger(Host), Host(Host) {}
    TElemSchemLabelsHost *Host;

    std::unique_ptr<TCommonLabelSet> NewLabelSet() override;
    // Every internal-scheme set, switched off.
    void LoadParams() override;
    // Toggles the set; switched on, the other sets of its element type go off.
    TCommonLabelSet *ActiveLabel(int Id) override;
    void PaintAll(const TSchemViewParams &ViewParams) override;
    void PrintAll(const TSchemViewParams &ViewParams) override;
    void UpdateElemLabel(int Id, int ObjType, bool IsData) override;
};

// Every "#IdObject#" (the current object) and "#IdSchem#" of a label query filled, any case.
void ReplaceGostTags(QString &Text, int IdSchem);
// The internal-scheme element types that labels may be made for: their catalogue type code and
// caption (read from the element metadata).
struct TGostLabelType
{
    int TypeInd;
    QString Cap;
};
QVector<TGostLabelType> GostLabelTypes();
// Caption of an internal-scheme element type, empty for an unknown code.
QString GostLabelTypeCap(int TypeInd);
