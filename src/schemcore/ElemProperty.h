#pragma once
// Entries of the property inspector: a name, whether the value may be edited in place, and two
// closures over the edited thing, one reading the current value and one writing a new value
// back. The inspector never knows the thing; it calls Update, ToString, FromString and
// SetElemValue. Point entries show their coordinates in pixels, screen millimetres or degrees.
#include "geo/VLGeometry.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TPropertyType : std::uint8_t {
    ptGroup, ptVertex, ptVertexArr, ptFloat, ptInteger, ptInt64, ptBoolean, ptString, ptArray, ptLineStyle,
    ptFillStyle, ptSymbol, ptColor, ptDateTime, ptFont, ptPicture
};

// Coordinate unit of point entries: as the thing gives it, millimetres on the screen, degrees.
enum TCoordType : std::uint8_t { ctPixel, ctMM, ctLatLong };

template <class T>
using TGetPropertyValueFunc = std::function<T()>;
template <class T>
using TSetPropertyValueFunc = std::function<void(const T &)>;

class TElemProperty
{
public:
    TElemProperty(const QString &Name, bool IsEditable, TPropertyType Type) : Name(Name), isEditable(IsEditable), aType(Type) {}
    virtual ~TElemProperty() = default;
    TElemProperty(const TElemProperty &) = delete;
    TElemProperty &operator=(const TElemProperty &) = delete;

    // Reads the thing's value into the entry (nothing without a read closure).
    virtual void Update() = 0;
    // Writes the entry's value back (nothing for a read-only entry or without a write closure).
    virtual void SetElemValue() = 0;
    // Text of the entry's own row (-1) or of a child row.
    virtual QString ToString(int SubInd) const = 0;
    // Takes a typed text into the entry's value; the thing is not written yet.
    virtual void FromString(int SubInd, const QString &Value) = 0;

    QString Name;
    bool isEditable;
    TPropertyType aType;
};
using TElemProperties = std::vector<std::unique_ptr<TElemProperty>>;

// An entry whose value passes through its closures unchanged.
template <class T, TPropertyType Kind>
class TValueProperty : public TElemProperty
{
public:
    TValueProperty(const QString &Name, bool IsEditable) : TElemProperty(Name, IsEditable, Kind) {}
    void Update() override
    {
        if (UpdateValue)
            fValue = UpdateValue();
    }
    void SetElemValue() override
    {
        if (isEditable && SetValue)
            SetValue(fValue);
    }
    const T &Value() const { return fValue; }
    void SetValueField(const T &v) { fValue = v; }

    TGetPropertyValueFunc<T> UpdateValue;
    TSetPropertyValueFunc<T> SetValue;

protected:
    T fValue{};
};

class TIntegerProperty : public TValueProperty<int, ptInteger>
{
public:
    using TValueProperty::TValueProperty;
    QString ToString(int SubInd) const override;
    // A text that is not a whole number leaves the value.
    void FromString(int SubInd, const QString &Value) override;

protected:
    TIntegerProperty(const QString &Name, bool IsEditable, TPropertyType Type) : TValueProperty(Name, IsEditable) { aType = Type; }
};

// A colour ($BBGGRR); its value is shown as a colour, never as text.
class TColorProperty : public TIntegerProperty
{
public:
    TColorProperty(const QString &Name, bool IsEditable) : TIntegerProperty(Name, IsEditable, ptColor) {}
    QString ToString(int) const override { return QString(); }
    void FromString(int, const QString &) override {}
};

class TFloatProperty : public TValueProperty<double, ptFloat>
{
public:
    using TValueProperty::TValueProperty;
    // In the application locale.
    QString ToString(int SubInd) const override;
    // Point or comma alike; a text that is no number gives 0.
    void FromString(int SubInd, const QString &Value) override;
};

class TBooleanProperty : public TValueProperty<bool, ptBoolean>
{
public:
    using TValueProperty::TValueProperty;
    // "*" when true, empty when false.
    QString ToString(int SubInd) const override;
    // True exactly for "*".
    void FromString(int SubInd, const QString &Value) override;
};

class TStringProperty : public TValueProperty<QString, ptString>
{
public:
    using TValueProperty::TValueProperty;
    QString ToString(int) const override { return fValue; }
    void FromString(int, const QString &Value) override { fValue = Value; }
};

// A point: child rows 0 (X) and 1 (Y), in the entry's unit.
class TVertexProperty : public TValueProperty<TRealPoint, ptVertex>
{
public:
    TVertexProperty(const QString &Name, bool IsEditable) : TValueProperty(Name, IsEditable) {}
    TCoordType CoordType() const { return fCoordType; }
    // Stores the unit and appends it to the name: ", пикс", ", мм" or ", °".
    void SetCoordType(TCoordType Value);
    void Update() override;
    void SetElemValue() override;
    QString ToString(int SubInd) const override;
    void FromString(int SubInd, const QString &Value) override;

private:
    TCoordType fCoordType = ctPixel;
};

