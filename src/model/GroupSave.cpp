/*
 * Builds the JSON text that describes schematic elements and sends it to the server in one call.
 * Both document builders walk their own source of elements, a dependent list or the operation sets
 * of the arrays, and share one routine that describes a single element. The sender knows nothing
 * of the content: it passes the text on and turns the reply into a number.
 */
#include "model/GroupSave.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/VLSymbols.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGroupSave, "velmor.model.groupsave")

namespace {

// One entry per figure, in figure order, from the points GetIshProjPoints gives. XYCount repeats
// the length of Points, so a figure of three points carries 3 and a list of three x/y pairs.
QJsonArray FiguresToJSON(const TPolyPixObject &Poly)
{
    QJsonArray figures;
    for (int i = 0; i < Poly.FiguresCount(); ++i) {
        const TRealPointsArr points = Poly.GetIshProjPoints(i);
        QJsonArray list;
        for (const TRealPoint &p : points)
            list.append(QJsonObject{{QStringLiteral("x"), p.X}, {QStringLiteral("y"), p.Y}});
        figures.append(QJsonObject{{QStringLiteral("XYCount"), int(points.size())}, {QStringLiteral("Points"), list}});
    }
    return figures;
}

} // namespace

QJsonObject ElemToJSON(const TSchemObject &Obj)
{
    QJsonObject o;
    const TRealPoint storage = Obj.GetIshProjPoint();
    const TRealRect &r = Obj.FrameRect();
    o[QStringLiteral("Id")] = Obj.Id();
    o[QStringLiteral("Tip")] = Obj.GetTypeInd();
    o[QStringLiteral("Xo")] = storage.X;
    o[QStringLiteral("Yo")] = storage.Y;
    // Unlike the origin, which goes out as a real number, the rectangle is rounded to whole units.
    o[QStringLiteral("Xmin")] = RoundToInt(r.Left);
    o[QStringLiteral("Ymin")] = RoundToInt(r.Top);
    o[QStringLiteral("Xmax")] = RoundToInt(r.Right);
    o[QStringLiteral("Ymax")] = RoundToInt(r.Bottom);
    o[QStringLiteral("IsFixed")] = true;
    o[QStringLiteral("g_type")] = 0;
    const auto *poly = dynamic_cast<const TPolyPixObject *>(&Obj);
    const TObjType type = Obj.ObjType();
    // A valve is a polygon object stored as one point.
    if (poly && type != obZad) {
        // IsFixed and g_type start as true and 0, the form of an element stored as a point.
        // Figures replace that form here: g_type stays 0 for a line and becomes 1 for a polygon.
        o[QStringLiteral("IsFixed")] = false;
        if (poly->GetIsPolygon())
            o[QStringLiteral("g_type")] = 1;
        o[QStringLiteral("Figures")] = FiguresToJSON(*poly);
    }
    // Free lines and polygons (the only elements of their type) keep both colours; isolines and
    // roads one; a free text its font colour as the fill, when the user changed it.
    int bCol = -1;
    // -1 stands for "no colour to store" and remains for every type the branches below do not
    // name.
    int bgCol = -1;
    if (type == obLine) {
        bCol = Obj.ColBorder();
        bgCol = Obj.ColBgnd();
    } else if (type == obIsoline || type == obRoad) {
        bCol = Obj.ColBorder();
        bgCol = Obj.ColBorder();
    } else if (const auto *text = dynamic_cast<const TTextObject *>(&Obj)) {
        bgCol = text->FontColorChanged() ? text->FontColor() : -1;
    }
    o[QStringLiteral("bCol")] = bCol;
    o[QStringLiteral("bgCol")] = bgCol;
    int ls = 0, fs = 0, ss = 0;
    // A valve passes this test too, so it sends line and fill styles although it has no Figures.
    // Polygon objects leave SS at 0, fixed ones leave LS and FS at 0, and a style that is not set
    // also gives 0.
    if (poly) {
        // The width the user set; the row keeps its own otherwise.
        if (poly->TolChanged())
            o[QStringLiteral("Tol")] = poly->Tol();
        ls = poly->LineStyle() ? poly->LineStyle()->Id : 0;
        fs = poly->FillStyle() ? poly->FillStyle()->Id : 0;
    } else if (const auto *fixed = dynamic_cast<const TFixedObject *>(&Obj)) {
        ss = fixed->Symbol() ? fixed->Symbol()->Id() : 0;
    }
    o[QStringLiteral("LS")] = ls;
    o[QStringLiteral("FS")] = fs;
    o[QStringLiteral("SS")] = ss;
    return o;
}

// A list without any edge gives "{}", not an empty string, so an empty result means failure alone.
// Exceptions end here: they are logged, the user gets the message, and the caller has only the
// text to test.
QString DependsToJSON(const TDependsArr &Depends)
{
    try {
        QJsonObject doc;
        QJsonArray elems;
        for (const TDepend &d : Depends)
            if (d.obj)
                elems.append(ElemToJSON(*d.obj));
        if (!elems.isEmpty())
            doc[QStringLiteral("Elems")] = elems;
        return QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        qCWarning(lcGroupSave) << "group-save document:" << e.what();
    } catch (...) {
        qCWarning(lcGroupSave) << "group-save document: unknown failure";
    }
    ShowMessage(QStringLiteral("Ошибка подготовки данных для сохранения! Необходимо перезагрузить комплекс!"));
    return QString();
}

QString OperationSetToJSON()
{
    QJsonArray elems;
    ObjectsManadger->ForEachArray([&elems](TSchemObjectsArr &a) {
        for (int i = 0; i < a.OperLength(); ++i)
            if (TSchemObject *o = a.OpersElements(i))
                elems.append(ElemToJSON(*o));
    });
    // Here an empty string means there is nothing to save, unlike the "{}" of DependsToJSON.
    if (elems.isEmpty())
        return QString();
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Elems"), elems}}).toJson(QJsonDocument::Compact));
}

int SaveElements(QString &Text)
{
    DM->cdsDop.Close();
    bool ok = false;
    // The ok flag keeps a reply that is no number apart from a real 0, which means success.
    const int result = DM->AppServer(QStringLiteral("SaveElements"), {VarRef(Text), 0}).toInt(&ok);
    return ok ? result : -1;
}
