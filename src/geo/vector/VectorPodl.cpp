/*
 * Keeps a background drawing and its settings, moves them between the layer row's JSON and memory,
 * and places the drawing on the schematic. LoadParams applies a settings text: the path first,
 * which loads the file, then scale, shift and angle, then layer visibility, which needs the loaded
 * drawing. ParamsJSON writes the same keys back for SaveToBase. fParams holds the last text read
 * or stored, and the data set version of LoadFromBase compares against it to avoid repeated work.
 * Draw works out the visible part and leaves the painting to TVectDrawing.
 */
#include "geo/vector/VectorPodl.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "schemcore/ModelMessages.h"
#include "schemcore/SchemViewParams.h"
#include "shell/dialogs/WaitForm.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <cmath>

Q_LOGGING_CATEGORY(lcVectPodl, "velmor.vectpodl")

namespace {

// Halves to even; values beyond the integers give none.
bool RoundPix(double V, long long &Out)
{
    // The negated form also refuses NaN. The limit keeps the results within int for the casts in
    // Draw.
    if (!(V > -1e9 && V < 1e9))
        return false;
    Out = std::llrint(V);
    return true;
}

} // namespace

TVectPodl::TVectPodl() = default;

TVectPodl::~TVectPodl() = default;

void TVectPodl::SetPath(const QString &Value)
{
    // An unchanged path is not read again, so reapplying settings keeps the loaded drawing, and
    // changes made to the file on disk stay unseen.
    if (Value == fPath)
        return;
    fPath = Value;
    LoadDrawing();
}

void TVectPodl::LoadDrawing()
{
    // Dropped before any check, so each early return leaves no drawing rather than the one of the
    // previous path.
    fImg.reset();
    const QString path = fPath.trimmed();
    if (path.isEmpty())
        return;
    if (IsUnsupportedDrawingKind(path)) {
        AddMessageLine(QStringLiteral("Формат файла не поддерживается: ") + path);
        return;
    }
    TWaitScope wait;
    bool known = false;
    QString error;
    fImg = ReadVectDrawing(path, known, error);
    if (!fImg && known) {
        qCWarning(lcVectPodl) << path << error;
        AddMessageLine(QStringLiteral("Ошибка загрузки файла векторной подложки: ") + path);
    }
}

void TVectPodl::LoadFromBase(TClientDataSet &DataSet)
{
    const TField *f = DataSet.FindField(QStringLiteral("Params"));
    const QString text = f ? f->AsString() : QString();
    // Only the same non-empty text is skipped. Unsaved changes in memory survive such a call, as
    // they don't touch fParams.
    if (text == fParams && !text.isEmpty())
        return;
    // Remembered before parsing, so an unreadable text puts its message up once and not at every
    // refresh of the same row.
    fParams = text;
    LoadParams(text);
}

// Compares nothing with fParams: it serves to throw away unsaved changes, which fParams doesn't
// show.
void TVectPodl::LoadFromBase()
{
    QString text;
    try {
        TClientDataSet &ds = OpenLayerRow(Id);
        // Closes the row's data set on every way out, including an exception from reading the
        // field.
        TCloseOnExit close{ds};
        text = ds.FieldByName(QStringLiteral("Params")).AsString();
    } catch (const std::exception &e) {
        qCWarning(lcVectPodl) << "layer" << Id << e.what();
        AddMessageLine(QStringLiteral("Ошибка загрузки векторного файла!"));
        return;
    }
    fParams = text;
    LoadParams(text);
}

bool TVectPodl::LoadParams(const QString &Text)
{
    // A blank text counts as success and leaves the present settings alone.
    if (Text.trimmed().isEmpty())
        return true;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
    if (!doc.isObject()) {
        qCWarning(lcVectPodl) << "layer" << Id << err.errorString();
        AddMessageLine(QStringLiteral("Ошибка загрузки векторного файла!"));
        return false;
    }
    const QJsonObject o = doc.object();
    // Must come before the visibility below, which goes to the drawing loaded here. A missing
    // "Path" reads as an empty string and removes the drawing.
    SetPath(o.value(QStringLiteral("Path")).toString());
    // A missing, non-numeric or infinite value leaves Out as it was, so the current setting stays.
    auto number = [&o](const char *Key, double &Out) {
        const QJsonValue v = o.value(QLatin1String(Key));
        if (v.isDouble() && std::isfinite(v.toDouble()))
            Out = v.toDouble();
    };
    number("Scale", Scale);
    double x = XOffSet, y = YOffSet, a = fAngle;
    number("X", x);
    number("Y", y);
    number("Ang", a);
    // Clamped to 2e9, which still fits an int (its maximum is 2147483647), before the conversion.
    XOffSet = int(std::clamp(std::round(x), -2e9, 2e9));
    YOffSet = int(std::clamp(std::round(y), -2e9, 2e9));
    SetAngle(a);
    if (fImg) {
        // the stored visibility over the file's own
        fImg->ResetLayers();
        // An entry without "Ind" gets -1, which SetLayerVisible ignores; one without "Vis" counts
        // as shown.
        for (const QJsonValue v : o.value(QStringLiteral("Layers")).toArray()) {
            const QJsonObject l = v.toObject();
            fImg->SetLayerVisible(l.value(QStringLiteral("Ind")).toInt(-1), l.value(QStringLiteral("Vis")).toBool(true));
        }
    }
    return true;
}

