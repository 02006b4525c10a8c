#pragma once
// A paint device that writes an enhanced metafile: the painter's lines, polylines, polygons,
// paths, ellipses, fills, pens and turned texts become the metafile's drawing records (pictures
// are left out). Logical units are the device's pixels at its resolution.
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <memory>

class TEmfPaintEngine;
class TEmfWriter;

class TEmfDevice : public QPaintDevice
{
public:
    // The file, the drawing size in pixels, the reference rectangle in 0.01 mm, the resolution
    // in dots per inch and the description.
    TEmfDevice(const QString &FileName, const QSize &Size, const QSize &Ref001mm, int Dpi, const QString &Description);
    ~TEmfDevice() override;
    TEmfDevice(const TEmfDevice &) = delete;
    TEmfDevice &operator=(const TEmfDevice &) = delete;

    // Whether the file was created.
    bool IsValid() const;
    // Writes the file; false when it could not be written. End the painter first.
    bool Close();

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    std::unique_ptr<TEmfWriter> fWriter;
    std::unique_ptr<TEmfPaintEngine> fEngine;
    QSize fSize;
    int fDpi;
};
