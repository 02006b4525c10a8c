/*
 * Moves geometry between the "Shape" field of the current dataset row and points, polylines and
 * polygons in memory. A reader hands the field's bytes to the codec, and a refusal goes through
 * one helper that reports the row and answers false. A writer encodes first and then replaces the
 * field's content.
 */
#include "model/GeomSQLFields.h"
#include "schemcore/ModelMessages.h"
#include "platform/ClientDataSet.h"

namespace {
const QString kShape = QStringLiteral("Shape");

QByteArray ShapeBytes(TClientDataSet &DS)
{
    return DS.FieldByName(kShape).AsBytes();
}

// The answer is a constant true: a failed write shows only as an exception raised by the dataset.
bool WriteShape(TClientDataSet &DS, const QByteArray &bytes)
{
    TField &f = DS.FieldByName(kShape);
    f.Clear();
    f.SetAsBytes(bytes);
    return true;
}

bool Refused(TClientDataSet &DS, const QString &reason)
{
    BadElementOnLoad(DS, reason);
    return false;
}
} // namespace

bool ReadPointFromField(TRealPoint &P, TClientDataSet &DS)
{
    QString error;
    return ReadPointFromBytes(ShapeBytes(DS), P, &error) || Refused(DS, error);
}

bool SavePointToField(const TRealPoint &P, TClientDataSet &DS)
{
    return WriteShape(DS, SavePointToBytes(P));
}

bool ReadPolylineFromField(TVertexArr &Figure, TClientDataSet &DS)
{
    QString error;
    if (!ReadPolylineFromBytes(ShapeBytes(DS), Figure.vertexes, &error))
        return Refused(DS, error);
    return true;
}

bool SavePolylineToField(const TRealPointsArr &Pts, TClientDataSet &DS, double dX, double dY)
{
    return WriteShape(DS, SavePolylineToBytes(Pts, dX, dY));
}

bool ReadFromField(TGeometryPolygon &Polygon, TClientDataSet &DS)
{
    QString error;
    return Polygon.ReadFromBytes(ShapeBytes(DS), &error) || Refused(DS, error);
}

bool SaveToField(const TGeometryPolygon &Polygon, TClientDataSet &DS)
{
    return WriteShape(DS, Polygon.SaveToBytes());
}