QString TVectPodl::ParamsJSON() const
{
    QJsonObject o{{QStringLiteral("Path"), fPath},
                  {QStringLiteral("Scale"), Scale},
                  {QStringLiteral("X"), XOffSet},
                  {QStringLiteral("Y"), YOffSet},
                  {QStringLiteral("Ang"), fAngle}};
    // Without a drawing the "Layers" key is left out, since there is nothing to take the
    // visibility from.
    if (fImg) {
        QJsonArray layers;
        for (int i = 0; i < fImg->LayersCount(); ++i)
            layers.append(QJsonObject{{QStringLiteral("Ind"), i}, {QStringLiteral("Vis"), fImg->Layer(i).Visible}});
        o.insert(QStringLiteral("Layers"), layers);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool TVectPodl::SaveToBase()
{
    const QString text = ParamsJSON();
    if (!StoreLayerParams(Id, text, QStringLiteral("Проблемы при сохранении.")))
        return false;
    // Updated only once the row is stored, so reading the same text back from the row is skipped.
    fParams = text;
    return true;
}

double TVectPodl::Factor(double dScale) const
{
    // At dScale 2 a Scale of 100 gives 2 and a Scale of 50 gives 1, while a Scale of 3 is below 5
    // and gives 6.
    return Scale >= 5 ? Scale * dScale / 100 : Scale * dScale;
}

void TVectPodl::Draw(const TSchemViewParams &ViewParams, int)
{
    if (!fImg || !ViewParams.Cnv)
        return;
    const TCadRect e = fImg->Extents(fAngle);
    if (e.IsEmpty())
        return;
    const double k = Factor(ViewParams.dScale);
    // The source rectangle is found by dividing by k, so zero, negative, NaN and infinite factors
    // end here.
    if (!(k > 0) || !std::isfinite(k))
        return;
    long long left, top, w, h;
    if (!RoundPix((XOffSet + e.Left) * ViewParams.dScale, left) || !RoundPix((YOffSet - e.Top) * ViewParams.dScale, top) ||
        !RoundPix((e.Right - e.Left) * k, w) || !RoundPix((e.Top - e.Bottom) * k, h))
        return;
    const QRect d(QPoint(int(left - ViewParams.DeltaX), int(top - ViewParams.DeltaY)), QSize(int(w), int(h)));
    const TRect &c = ViewParams.ClipR;
    // QRect takes its corner points as inclusive, hence one less on the right and bottom.
    const QRect i = d.intersected(QRect(QPoint(c.Left, c.Top), QPoint(c.Right - 1, c.Bottom - 1)));
    if (i.isEmpty() || d.width() <= 0 || d.height() <= 0)
        return;
    // the part of the drawing behind the clip
    TCadRect src;
    // Pixels back to drawing units: with k = 2, d starting at 10 and i at 30, the part begins 10
    // units right of e.Left, and 100 pixels of width cover 50 units.
    src.Left = e.Left + (i.left() - d.left()) / k;
    src.Right = src.Left + i.width() / k;
    src.Top = e.Top - (i.top() - d.top()) / k;
    src.Bottom = src.Top - i.height() / k;
    // Only the intersection is handed over, so a strongly enlarged drawing is clipped to what the
    // view shows.
    fImg->Draw(*ViewParams.Cnv, src, QRectF(i), fAngle);
}

void TVectPodl::GetLayers(std::vector<TLayers> &Layers) const
{
    Layers.clear();
    if (!fImg)
        return;
    for (int i = 0; i < fImg->LayersCount(); ++i) {
        const TCadLayer l = fImg->Layer(i);
        // The index i is stored as Layer, the number SetLayerVisible expects back.
        Layers.push_back({l.Name, l.Color, i, l.Frozen, l.IsPlotting, l.Visible});
    }
}

void TVectPodl::SetLayerVisible(int Layer, bool Visible)
{
    if (fImg)
        fImg->SetLayerVisible(Layer, Visible);
}

bool TVectPodl::GetLeftConer(double &L, double &T) const
{
    if (!fImg)
        return false;
    const TCadRect e = fImg->Extents(fAngle);
    L = e.Left;
    T = e.Top;
    return true;
}
