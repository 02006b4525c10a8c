#pragma once
// One MapInfo interchange pair in memory: the .mif text (header, columns, graphic objects) and
// the .mid text (one attribute row per object). Written and read as windows-1251 text with CR LF
// line ends. Coordinates in memory are schematic ones: the file's Y negated.
#include "geo/VLGeometry.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TMapInfoFile;
class TMIFReader;
class TSystemCoord;

// A clause or line that cannot be read; the reader adds the line number.
struct EMIFFormat
{
    QString Text;
};

// MapInfo colour number (red * 65536 + green * 256 + blue) of a colour with red in the low byte.
int ColorToMIColor(int Color);

struct TMI_Pen
{
    int width = 1;
    int color = 0;
    // "(width,pattern,color)"; throws EMIFFormat when a number is missing or unreadable.
    void Read(const QString &Value);
    void Write(QByteArray &F) const;
};

struct TMI_Brush
{
    int color = -1; // negative: no fill
    // "(pattern,forecolor[,backcolor])": pattern 1 is no fill, else the fill is the fore colour.
    void Read(const QString &Value);
    void Write(QByteArray &F) const;
};

struct TMI_Symbol
{
    int color = 0;
    int size = 12;
    int Index = 35;
    void Read(const QString &Value);
    void Write(QByteArray &F) const;
};

struct TMI_Font
{
    QString name = QStringLiteral("Arial");
    bool isBold = false;
    bool isItalic = false;
    bool isUnderline = false;
    int color = 0;
    void Read(const QString &Value);
    void Write(QByteArray &F) const;
};

struct TMI_Column
{
    QString name;
    QString tip; // "integer", "float", "char (20)", ...
};

enum TMI_objectType {
    miPoint, miMultipoint, miPolygon, miPolyline, miLine, miRect, miRoundrect, miArc, miEllipse, miText,
    miCollection
};

class TMI_Object
{
public:
    TMI_Object(TMapInfoFile *Owner, TMI_objectType Tip) : owner(Owner), tip(Tip) {}
    virtual ~TMI_Object() = default;
    TMI_Object(const TMI_Object &) = delete;
    TMI_Object &operator=(const TMI_Object &) = delete;

    // The object of a MIF keyword ("point", "region", ...; lower case); none for another word.
    static std::unique_ptr<TMI_Object> Create(QByteArrayView Keyword, TMapInfoFile *Owner);

    virtual int GetPartsCount() const { return 1; }
    virtual void WriteToMIF(QByteArray &F) const = 0;
    // Reads the object from the rest of its keyword line and the lines after it; throws
    // EMIFFormat.
    virtual void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) = 0;
    virtual void ReadBrush(const QString &Value) {}
    virtual void ReadPen(const QString &Value) {}
    virtual void ReadSymbol(const QString &Value) {}
    virtual void ReadFont(const QString &Value) {}
    virtual void ReadAngle(const QString &Value) {}
    // A position for an importer: see each class.
    virtual TRealPoint Center(int pInd) const = 0;
    virtual TRealPointsArrArr PointsToPolygon(int pInd) const = 0;
    // Every point that defines the object (for bounds).
    virtual TRealPointsArr AllPoints() const = 0;
    // The object that the style clauses after this one belong to.
    virtual TMI_Object *StyleTarget() { return this; }

    int PartsCount() const { return GetPartsCount(); }
    // Appends one attribute value (unquoted: the writer quotes text columns).
    void AddData(const QString &Value) { data.append(Value); }
    // Value of the owner's column named Cod, compared case-insensitively; empty when there is no
    // such column or no value for it.
    QString GetValueByCod(const QString &Cod) const;

    TMapInfoFile *owner;
    QStringList data;
    TMI_objectType tip;
};

using TMI_ObjectsArr = std::vector<std::unique_ptr<TMI_Object>>;

class TMI_Point : public TMI_Object
{
public:
    explicit TMI_Point(TMapInfoFile *Owner) : TMI_Object(Owner, miPoint) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    void ReadSymbol(const QString &Value) override { symbol.Read(Value); }
    TRealPoint Center(int pInd) const override { return pos; }
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override { return {pos}; }
    TRealPoint pos;
    TMI_Symbol symbol;
};

