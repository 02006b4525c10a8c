#pragma once
// Thematic maps: a stored definition that shows the data of one element type graphically, by
// recolouring the elements by value ranges (style), marking them with symbols (symbol), or
// drawing a bar or pie chart on each (charts). A map owns its fields with their ranges, and
// while active its value captions and chart data. Its settings are a JSON text.
#include "model/MetaElements.h"
#include "schemcore/SchemViewParams.h"
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TClientDataSet;
class TSchemObject;
class TSymbol;
class TSOPolygonStyle;
class TSOTextStyle;
class TVLCaptionObject;
class TVLMarker;
class TThemeMapManadger;

enum TThemeMapType { tmtStyle = 0, tmtSymbol = 1, tmtBarChart = 2, tmtCircleChart = 3 };

struct TThemeMapFont
{
    QString Name = QStringLiteral("Arial");
    int Size = 14;
    int Color = 0;
    bool IsScaled = false;
    void Init() { *this = TThemeMapFont(); }
};

// One value range; copies share the style.
struct TThemeMapRange
{
    QString cap;
    double value = 0;
    std::shared_ptr<TSOPolygonStyle> style;
    TSymbol *symbol = nullptr; // not owned
    double symbolKoef = 1.0;

    // Defaults with a new style: colours 0, width 1, no line or fill style.
    void Init();
    // cap, or the value in the user's number format when cap is empty.
    QString Caption() const;
    QJsonObject AsJSON() const;
    void FromJSON(const QJsonObject &JObj);
};

class TThemeMapField
{
public:
    TThemeMapField(const QString &Cod, const QString &Cap, TMETA_Type Type);

    QString Caption;
    QString Cod;
    TMETA_Type fType;
    TMetaField MetaField;
    QString Formula;
    int Color = 0;
    bool ShowValue = true;
    QString Pref;
    QString Post;
    double Koef = 1.0;
    QString Format;
    TThemeMapFont Font;
    std::vector<TThemeMapRange> Ranges;

    // Appends a range of that value; its index. A reference-book field asks the user for values
    // through the reference-book picker instead and gives -1.
    int AddRange(double Value);
    // A range of that value and caption unless one with that value exists.
    void AddDictRange(const QString &Cap, int Value);
    void DeleteRange(int Ind);
    void ClearRanges() { Ranges.clear(); }
    // Preset ranges: "Нет"/"Да" for booleans, one per list text for lists, none otherwise.
    void SetRanges();
    void SortRanges();
    // False for booleans and lists (their ranges are fixed).
    bool AllowChangeRanges() const;
    // ByEqual: the first range of that value; else the first whose value (an inclusive upper
    // bound) is not below Value. Range is reset first; false when none matches.
    bool GetRangeByValue(TThemeMapRange &Range, bool ByEqual, double Value) const;
    // Booleans, lists and reference books match by equality.
    bool MatchesByEqual() const { return fType == tpBool || fType == tpArrStr || fType == tpDirectory; }
    QJsonObject AsJSON() const;
    // Everything but "Type" and "Cod" (given to the constructor); ranges sorted.
    void FromJSON(const QJsonObject &JObj);
};

// The value of a field on a data row; false when the row gives none (no column, an empty
// formula, a text field). A formula that cannot be computed gives 0.
bool ThemeMapFieldValue(const TThemeMapField &Field, TClientDataSet &DataSet, double &Value);
// The caption text of a field's value on a data row, with prefix and postfix.
QString ThemeMapValueText(const TThemeMapField &Field, TClientDataSet &DataSet, double Value);

// The picker of reference-book values a field uses (replaceable by the host): runs modally over
// the query and calls Add for each value chosen.
extern std::function<void(const QString &DirQuery, const std::function<void(const QString &Cap, int Id)> &Add)> PickDictionaryValues;

class TThemeMap
{
public:
    explicit TThemeMap(TThemeMapManadger *Owner);
    virtual ~TThemeMap();
    TThemeMap(const TThemeMap &) = delete;
    TThemeMap &operator=(const TThemeMap &) = delete;

    TThemeMapManadger *fManager;
    TThemeMapType fType = tmtStyle;
    int fId = 0;
    QString fCaption;
    int fObjType = 0;
    int fNetBase = -1;
    std::vector<std::unique_ptr<TThemeMapField>> fFields;
    QString fQuery;

    bool IsActive() const { return fIsActive; }
    void SetIsActive(bool Value);
    // Marks the map off without the kind's deactivation (the manager's sweep).
    void ClearActive() { fIsActive = false; }
    TThemeMapField *Field() const { return GetField(0); }
    TThemeMapField *GetField(int Index) const;
    int FieldsCount() const { return int(fFields.size()); }
    int CapsCount() const { return int(fCaps.size()); }
    TVLCaptionObject *GetCap(int Index) const { return fCaps.at(Index).get(); }

    TThemeMapField *AddField(int ElemType, int NetBase, const QString &Cod);
    TThemeMapField *AddFormulaField();
    bool UpField(int Ind);
    bool DownField(int Ind);
    void DeleteField(int Ind);
    void ClearFields() { fFields.clear(); }
    // Reads the row of cdsSpisok (its current row, or the map's row asked with mode 2 when none
    // is given).
    void LoadFromBase(TClientDataSet *DataSet);

