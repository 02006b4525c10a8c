#pragma once
// A loaded drawing of a vector background as the background uses it: its layers with their
// visibility, its extents, and the painting of a source rectangle of it (drawing units, Y
// upwards, turned about the origin by an angle) into a destination rectangle of a painter.
// CAD and plotter files paint their TCadDrawing; SVG pictures paint through Qt SVG, their
// layers being the top-level groups with an id.
#include "geo/vector/CadDrawing.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QTransform;

class TVectDrawing
{
public:
    TVectDrawing() = default;
    virtual ~TVectDrawing();
    TVectDrawing(const TVectDrawing &) = delete;
    TVectDrawing &operator=(const TVectDrawing &) = delete;

    virtual int LayersCount() const = 0;
    // The layer at I; an empty record outside the range.
    virtual TCadLayer Layer(int I) const = 0;
    // Positions outside the range are ignored.
    virtual void SetLayerVisible(int I, bool Visible) = 0;
    // Every layer's visibility back as the file has it.
    virtual void ResetLayers() = 0;
    // Extents of the unturned drawing; empty for an empty one.
    virtual TCadRect Extents() const = 0;
    // Paints the visible layers through Xf (drawing units to device pixels).
    virtual void Paint(QPainter &Cnv, const QTransform &Xf) = 0;

    // The extents of the drawing turned by Angle degrees about the origin.
    TCadRect Extents(double Angle) const;
    // Draws the part Source (drawing units, turned by Angle) into Dest, clipped to Dest.
    void Draw(QPainter &Cnv, const TCadRect &Source, const QRectF &Dest, double Angle);
};

class TCadVectDrawing : public TVectDrawing
{
public:
    explicit TCadVectDrawing(TCadDrawing Drawing);
    int LayersCount() const override { return int(fDrawing.Layers.size()); }
    TCadLayer Layer(int I) const override;
    void SetLayerVisible(int I, bool Visible) override;
    void ResetLayers() override;
    TCadRect Extents() const override { return fExtents; }
    void Paint(QPainter &Cnv, const QTransform &Xf) override;
    const TCadDrawing &Drawing() const { return fDrawing; }

private:
    TCadDrawing fDrawing;
    std::vector<bool> fFileVisible;
    TCadRect fExtents;
};

class TSvgVectDrawing : public TVectDrawing
{
public:
    ~TSvgVectDrawing() override;
    // False, with a Russian ErrorText, for a picture that is not valid SVG.
    bool Load(const QByteArray &Data, QString &ErrorText);
    int LayersCount() const override;
    TCadLayer Layer(int I) const override;
    void SetLayerVisible(int I, bool Visible) override;
    void ResetLayers() override;
    TCadRect Extents() const override;
    void Paint(QPainter &Cnv, const QTransform &Xf) override;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

// Reads a drawing file by its lower-cased extension: ".dxf" DXF; ".plt", ".hgl", ".rtl", ".hg",
// ".plo", ".hp", ".hp1", ".hp2", ".hpg", ".hpgl", ".hpgl2", ".gl2", ".prn", ".spl" HP-GL; ".svg"
// SVG. None for another extension (Known false) or when the file cannot be read (Known true,
// ErrorText says why).
std::unique_ptr<TVectDrawing> ReadVectDrawing(const QString &Path, bool &Known, QString &ErrorText);
// The same from the bytes of a file with that extension ("dxf" or ".dxf", any case).
std::unique_ptr<TVectDrawing> ReadVectDrawingBytes(const QByteArray &Data, const QString &Ext, bool &Known, QString &ErrorText);
// Whether the extension is one of the drawing kinds no reader here handles (DWG, CGM).
bool IsUnsupportedDrawingKind(const QString &Path);