class TMI_Multipoint : public TMI_Object
{
public:
    explicit TMI_Multipoint(TMapInfoFile *Owner) : TMI_Object(Owner, miMultipoint) {}
    int GetPartsCount() const override { return int(vertexes.size()); }
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    void ReadSymbol(const QString &Value) override { symbol.Read(Value); }
    TRealPoint Center(int pInd) const override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override { return vertexes; }
    TRealPointsArr vertexes;
    TMI_Symbol symbol;
};

// Region: a list of rings.
class TMI_Polygon : public TMI_Object
{
public:
    explicit TMI_Polygon(TMapInfoFile *Owner) : TMI_Object(Owner, miPolygon) {}
    int GetPartsCount() const override { return int(vertexes.size()); }
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    void ReadBrush(const QString &Value) override { brush.Read(Value); }
    void ReadPen(const QString &Value) override { pen.Read(Value); }
    // Perimeter centroid of ring pInd: edge midpoints weighted by edge length.
    TRealPoint Center(int pInd) const override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override;
    TRealPointsArrArr vertexes;
    TMI_Pen pen;
    TMI_Brush brush;
};

class TMI_Polyline : public TMI_Object
{
public:
    explicit TMI_Polyline(TMapInfoFile *Owner) : TMI_Object(Owner, miPolyline) {}
    int GetPartsCount() const override { return int(vertexes.size()); }
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    void ReadPen(const QString &Value) override { pen.Read(Value); }
    // The point at half the length of section pInd.
    TRealPoint Center(int pInd) const override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override;
    TRealPointsArrArr vertexes;
    TMI_Pen pen;
};

// Objects given by two corners: line, rectangle, rounded rectangle, arc, ellipse.
class TMI_TwoPoints : public TMI_Object
{
public:
    using TMI_Object::TMI_Object;
    void ReadPen(const QString &Value) override { pen.Read(Value); }
    TRealPoint Center(int pInd) const override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override { return {pos1, pos2}; }
    TRealPoint pos1, pos2;
    TMI_Pen pen;

protected:
    void ReadCorners(TMIFReader &F, QByteArrayView Rest);
    void WriteCorners(QByteArray &F, const char *Keyword) const;
};

class TMI_Line : public TMI_TwoPoints
{
public:
    explicit TMI_Line(TMapInfoFile *Owner) : TMI_TwoPoints(Owner, miLine) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override { ReadCorners(F, Rest); }
    TRealPointsArrArr PointsToPolygon(int pInd) const override { return {{pos1, pos2}}; }
};

class TMI_Rectangle : public TMI_TwoPoints
{
public:
    explicit TMI_Rectangle(TMapInfoFile *Owner, TMI_objectType Tip = miRect) : TMI_TwoPoints(Owner, Tip) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override { ReadCorners(F, Rest); }
    void ReadBrush(const QString &Value) override { brush.Read(Value); }
    TMI_Brush brush;
};

class TMI_RoundRectangle : public TMI_Rectangle
{
public:
    explicit TMI_RoundRectangle(TMapInfoFile *Owner) : TMI_Rectangle(Owner, miRoundrect) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    double a = 0; // corner radius
};

class TMI_Ellipse : public TMI_Rectangle
{
public:
    explicit TMI_Ellipse(TMapInfoFile *Owner) : TMI_Rectangle(Owner, miEllipse) {}
    void WriteToMIF(QByteArray &F) const override;
};

class TMI_Arc : public TMI_TwoPoints
{
public:
    explicit TMI_Arc(TMapInfoFile *Owner) : TMI_TwoPoints(Owner, miArc) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override { return {{pos1, pos2}}; }
    double a = 0; // start angle
    double b = 0; // end angle
};

class TMI_Text : public TMI_TwoPoints
{
public:
    explicit TMI_Text(TMapInfoFile *Owner) : TMI_TwoPoints(Owner, miText) {}
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    void ReadPen(const QString &) override {}
    void ReadFont(const QString &Value) override { font.Read(Value); }
    void ReadAngle(const QString &Value) override;
    QString text;
    double angle = 0;
    TMI_Font font;
};

