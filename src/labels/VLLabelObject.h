#pragma once
// Data labels: a label set is a stored definition (fields, fonts, number formats, frame) of the
// small framed text blocks drawn beside the elements of one type; its entries hold, per element,
// the anchor, the turn and the text lines read from the server with one query per set. The
// managers own the sets of a schematic; the main one is installed with the objects manager.
#include "geo/VLGeometry.h"
#include "model/MetaElements.h"
#include "schemcore/SchemViewParams.h"
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QJsonObject;
class QPainter;
class QPoint;
class TClientDataSet;
class TLabelsPlacer;
class TSchemObject;
class TsgDXFExport;
struct TDXFExportParams;

enum TLabelPivot { lpLeftTop, lpMiddleTop, lpRightTop, lpLeftMiddle, lpMiddle, lpRightMiddle, lpLeftBottom, lpMiddleBottom, lpRightBottom };
enum TLabelTextAlign { taLeft, taCenter, taRight };

struct TLabelFont
{
    QString Name;
    int Size = 0;  // height in pixels at nominal size
    int Color = 0; // B*65536 + G*256 + R
    void Init();
};

// A value range: min <= v < max takes the range's font.
struct TLabelRange
{
    double min = 0;
    double max = 0;
    TLabelFont Font;
    bool Matches(double v) const { return min <= v && v < max; }
};

class TLabelField
{
public:
    TLabelField(const QString &Cod, const QString &Cap, TMETA_Type Type);

    QString Caption;
    QString Cod;
    TMETA_Type fType = tpString;
    QString Formula;
    bool IsToPrevious = false;
    QString Pref;
    QString Post;
    double Koef = 1.0;
    QString Format;
    TLabelFont Font;
    std::vector<TLabelRange> Ranges;

    // Appends a range 0..0 with the default font; its index.
    int AddRange();
    // Removes range Ind; nothing for an index outside the list.
    void DeleteRange(int Ind);
    QJsonObject AsJSON() const;
    // Everything but "Type" and "Cod" (given to the constructor).
    void FromJSON(const QJsonObject &JObj);
};

class TLabelParams
{
public:
    TLabelParams();
    ~TLabelParams();
    TLabelParams(const TLabelParams &) = delete;
    TLabelParams &operator=(const TLabelParams &) = delete;

    QImage preview;
    TLabelPivot Pivot = lpMiddle;
    bool IsScale = true;
    int BaseScale = 2300;
    double MinLength = 0;
    bool ByPath = false;
    bool IsPivotLine = false;
    bool IsFloor = true;
    bool LeftFrame = true;
    bool RightFrame = false;
    bool TopFrame = false;
    bool BottomFrame = true;
    int LinesColor = 0;
    bool IsFill = false;
    int FillColor = 0xFFFFFF;
    TLabelTextAlign TextAlign = taLeft;
    std::vector<std::unique_ptr<TLabelField>> Fields;

    void Init();
    void ClearFields();
    // Raises ETextError (Russian) for a text that is not a JSON object; missing keys read as
    // zero, false or empty.
    void FromJSON(const QString &Text);
    void ToJSON(QString &Text) const;
    // Appends the metadata field of that type and network kind; nothing when there is none.
    void AddField(int ElemType, int NetBase, const QString &Cod);
    void AddFormulaField();
    void DeleteField(int Ind);
    bool UpField(int Ind);
    bool DownField(int Ind);
    // The field, or nullptr outside the list.
    TLabelField *GetField(int Ind) const;
    int FieldsCount() const { return int(Fields.size()); }
    // Redraws the 100 x 100 sample picture.
    const QImage &MakePreview();
};

// The QFont of a label font at a pixel height.
class QFont;
QFont LabelQFont(const TLabelFont &F, int PixelHeight);
// Width and height of a text line in pixels, measured at ScreenPixelsPerInch().
void MeasureLabelText(const TLabelFont &F, int PixelHeight, const QString &Text, int &Width, int &Height);

// A number in general floating form (at most 15 significant digits) with the program's decimal
// separator.
QString LabelFloatText(double v);

// Rounds to Format decimal places (ties to even); false, v unchanged, for a format that is not
// an integer in -20..20. A blank format leaves v and gives true.
bool RoundByFormat(double &v, const QString &Format);
// Every "#IdNetwork#" (any case) replaced by the network's id.
void ReplaceIdNetwork(QString &Text, int IdNetwork);
// Opens cdsLoadSchem in packets of 2000 rows fetched on demand, hands it to Read and restores
// and closes it after, also on a failure.
void ReadLoadSchem(const std::function<void(TClientDataSet &)> &Read);
// The top contour of the dynamic loading, 0 when the whole schematic is loaded.
int LoadKontur();

struct TLabelValue
{
    int fIndex = 0;
    int rIndex = -1;
    QString text;
    int height = 0;
};

class TCommonLabelSet;
class TCommonLabelsManadger;

