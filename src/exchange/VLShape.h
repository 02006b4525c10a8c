#pragma once
// One ESRI shapefile set in memory: the main file (.shp) with the geometry records, the index
// file (.shx) and the attribute table (.dbf). The main and index files are written and read here;
// the table goes through shapelib's DBF functions, dBase III with the windows-1251 code page byte.
// Element classes turn themselves into records (TVLShapePoint::SetPoint,
// TVLShapePartsObject::AddPart) and back (PartsCount, GetPart).
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TVLShape;

struct TVLShapeCoordPoint
{
    double X = 0;
    double Y = 0;
    double Z = 0;
    double M = 0;
    bool operator==(const TVLShapeCoordPoint &) const = default;
};
using TVLShapeCoordPointsArr = std::vector<TVLShapeCoordPoint>;

struct TVLShapePart
{
    TVLShapeCoordPointsArr points;
};

// One attribute column: Tip 0 text of Width characters, 1 integer, 2 floating-point.
struct TVLShapeDBField
{
    QString Name;
    int Tip = 0;
    int Width = 0;
};

// Bounds-checked little/big-endian reading of a byte range; reading past the end throws
// EShapeFormat, which the set turns into its error text.
class TShapeStreamReader
{
public:
    TShapeStreamReader(const char *Data, qsizetype Size) : fData(Data), fSize(Size) {}
    qsizetype Pos() const { return fPos; }
    qsizetype Size() const { return fSize; }
    qsizetype Remaining() const { return fSize - fPos; }
    qint32 BigInt();
    qint32 LittleInt();
    double LittleDouble();
    void Skip(qsizetype Bytes);
    // A reader over the next Bytes bytes; this one moves past them.
    TShapeStreamReader Sub(qsizetype Bytes);

private:
    void Need(qsizetype Bytes) const;
    const char *fData;
    qsizetype fSize;
    qsizetype fPos = 0;
};

// The 100-byte header of the main and the index file.
struct TVLShapeHeader
{
    qint32 Cod = 9994;
    qint32 Version = 1000;
    qint32 Length = 0;      // main file length in 16-bit words
    qint32 IndexLength = 0; // index file length in 16-bit words
    qint32 ShapeType = 0;
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0, ZMin = 0, ZMax = 0, MMin = 0, MMax = 0;

    void Init();
    // IsIndex: the length word is IndexLength, else Length. Throws EShapeFormat on a short file.
    void ReadFromFile(TShapeStreamReader &Stream, bool IsIndex);
    void WriteInFile(QByteArray &Stream, bool IsIndex) const;
};

// One record. The set owns the records added to it; a record made by an element class has no
// owner until it is added.
class TVLShapeObject
{
public:
    TVLShapeObject(TVLShape *Owner, int Tip);
    virtual ~TVLShapeObject() = default;
    TVLShapeObject(const TVLShapeObject &) = delete;
    TVLShapeObject &operator=(const TVLShapeObject &) = delete;

    // A record of the class that holds shape type Tip; none for a type the set does not read
    // (31 multipatch and unknown codes).
    static std::unique_ptr<TVLShapeObject> Create(TVLShape *Owner, int Tip);

    // Record content length in 16-bit words (the 8 header bytes not counted).
    virtual qint32 GetContentLength() const { return 0; }
    virtual int GetPartsCount() const { return 1; }
    // Always a copy; empty for a null record or an index outside the parts.
    virtual TVLShapeCoordPointsArr GetPart(int Index) const { return {}; }
    // Appends the record header and content.
    virtual void SaveToStream(QByteArray &Stream) const;
    // Reads the content (shape type first) from a reader over exactly the record's content.
    virtual void LoadFromStream(TShapeStreamReader &Content);

    int PartsCount() const { return GetPartsCount(); }
    TVLShapeCoordPointsArr Part(int Index) const { return GetPart(Index); }
    int ShapeType() const { return fTip; }
    int Number() const { return fNumber; }
    TVLShape *Owner() const { return fOwner; }

    // The value, as text, of the owner's column named Cod (compared in upper case); empty when
    // no column has that name or the record has no value for it.
    QString GetValueByCod(const QString &Cod) const;

    // Attribute values, one per column of the set, in column order.
    std::vector<QVariant> DBValues;
    bool HasMeasure = false;
    bool HasZ = false;
    double fXMin = 0, fYMin = 0, fXMax = 0, fYMax = 0, fZMin = 0, fZMax = 0, fMMin = 0, fMMax = 0;

protected:
    void WriteRecordHeader(QByteArray &Stream) const;
    void WriteBox(QByteArray &Stream) const;
    // A point read from a file: clears the owner's IsGeografic when outside +-180, +-90.
    void NotePoint(double X, double Y) const;

    friend class TVLShape;
    TVLShape *fOwner = nullptr;
    int fTip = 0;
    int fNumber = 0;
};

class TVLShapeNull : public TVLShapeObject
{
public:
    using TVLShapeObject::TVLShapeObject;
    qint32 GetContentLength() const override { return 2; }
    void SaveToStream(QByteArray &Stream) const override;
    void LoadFromStream(TShapeStreamReader &Content) override;
};