    virtual void ClearCaps();
    virtual void ShowLegend() = 0;
    virtual void AddObject(TSchemObject *Obj) {}
    virtual void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) = 0;
    virtual void Activate();
    virtual void Deactivate();
    virtual void ParamsFromJSON(const QJsonObject &JObj) {}
    virtual void ParamsToJSON(QJsonObject &JObj) const {}
    virtual void AfterLoad() {}
    virtual void BeforeLoad() {}
    virtual void Paint(const TSchemViewParams &ViewParams);
    // Reads the whole text; a text that is empty or not an object gives no fields and says so.
    void FromJSON(const QString &Params);
    virtual bool FixLabels() const { return true; }
    QString ToJSON() const;
    // The element with that id is being deleted: what the map holds of it goes.
    virtual void DropElem(int Id);

    // The element type of the map in the registry (obNil when none).
    int ObjTypeIndex() const;
    // The element array of the map's type; none without an objects manager.
    std::vector<TSchemObject *> LoadedElements() const;

protected:
    bool fIsActive = false;
    std::vector<std::unique_ptr<TSOTextStyle>> fCapStyles; // one per caption, outlives it
    std::vector<std::unique_ptr<TVLCaptionObject>> fCaps;
    // A value caption on the element, centred on it; none when the field shows no value.
    TVLCaptionObject *AddValueCap(TThemeMapField &Field, TSchemObject *Obj, const QString &Text);
};

class TThemeMap_Style : public TThemeMap
{
public:
    explicit TThemeMap_Style(TThemeMapManadger *Owner);
    ~TThemeMap_Style() override;
    bool useDefStyle = true;
    std::shared_ptr<TSOPolygonStyle> defStyle;

    void ShowLegend() override;
    void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) override;
    void Deactivate() override;
    void ParamsFromJSON(const QJsonObject &JObj) override;
    void ParamsToJSON(QJsonObject &JObj) const override;
    void BeforeLoad() override;
    bool FixLabels() const override { return false; }
};

class TThemeMap_Symbol : public TThemeMap
{
public:
    explicit TThemeMap_Symbol(TThemeMapManadger *Owner);
    void ClearCaps() override;
    void ShowLegend() override;
    void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) override;
    void DropElem(int Id) override;
    int MarkersCount() const { return int(fMarkers.size()); }

private:
    std::vector<TVLMarker *> fMarkers; // owned by the markers manager
};

struct TThemeMap_ChartValue
{
    TSchemObject *Obj = nullptr;
    double summValues = 0;
    std::vector<double> values;
    std::vector<TVLCaptionObject *> Caps; // owned by the map's captions
    void Init(TSchemObject *_Obj, int Count);
};

// The chart kinds' shared part: one value per field and element.
class TThemeMap_Chart : public TThemeMap
{
public:
    using TThemeMap::TThemeMap;
    std::vector<TThemeMap_ChartValue> objsValues;
    void ClearCaps() override;
    void AddObject(TSchemObject *Obj) override;
    void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) override;
    void ShowLegend() override;
    void DropElem(int Id) override;

protected:
    // Draws a value caption's text centred on a screen point, turned by the caption's angle
    // (degrees, counter-clockwise; the charts draw their captions where their bars and slices
    // are); nothing without a caption.
    static void PaintCap(QPainter &Cnv, const TThemeMapField &Field, TVLCaptionObject *Cap, double X, double Y);
    // Stores a value and its caption (when the field shows values and WithCaption holds).
    void StoreValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field, bool WithCaption);
};

class TThemeMap_BarChart : public TThemeMap_Chart
{
public:
    explicit TThemeMap_BarChart(TThemeMapManadger *Owner);
    int orientation = 0;
    int barHeight = 100;
    int barWidth = 10;
    std::vector<double> maxValues;

    void ClearCaps() override;
    void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) override;
    void BeforeLoad() override;
    void ParamsFromJSON(const QJsonObject &JObj) override;
    void ParamsToJSON(QJsonObject &JObj) const override;
    void Paint(const TSchemViewParams &ViewParams) override;
};

class TThemeMap_CircleChart : public TThemeMap_Chart
{
public:
    explicit TThemeMap_CircleChart(TThemeMapManadger *Owner);
    int radius = 25;
    bool isPercent = false;
    int penColor = 0;
    int penWidth = 1;

    // A value of 0 gets no caption.
    void ApplyValue(int Index, TClientDataSet &DataSet, TSchemObject *Obj, TThemeMapField &Field) override;
    void AfterLoad() override;
    void ParamsFromJSON(const QJsonObject &JObj) override;
    void ParamsToJSON(QJsonObject &JObj) const override;
    void Paint(const TSchemViewParams &ViewParams) override;
};

// A new map of that kind (0..3); none for another kind.
std::unique_ptr<TThemeMap> NewThemeMap(int Tip, TThemeMapManadger *Owner);