// Pen, fill and text colours of a drawn label; FontColours: each line in its font's colour instead
// of Text.
struct TLabelColours
{
    QColor Pen, Fill, Text;
    bool FontColours = false;
};

class TCommonLabelElemParams
{
public:
    explicit TCommonLabelElemParams(TCommonLabelSet *Owner) : Owner(Owner) {}
    virtual ~TCommonLabelElemParams() = default;

    TCommonLabelSet *Owner;
    double Angle = 0;
    TRealRect Rect;
    TSchemObject *Elem = nullptr;
    TRealPoint Pos;
    std::vector<TLabelValue> Values;

    virtual void CalcPos() = 0;
    virtual int ElemId() const { return 0; }
    // The entry still points at an element.
    virtual bool HasElem() const { return Elem != nullptr; }
    virtual void Update(bool IsData) {}
    virtual void Paint(const TSchemViewParams &ViewParams) {}
    virtual void Print(const TSchemViewParams &ViewParams) {}

    // Builds Values from the current row. A Format that is not an integer in -20..20 leaves the
    // value unrounded; a formula that cannot be computed gives "###" for its value.
    void LoadData(TClientDataSet &cdsData, const TCommonLabelSet &LabelSet);
    void FindValueRange(int Line, double Value);
    TLabelFont ValueFont(int Ind) const;
    void CalcRect();
    void UpdateGraphic();

    // The screen frame at (pX, pY) offset.
    void GetRect(int pX, int pY, TRect &R, double dScale, double FontSc) const;
    void GetViewSize(const TSchemViewParams &ViewParams, double &Width, double &Height) const;
    // The same at the scale factor K (ScaleFactor of the view: one for every entry of a set).
    void GetViewSize(double K, double &Width, double &Height) const;
    bool IsInView(const TSchemViewParams &ViewParams, double FontSc) const;
    // The scale factor of the label in a view.
    double ScaleFactor(const TSchemViewParams &ViewParams) const;
    // Frame, fill, separators and text lines at scale factor k; a leader line to LeaderTo (world
    // point) when given and outside the frame.
    void Draw(const TSchemViewParams &ViewParams, double k, const TLabelColours &Colours, const TRealPoint *LeaderTo) const;
};

class TLabelElemParams : public TCommonLabelElemParams
{
public:
    using TCommonLabelElemParams::TCommonLabelElemParams;
    void CalcPos() override;
    int ElemId() const override;
    void Update(bool IsData) override;
    void Paint(const TSchemViewParams &ViewParams) override;
    void Print(const TSchemViewParams &ViewParams) override;
};

using TCommonLabelElemParamsArr = std::vector<TCommonLabelElemParams *>;

class TCommonLabelSet
{
public:
    explicit TCommonLabelSet(TCommonLabelsManadger *Manager) : Manager(Manager) {}
    virtual ~TCommonLabelSet();
    TCommonLabelSet(const TCommonLabelSet &) = delete;
    TCommonLabelSet &operator=(const TCommonLabelSet &) = delete;

    int Id = 0;
    QString Caption;
    int ObjType = 0;
    int IdUser = -1;
    int IdNetwork = -1;
    int NetBase = -1;
    TCommonLabelsManadger *Manager;
    std::unique_ptr<TLabelParams> LabelParams;
    std::vector<std::unique_ptr<TCommonLabelElemParams>> Elems;

    bool IsActive() const { return fIsActive; }
    void SetIsActive(bool Value);
    const QString &Query() const { return fQuery; }
    void SetQuery(const QString &Value) { fQuery = Value; }

    virtual void LoadElems() {}
    virtual void LoadFromBase(bool IsData);
    void ClearElems() { Elems.clear(); }
    int FindById(int Id) const;
    void UpdateElems();
    // Every entry of that element reads itself again; false when the set has none of it.
    bool UpdateEntries(int Id, bool IsData);
    // For each row of a label query: the entry NewEntry makes for the row's element id (none:
    // the row is skipped) reads its values and geometry.
    void AddRows(TClientDataSet &ds, const std::function<TCommonLabelElemParams *(int Id)> &NewEntry);
    // Field codes of the set: a formula's bracketed codes, else the field's code, upper case.
    TCodsArr FieldCods() const;
    // The query of the set's fields over Meta with "#IdNetwork#" filled; empty without fields.
    QString FieldsQuery(const TMetaElement &Meta, bool WithId) const;

protected:
    template <class T>
    T *AppendEntry()
    {
        auto e = std::make_unique<T>(this);
        T *raw = e.get();
        Elems.push_back(std::move(e));
        return raw;
    }
    // Reads the set's row by Labels(Id, '', Mode) (Columns takes what the kind of set keeps), its
    // parameters and preview, then its entries when on; a failure is told the user.
    void ReadFromBase(bool IsData, int Mode, const std::function<void(TClientDataSet &)> &Columns);

    bool fIsActive = false;
    QString fQuery;
};