class TMI_Collection : public TMI_Object
{
public:
    explicit TMI_Collection(TMapInfoFile *Owner) : TMI_Object(Owner, miCollection) {}
    int GetPartsCount() const override { return int(objects.size()); }
    void WriteToMIF(QByteArray &F) const override;
    void ReadFromMIF(TMIFReader &F, QByteArrayView Rest) override;
    // Member pInd's Center(0); (0, 0) outside the members.
    TRealPoint Center(int pInd) const override;
    TRealPointsArrArr PointsToPolygon(int pInd) const override;
    TRealPointsArr AllPoints() const override;
    TMI_Object *StyleTarget() override { return objects.empty() ? this : objects.back().get(); }
    TMI_ObjectsArr objects;
};

class TMapInfoFile
{
public:
    // An empty pair for the coordinate system SC (not owned; none writes a NonEarth system).
    TMapInfoFile(TSystemCoord *SC, const QString &Delimiter);
    ~TMapInfoFile();
    TMapInfoFile(const TMapInfoFile &) = delete;
    TMapInfoFile &operator=(const TMapInfoFile &) = delete;

    void AddColumn(const QString &Name, const QString &Type);
    // The builders append an object, widen the bounds by its points and return it; the caller
    // then adds its attribute values with AddData, one per column.
    TMI_Point *AddPoint(const TRealPoint &P1, quint8 sIndex, int sColor, int sSize);
    TMI_Polygon *AddPolygon(const TRealPointsArrArr &Pix, quint8 pWidth, int pColor, int bColor);
    TMI_Polyline *AddPolyline(const TRealPointsArr &Pix, quint8 pWidth, int pColor);
    TMI_Line *AddLine(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor);
    TMI_Rectangle *AddRectangle(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor, int bColor);
    TMI_Ellipse *AddEllipse(const TRealPoint &P1, const TRealPoint &P2, quint8 pWidth, int pColor, int bColor);
    TMI_Text *AddText(const QString &Text, const TRealPoint &P1, const TRealPoint &P2, const QString &fName,
                      bool IsBold, bool IsItalic, bool IsUnderLine, int Color, double fAngle);

    // Writes <Name without extension>.mif and .mid together (side files renamed at the end);
    // false with ErrorText.
    bool Save(const QString &Name);
    void SaveToBytes(QByteArray &Mif, QByteArray &Mid) const;
    // Reads <Name without extension>.mif and .mid; false with ErrorText (line numbers included)
    // for a missing file or unreadable text. Objects read before the fault stay.
    bool Read(const QString &Name);
    bool ReadFromBytes(const QByteArray &Mif, const QByteArray &Mid);

    QString ErrorText() const { return fError; }
    int ObjectsCount() const { return int(Elements.size()); }
    int FieldsCount() const { return int(Columns.size()); }
    // None outside the range.
    TMI_Object *GetObject(int Index) const;
    TMI_Object *Objects(int Index) const { return GetObject(Index); }
    // A copy; an empty column outside the range.
    TMI_Column GetField(int Index) const;
    TMI_Column Fields(int Index) const { return GetField(Index); }
    // Column index by name compared case-insensitively; -1 when none.
    int ColumnIndex(const QString &Name) const;
    // Longitude and latitude: as the file's "CoordSys" says ("Earth Projection 1" yes, another
    // projection or "NonEarth" no); a file that says nothing is guessed by its bounds (within
    // -180..180 and -90..90), except while SysCoord is a local system.
    bool IsGeografic() const;
    // What the file's "CoordSys" line says: 0 nothing, 1 longitude and latitude, 2 anything else.
    int CoordSysKind = 0;

    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
    TMI_ObjectsArr Elements;
    std::vector<TMI_Column> Columns;
    int Version = 300;
    QString Charset = QStringLiteral("WindowsCyrillic");
    QString Delimiter;
    TSystemCoord *SysCoord = nullptr;

private:
    void Clear();
    template <class T>
    T *Append(std::unique_ptr<T> Obj);
    void Widen(const TRealPoint &P);
    void ReadMif(const QByteArray &Mif, std::vector<int> &Records);
    void ReadMid(const QByteArray &Mid, const std::vector<int> &Records);
    void WriteCoordSys(QByteArray &F) const;
    void WriteRow(QByteArray &F, const TMI_Object &O, const QByteArray &Delim, const std::vector<bool> &TextColumns) const;
    // The header and every object into Mif, their rows into Mid; Spill after each object, its
    // false ends the writing (false).
    bool WritePair(QByteArray &Mif, QByteArray &Mid, const std::function<bool()> &Spill) const;

    bool fHasBounds = false;
    QString fError;
};
