// The element classes in exchange files: the entities each class writes into a drawing (read
// back by ezdxf), the chambers' and nodes' captions only while their captions are shown, and the
// MapInfo object each class adds.
#include "ElemTestKit.h"
#include "ExchangeTestKit.h"
#include "exchange/DXFExport.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/VLMapInfo.h"
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Turns single elements into exchange output and compares the result with a table or a count.
// NewShaped makes the element through the base fixture, whose SetUp must have registered the
// classes first. Drawing contents are judged from outside: the drawing is saved, read by Python
// and flattened into one line of entity names, so the order of the entities counts too. The
// caption test counts entities in memory and the MapInfo test inspects the returned object, so
// neither needs Python.
struct ElemExport : ElemsFixture
{
    // A new element; a plot gets an outline of 30 x 20.
    TSchemObject *NewShaped(TObjType Type, int Id)
    {
        TSchemObject *o = New(Type, Id);
        // The cast picks out the polygon classes; for the others it gives null and the element
        // keeps its own shape.
        if (auto *k = dynamic_cast<TPolyPixObject *>(o)) {
            k->SetVertexArray(TRealPointsArr{{0, 0}, {30, 0}, {30, 20}, {0, 20}});
            // The rectangle is computed from the vertices, so it is updated after they are set.
            k->UpdateRect();
        }
        return o;
    }
};

const char *const TypesScript = R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
print(' '.join(e.dxftype() + (':' + e.dxf.text if e.dxftype() == 'TEXT' else '') for e in doc.modelspace()))
)";

// The entities of one element's drawing as ezdxf reads them, "TEXT:<text>" for texts.
QString EzdxfTypes(TsgDXFExport &DXF)
{
    // The directory is removed when this function returns, so the file lives just long enough for
    // the tool to read it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("e.dxf"));
    if (!DXF.SaveToFile(file))
        return QStringLiteral("<not saved>");
    const auto r = RunExternalToolFull(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(TypesScript), file});
    // Failures come back as marker texts that match no table row, so the comparison fails and
    // shows which step went wrong.
    return r && r->ExitCode == 0 ? r->Out.trimmed() : QStringLiteral("<ezdxf failed>");
}

TEST_F(ElemExport, EachClassWritesItsEntitiesIntoADrawing)
{
    if (!HasEzdxf())
        GTEST_SKIP() << "python3-ezdxf is not installed";
    struct Row
    {
        TObjType type;
        const char *entities; // with the fill
    } rows[] = {
        {obTKam, "HATCH LWPOLYLINE"},
        {obUsel, "HATCH CIRCLE"},
        {obRegul, "HATCH LWPOLYLINE TEXT:РД TEXT:Э"},
        {obShaiba, "HATCH LWPOLYLINE LWPOLYLINE LWPOLYLINE TEXT:Э"},
        {obPeremuchka, "HATCH LWPOLYLINE LINE LINE TEXT:Э"},
        {obPozhGidr, "HATCH CIRCLE TEXT:Э"},
        {obSchetchik, "HATCH LWPOLYLINE TEXT:Э"},
        {obDrKolodec, "HATCH LWPOLYLINE TEXT:Э"},
        {obDrSeeWell, "HATCH CIRCLE LINE TEXT:Э"},
        {obRegulDH, "HATCH LWPOLYLINE TEXT:РП TEXT:Э"},
        {obSymbol, "HATCH CIRCLE TEXT:Э"},
        {obGeoLab, "HATCH CIRCLE TEXT:Э"},
        {obKadastr, "LWPOLYLINE TEXT:Э"},
    };
    TDXFExportParams params;
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.type));
        TSchemObject *o = NewShaped(r.type, ++id);
        // The one-letter caption shows up as TEXT:Э in the rows; the chamber and the node have no
        // such text here.
        o->SetCaption(QStringLiteral("Э"));
        TsgDXFExport dxf;
        o->ExportDXF(dxf, params, 0x00FF00, true);
        EXPECT_EQ(EzdxfTypes(dxf), QString::fromUtf8(r.entities));
    }
}

TEST_F(ElemExport, ChamberAndNodeCaptionsOnlyWhileTheirCaptionsAreShown)
{
    QAction shown;
    shown.setCheckable(true);
    MainServices.Action = [&shown](const QString &Name) { return Name == QStringLiteral("acViewTkUzCap") ? &shown : nullptr; };
    TDXFExportParams params;
    for (TObjType t : {obTKam, obUsel}) {
        TSchemObject *o = New(t, int(t));
        o->SetCaption(QStringLiteral("ТК"));
        for (bool on : {false, true}) {
            shown.setChecked(on);
            TsgDXFExport dxf;
            o->ExportDXF(dxf, params, 0, false);
            // Without the fill the outline is one entity, and the caption adds the second.
            EXPECT_EQ(dxf.EntitiesCount(), on ? 2 : 1) << int(t) << on;
        }
    }
}

TEST_F(ElemExport, MapInfoObjectOfEachClass)
{
    TMapInfoFile f(nullptr, QStringLiteral(","));
    struct Row
    {
        TObjType type;
        TMI_objectType kind;
    } rows[] = {{obTKam, miRect},       {obUsel, miEllipse},   {obSchetchik, miEllipse}, {obBackKlapan, miEllipse},
                {obDrSeeWell, miEllipse}, {obSymbol, miPoint},   {obGeoLab, miPoint},      {obRegul, miPoint},
                {obDrKolodec, miPoint},  {obEL_Opora, miPoint}, {obKadastr, miPolygon}};
    int id = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.type));
        TSchemObject *o = NewShaped(r.type, ++id);
        TMI_Object *mi = o->ExportMapInfo(f);
        // A null object must stop the test here, as the next lines read through the pointer.
        ASSERT_NE(mi, nullptr);
        EXPECT_EQ(mi->tip, r.kind);
        if (r.kind == miPolygon) {
            EXPECT_EQ(mi->PartsCount(), 1);
            // The four vertices from NewShaped come back as four points: the first is not repeated
            // to close the ring.
            EXPECT_EQ(mi->AllPoints().size(), 4u);
        }
    }
}

} // namespace