class TLabelSet : public TCommonLabelSet
{
public:
    using TCommonLabelSet::TCommonLabelSet;
    void LoadFromBase(bool IsData) override;
    void LoadElems() override;
    void UpdateElemsByIstok(int IdIstok);
    // A new entry for an element, geometry and values not yet read.
    TLabelElemParams *AddElem(TSchemObject *Elem);
    // The metadata of the set's type and network kind; none before the set is read, without a
    // connection or for a type without metadata.
    const TMetaElement *QueryMeta() const;
    // The element passes the MinLength test of line elements.
    bool LongEnough(TSchemObject *Elem) const;
};

using TCommonLabelSetArr = std::vector<TCommonLabelSet *>;

class TCommonLabelsManadger
{
public:
    explicit TCommonLabelsManadger(void *Owner) : ObjManager(Owner) {}
    virtual ~TCommonLabelsManadger();
    TCommonLabelsManadger(const TCommonLabelsManadger &) = delete;
    TCommonLabelsManadger &operator=(const TCommonLabelsManadger &) = delete;

    void *ObjManager;
    std::vector<std::unique_ptr<TCommonLabelSet>> LabelsSets;

    virtual std::unique_ptr<TCommonLabelSet> NewLabelSet();
    virtual void ClearElems();
    virtual void LoadParams() {}
    virtual void HideAll();
    virtual void PaintAll(const TSchemViewParams &ViewParams) {}
    virtual void PrintAll(const TSchemViewParams &ViewParams) {}
    virtual void AddLabel(int Id);
    virtual void DeleteLabel(int Id);
    virtual void UpdateLabel(int Id, bool IsData);
    TCommonLabelSet *FindLabel(int Id) const;
    virtual TCommonLabelSet *ActiveLabel(int Id);
    virtual void UpdateElemLabel(int Id, int ObjType, bool IsData) {}
    virtual void UpdateElems();
    void UpdateElemsGraphic();
    void Clear() { LabelsSets.clear(); }
    TCommonLabelSetArr GetLabelsByTip(int ObjType) const;
    // The entries of the active sets of the active network that are drawn in this view, set by
    // set in order; a large set is tested in Parts parts beside each other (0: by the free cores).
    void GetViewLabels(const TSchemViewParams &ViewParams, TCommonLabelElemParamsArr &Result, int Parts = 0) const;
    void DeleteElemLabel(int Id, int ObjType);
    void UpdatePositions(const TSchemViewParams &ViewParams, bool OnlyOpers);
    // The same placement to run in parts (TLabelsPlacer::ProcessPart), for a caller that shows
    // the labels placed so far; the manager outlives it.
    std::unique_ptr<TLabelsPlacer> StartPlacement(const TSchemViewParams &ViewParams, bool OnlyOpers) const;
    // The network the manager paints; the objects manager's active network.
    virtual int ActiveNetworkId() const;

protected:
    // Replaces the list by the sets of Labels(0, '', Mode), all off; Extra reads a row's further
    // columns. Sets whose parameters do not read load without fields; their captions are returned.
    QStringList ReadSets(int Mode, const std::function<void(TClientDataSet &, TCommonLabelSet &)> &Extra);
};

class QAction;
class TLabelsManadger : public TCommonLabelsManadger
{
public:
    using TCommonLabelsManadger::TCommonLabelsManadger;
    std::unique_ptr<TCommonLabelSet> NewLabelSet() override;
    // Every set, switched off; a set whose parameters do not read loads without fields and is
    // named in one message line. Then the gallery.
    void LoadParams() override;
    TCommonLabelSet *ActiveLabel(int Id) override;
    void AddLabel(int Id) override;
    void DeleteLabel(int Id) override;
    void UpdateLabel(int Id, bool IsData) override;
    void ClearElems() override;
    void HideAll() override;
    void UpdateElems() override;
    void PaintAll(const TSchemViewParams &ViewParams) override;
    void PrintAll(const TSchemViewParams &ViewParams) override;
    void UpdateElemLabel(int Id, int ObjType, bool IsData) override;
    void UpdateByIstok(int IdIstok, int IdNetwork);
    // The ribbon gallery (MainServices.LabelsGallery): the sets of the active network and of no
    // network, one captioned separator per object type; picking one switches it.
    void CreateGallery();
    void UncheckGallery();
    void GalleryActionExecute(QAction *Item);
    // The switched-on sets, as the user key "Labels" of the user's settings: ids joined by ",".
    // Loading skips an id that is not a number or not loaded and always rebuilds the gallery.
    void LoadActiveLabels();
    void SaveActiveLabels();
    QString ActiveLabelsText() const;
    void SetActiveLabelsText(const QString &Text);
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) const;
};

// The schematic's label manager (created at the first use while the objects manager lives, freed
// with it); nullptr without an objects manager.
TLabelsManadger *MainLabelsManadger();
// Fills the seams of the objects manager, the drawing export and the re-projection, and the
// ribbon's labels commands.
void InstallLabels();
