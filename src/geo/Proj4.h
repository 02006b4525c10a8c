#pragma once
// A cartographic projection given by a "+proj=..." definition, converting between geographic
// degrees and the projection's plane coordinates. Plane coordinates are in the definition's
// units; a geographic definition yields radians (longitude, latitude), as the classic API did.
// PROJ objects live in a per-thread cache with one PJ_CONTEXT per thread, so a TProj4 may be
// used from any number of threads at once. PROJ builds the operation when it is first needed
// (a conversion or a question about the definition's validity), not when the object is made.
#include <QLoggingCategory>
#include <QString>
#include <memory>
#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcProj4)

// Opens PROJ on a thread of the global pool and makes there the calling thread's PROJ context
// with its database open, so that the first projection this thread builds finds them ready
// instead of waiting for the dynamic loader and the database. Needs a running QCoreApplication
// (it waits for the pool when it ends). Once per process; other threads make their own context.
void PreloadProj();

class TProj4
{
public:
    explicit TProj4(const QString &Definition);

    bool Valid() const;
    // "Proj4: Projection system is not valid." for a refused definition; empty when valid.
    QString ErrorText() const;
    // PROJ's own reason for refusing the definition.
    const QString &Reason() const;
    const QString &Definition() const { return fDefinition; }

    // Longitude and latitude in degrees to x, y; false (x, y non-finite) when PROJ fails.
    bool Fwd(double Lon, double Lat, double &X, double &Y) const;
    // x, y to longitude and latitude in degrees; false (non-finite) when PROJ fails.
    bool Inv(double X, double Y, double &Lon, double &Lat) const;

    // "TProj4 object:", the definition and its validity, for debugging output.
    QString Describe() const;

private:
    struct TCheck;
    const TCheck &Checked() const;

    QString fDefinition;
    std::string fKey;
    // Whether PROJ takes the definition, asked once; copies share it (the same definition).
    std::shared_ptr<TCheck> fCheck;
};