class TVLShapePoint : public TVLShapeObject
{
public:
    using TVLShapeObject::TVLShapeObject;
    qint32 GetContentLength() const override;
    TVLShapeCoordPointsArr GetPart(int Index) const override { return {Value}; }
    void SaveToStream(QByteArray &Stream) const override;
    void LoadFromStream(TShapeStreamReader &Content) override;
    // Sets the point and collapses every bound onto it.
    void SetPoint(double X, double Y, double Z = 0, double M = 0);

    TVLShapeCoordPoint Value;
};

class TVLShapeMultiPoint : public TVLShapeObject
{
public:
    using TVLShapeObject::TVLShapeObject;
    qint32 GetContentLength() const override;
    TVLShapeCoordPointsArr GetPart(int Index) const override { return fPoints; }
    void SaveToStream(QByteArray &Stream) const override;
    void LoadFromStream(TShapeStreamReader &Content) override;
    // Appends a point; the bounds stay as they are.
    void AddPoint(double X, double Y, double Z = 0, double M = 0);

    TVLShapeCoordPointsArr fPoints;
};

// Polyline and polygon records: a list of parts (lines or rings).
class TVLShapePartsObject : public TVLShapeObject
{
public:
    using TVLShapeObject::TVLShapeObject;
    qint32 GetContentLength() const override;
    int GetPartsCount() const override { return int(fParts.size()); }
    TVLShapeCoordPointsArr GetPart(int Index) const override;
    void SaveToStream(QByteArray &Stream) const override;
    void LoadFromStream(TShapeStreamReader &Content) override;
    // Appends a copy of Points as a part and widens the bounds; an empty array is ignored.
    void AddPart(const TVLShapeCoordPointsArr &Points);
    // Polygon rings as the format wants them: outer rings clockwise, holes counter-clockwise
    // (a ring inside an odd number of other rings is a hole).
    void OrientRings();

    std::vector<TVLShapePart> fParts;

private:
    qint32 PointsCount() const;
};

class TVLShape
{
public:
    TVLShape();
    ~TVLShape();
    TVLShape(const TVLShape &) = delete;
    TVLShape &operator=(const TVLShape &) = delete;

    // Prepares the set for writing: FileName is the path without extension, ObjType the shape
    // type of the set; the columns and records are cleared.
    void CreateNew(const QString &FileName, int ObjType);
    // Appends a column; its name is cut to 10 characters when written.
    void AddField(const TVLShapeDBField &Field);
    // Takes ownership of the record and numbers it; returns it.
    TVLShapeObject *AddObject(std::unique_ptr<TVLShapeObject> Object);

    // Writes FileName.shp, .shx and .dbf together (side files renamed at the end, so a failure
    // leaves none of them half-written); true at once when there are no records. False with
    // ErrorText, also shown in a message box.
    bool Save();
    // The three files as bytes, as Save writes them; false with ErrorText.
    bool SaveToBytes(QByteArray &Shp, QByteArray &Shx, QByteArray &Dbf);
    // Reads the set whose path without extension is FileName; false with ErrorText (shown by
    // the caller) when a file is missing or damaged. What was read before a damaged record stays.
    bool LoadFromFile(const QString &FileName);
    // The same from bytes: the main file, the table and its optional .cpg text.
    bool LoadFromBytes(const QByteArray &Shp, const QByteArray &Dbf, const QByteArray &Cpg = QByteArray());

    QString FileName() const { return fFileName; }
    QString ErrorText() const { return fError; }
    int ShapeType() const { return fHeader.ShapeType; }
    const TVLShapeHeader &Header() const { return fHeader; }
    // Longitude and latitude: as a ".prj" beside the set says (GEOGCS yes, PROJCS no), else
    // guessed: every point within -180..180 and -90..90.
    bool IsGeografic() const { return fIsGeografic; }
    // Whether a ".prj" decided IsGeografic (a guess is not taken while the system is local).
    bool GeoStated() const { return fGeoStated; }
    int FieldsCount() const { return int(fFields.size()); }
    // A copy of column Index; an empty column outside the range.
    TVLShapeDBField GetField(int Index) const;
    TVLShapeDBField Fields(int Index) const { return GetField(Index); }
    int ObjectsCount() const { return int(fObjects.size()); }
    // None outside the range.
    TVLShapeObject *GetObject(int Index) const;
    TVLShapeObject *Objects(int Index) const { return GetObject(Index); }
    // Column index by name compared in upper case; -1 when none.
    int FieldIndex(const QString &Name) const;
    // Names as the table stores them: cut to 10 characters, a cut name that repeats an earlier
    // one ends in "_1", "_2", ... instead.
    QStringList DBFFieldNames() const;

private:
    friend class TVLShapeObject;
    void Clear();
    void ComputeHeader();
    void ReadMain(const QByteArray &Shp);
    void ReadTable(const QByteArray &Dbf, const QByteArray &Cpg);
    QByteArray WriteTable();

    QString fFileName;
    TVLShapeHeader fHeader;
    std::vector<TVLShapeDBField> fFields;
    std::vector<std::unique_ptr<TVLShapeObject>> fObjects;
    bool fIsGeografic = true;
    bool fGeoStated = false;
    QString fError;
};
