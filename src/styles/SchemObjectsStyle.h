#pragma once
// The style records of schematic objects: how a point, linear or area element, a caption or a
// text is drawn (colours, width, line pattern, fill pattern, point symbol, font). Each copies
// another of its family and reads and writes its keys in a JSON object. Colours are 0x00BBGGRR.
// A style refers to symbols, line styles and fill styles of their libraries; it never owns them.
#include "schemcore/VLColors.h"
#include <QJsonObject>
#include <QString>
#include <cstdint>

class TSymbol;
class TLineStyle;
class TFillStyle;
class QFont;

class TSOBaseStyle
{
public:
    virtual ~TSOBaseStyle() = default;
    TSOBaseStyle(const TSOBaseStyle &) = delete;
    TSOBaseStyle &operator=(const TSOBaseStyle &) = delete;

    virtual int GetColBorder() const { return 0; }
    virtual void SetColBorder(int) {}
    virtual int GetColFill() const { return 0; }
    virtual void SetColFill(int) {}
    // Missing keys read as 0, false or empty; ids are looked up in the libraries (none when the
    // library does not have them).
    virtual void FromJSON(const QJsonObject &_JObj) = 0;
    // Puts the style's keys into _JObj.
    virtual void ToJSON(QJsonObject &_JObj) const = 0;
    // Copies a style of the same family; false, and nothing copied, for another family.
    virtual bool Assign(const TSOBaseStyle &_FromStyle) = 0;

    int ColBorder() const { return GetColBorder(); }
    int ColFill() const { return GetColFill(); }

protected:
    TSOBaseStyle() = default;
};

// Point elements.
class TSOFixedStyle : public TSOBaseStyle
{
public:
    // Border and fill: the first two colours of the group.
    explicit TSOFixedStyle(ColorGroups _cg);
    int GetColBorder() const override { return fColPen; }
    void SetColBorder(int Value) override { fColPen = Value; }
    int GetColFill() const override { return fColBrush; }
    void SetColFill(int Value) override { fColBrush = Value; }
    void FromJSON(const QJsonObject &_JObj) override;
    void ToJSON(QJsonObject &_JObj) const override;
    bool Assign(const TSOBaseStyle &_FromStyle) override;

    TSymbol *Symbol() const { return fSymbol; }
    void SetSymbol(TSymbol *Value) { fSymbol = Value; }

protected:
    int fColPen = 0;
    int fColBrush = 0;
    TSymbol *fSymbol = nullptr;
};

// Linear elements; both colour properties are the pen colour.
class TSOPolylineStyle : public TSOBaseStyle
{
public:
    // Border: the first colour of the group, black for cgEvery.
    TSOPolylineStyle(ColorGroups _cg, double _tol);
    int GetColBorder() const override { return fColPen; }
    void SetColBorder(int Value) override { fColPen = Value; }
    int GetColFill() const override { return fColPen; }
    void SetColFill(int Value) override { fColPen = Value; }
    void FromJSON(const QJsonObject &_JObj) override;
    void ToJSON(QJsonObject &_JObj) const override;
    // From a polyline or polygon style.
    bool Assign(const TSOBaseStyle &_FromStyle) override;

    double Tol() const { return fTol; }
    void SetTol(double Value) { fTol = Value; }
    bool ScaleLine() const { return fScaleLine; }
    void SetScaleLine(bool Value) { fScaleLine = Value; }
    std::uint8_t LineType() const { return fLineType; }
    void SetLineType(std::uint8_t Value) { fLineType = Value; }
    TLineStyle *LineStyle() const { return fLineStyle; }
    void SetLineStyle(TLineStyle *Value) { fLineStyle = Value; }

protected:
    int fColPen = 0;
    double fTol = 0;
    TLineStyle *fLineStyle = nullptr;
    std::uint8_t fLineType = 0;
    bool fScaleLine = false;
};

// Area elements.
class TSOPolygonStyle : public TSOPolylineStyle
{
public:
    // As the polyline style, plus fill: the second colour of the group, black for cgEvery.
    TSOPolygonStyle(ColorGroups _cg, double _tol);
    int GetColFill() const override { return fColBrush; }
    void SetColFill(int Value) override { fColBrush = Value; }
    void FromJSON(const QJsonObject &_JObj) override;
    void ToJSON(QJsonObject &_JObj) const override;
    bool Assign(const TSOBaseStyle &_FromStyle) override;

    TFillStyle *FillStyle() const { return fFillStyle; }
    void SetFillStyle(TFillStyle *Value) { fFillStyle = Value; }

protected:
    int fColBrush = 0;
    TFillStyle *fFillStyle = nullptr;
};

// Texts and captions; its colour is Color (the colour properties keep the base behaviour).
class TSOTextStyle : public TSOBaseStyle
{
public:
    // "Arial", no height limit, no style flags.
    TSOTextStyle(int _Color, int _Height, bool _IsPersonal);
    void FromJSON(const QJsonObject &_JObj) override;
    void ToJSON(QJsonObject &_JObj) const override;
    // Everything but IsPersonal.
    bool Assign(const TSOBaseStyle &_FromStyle) override;

    bool IsPersonal = false;
    QString Name;
    int Height = 0;
    int MaxHeight = 0;
    int Color = 0;
    bool IsBold = false;
    bool IsItalic = false;
    bool IsUnderline = false;
    bool IsStrikeOut = false;
};

// The style's font (an empty name reads as "Arial") sized PixelHeight pixels, at least 1.
QFont TextStyleFont(const TSOTextStyle &S, int PixelHeight);