// A vertex list: child rows 2k (X of vertex k) and 2k + 1 (Y), in the entry's unit.
class TVertexArrProperty : public TValueProperty<TRealPointsArr, ptVertexArr>
{
public:
    TVertexArrProperty(const QString &Name, bool IsEditable) : TValueProperty(Name, IsEditable) {}
    TCoordType CoordType() const { return fCoordType; }
    void SetCoordType(TCoordType Value);
    int VertexCount() const { return int(fValue.size()); }
    void Update() override;
    void SetElemValue() override;
    // Empty for -1 and for a row beyond the list.
    QString ToString(int SubInd) const override;
    // Nothing for -1 and for a row beyond the list.
    void FromString(int SubInd, const QString &Value) override;

private:
    TCoordType fCoordType = ctMM;
};

// A heading without a value of its own: it owns its members (plain entries, no child rows of
// their own) and reads them all on Update. Groups are never edited.
class TGroupProperty : public TElemProperty
{
public:
    TGroupProperty(const QString &Name, bool IsEditable) : TElemProperty(Name, IsEditable, ptGroup) {}
    // Appends a member and returns it.
    template <class T>
    T *AddProperty(std::unique_ptr<T> Elem)
    {
        T *raw = Elem.get();
        fValue.push_back(std::move(Elem));
        return raw;
    }
    const TElemProperties &Members() const { return fValue; }
    void Update() override;
    void SetElemValue() override {}
    QString ToString(int) const override { return QString(); }
    void FromString(int, const QString &) override {}

private:
    TElemProperties fValue;
};

// A choice among the texts of Values; the value is the index of the chosen text. The editor
// stores the index: typed text is not taken.
class TArrayProperty : public TValueProperty<int, ptArray>
{
public:
    TArrayProperty(const QString &Name, bool IsEditable, QStringList Values = {})
        : TValueProperty(Name, IsEditable), Values(std::move(Values)) {}
    void SetArrValues(const QStringList &NewValues) { Values = NewValues; }
    // The chosen text; the first text for an index outside the list.
    QString ToString(int SubInd) const override;
    void FromString(int, const QString &) override {}

    QStringList Values;
};

// A font face name.
class TFontProperty : public TValueProperty<QString, ptFont>
{
public:
    using TValueProperty::TValueProperty;
    QString ToString(int) const override { return fValue; }
    void FromString(int, const QString &Value) override { fValue = Value; }
};

// A picture (may be none); its editor loads a picture file and writes that.
class TPictureProperty : public TValueProperty<QImage, ptPicture>
{
public:
    using TValueProperty::TValueProperty;
    // "(Изображение)" with a picture, "(Не задано)" without.
    QString ToString(int) const override;
    void FromString(int, const QString &) override {}
};

class TLineStyle;
class TFillStyle;
class TSymbol;

// A style or symbol of a library (may be none), chosen by id; shown by its caption. Its members
// are defined with the libraries (styles/StyleProperties.cpp).
template <class T, TPropertyType Kind>
class TLibraryProperty : public TValueProperty<T *, Kind>
{
public:
    using TValueProperty<T *, Kind>::TValueProperty;
    // The value's id, 0 for none.
    int GetId() const;
    // The library's entry with that id; none when absent.
    void SetById(int Id);
    // The caption, "Не задан" for none.
    QString ToString(int SubInd) const override;
    // Typed text is not taken: the editor chooses by id.
    void FromString(int, const QString &) override {}
};
using TLineStyleProperty = TLibraryProperty<TLineStyle, ptLineStyle>;
using TFillStyleProperty = TLibraryProperty<TFillStyle, ptFillStyle>;

// A point symbol of the symbols of element type Tip.
class TSymbolProperty : public TLibraryProperty<TSymbol, ptSymbol>
{
public:
    TSymbolProperty(const QString &Name, bool IsEditable, int Tip) : TLibraryProperty(Name, IsEditable), fTip(Tip) {}
    int Tip() const { return fTip; }

private:
    int fTip;
};

// The unit suffix of a point entry's name.
QString CoordTypeSuffix(TCoordType Type);
// A point between the thing's units and the entry's unit (millimetres rounded to 0.01; degrees
// only with a projected view system, else unchanged).
TRealPoint PointToCoordType(const TRealPoint &P, TCoordType Type);
TRealPoint PointFromCoordType(const TRealPoint &P, TCoordType Type);
