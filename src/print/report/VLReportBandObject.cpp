/*
 * Gives the object kinds that lie on a band their shared behaviour: naming, creation by kind
 * number, inspector entries, placement and saving. The numeric value of TReportBandObjectType ties
 * it together, as it indexes the caption table, picks the class in Make and is written out by
 * AsJSON. Geometry is held twice, as Rect and as fWidth and fHeight, and Align keeps the two in
 * step.
 */
#include "print/report/VLReportBandObject.h"
#include "print/report/VLReportBand.h"
#include "print/report/VLReportGeometryObject.h"
#include "print/report/VLReportImageObject.h"
#include "print/report/VLReportLineObject.h"
#include "print/report/VLReportSchemObject.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "schemcore/EditFrame.h"

namespace {
struct TKindNames
{
    const char *newCaption;
    const char *fallback;
    const char *kindName;
};
// Indexed by the enum value, so the rows must stay in the order of TReportBandObjectType.
constexpr TKindNames cKinds[] = {
    {"Текст", "Текст", "Текст"},
    {"Изображение", "Изображение", "Картинка"},
    {"Линия", "Линия", "Линия"},
    {"Геометрия", "Фигура", "Фигура"},
    {"Схема", "Схема", "Схема"},
};

// The member pointer picks the column: type 3 with &TKindNames::fallback gives "Фигура", while -1
// or 5 fails the range check before the table is touched.
QString KindText(int Type, const char *TKindNames::*Field)
{
    if (Type < 0 || Type >= int(std::size(cKinds)))
        return QStringLiteral("Неизвестно");
    return QString::fromUtf8(cKinds[Type].*Field);
}
} // namespace

QString ReportObjectNewCaption(int Type) { return KindText(Type, &TKindNames::newCaption); }
QString ReportObjectFallbackCaption(int Type) { return KindText(Type, &TKindNames::fallback); }
QString ReportObjectKindName(int Type) { return KindText(Type, &TKindNames::kindName); }

TReportBandObject::TReportBandObject(TReportShablon *_ReportShablon, TReportBand *_band, TReportBandObjectType _Type)
    : TReportObject(_ReportShablon, _band), fType(_Type)
{
    // These are direct field writes; a virtual setter called from here would not reach an override
    // in a derived class.
    fCaption = ReportObjectNewCaption(_Type);
    fHeight = MMToPix(5);
    fWidth = MMToPix(25);
}

// The caller owns the result and must check it for null before use.
std::unique_ptr<TReportBandObject> TReportBandObject::Make(int _Type, TReportShablon *_ReportShablon, TReportBand *_band)
{
    switch (_Type) {
    case rbotText: return std::make_unique<TReportTextObject>(_ReportShablon, _band);
    case rbotImage: return std::make_unique<TReportImageObject>(_ReportShablon, _band);
    case rbotLine: return std::make_unique<TReportLineObject>(_ReportShablon, _band);
    case rbotGeom: return std::make_unique<TReportGeometryObject>(_ReportShablon, _band);
    case rbotSchem: return std::make_unique<TReportSchemObject>(_ReportShablon, _band);
    default: return nullptr;
    }
}

QString TReportBandObject::GetCaption() const
{
    // Trimming serves only the test: a caption of spaces counts as blank, but " A " is returned
    // with its spaces.
    return fCaption.trimmed().isEmpty() ? ReportObjectFallbackCaption(fType) : fCaption;
}

TElemProperties TReportBandObject::GetProperties()
{
    TElemProperties props;
    AddReadOnlyText(props, QStringLiteral("Тип объекта"), ReportObjectKindName(fType));
    // The entries capture this, so the list must not be used after the object is gone. The getter
    // may show the fallback caption, and committing that text passes it to SetCaption as a real
    // one.
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Наименование"), [this] { return GetCaption(); },
                                      [this](const QString &v) { SetCaption(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Сверху, мм"), [this] { return GetTopMM(); },
                                     [this](const double &v) { SetTopMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Слева, мм"), [this] { return GetLeftMM(); },
                                     [this](const double &v) { SetLeftMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Высота, мм"), [this] { return GetHeightMM(); },
                                     [this](const double &v) { SetHeightMM(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Ширина, мм"), [this] { return GetWidthMM(); },
                                     [this](const double &v) { SetWidthMM(v); });
    AddFillAndFrameEntries(props);
    return props;
}

// Works in pixels from the band's top left corner. In a band 200 wide, an object 50 wide spans 75
// to 125 when centred and 150 to 200 when put right; one wider than the band gets a negative left
// when centred.
void TReportBandObject::Align(TVLAlignPosition _Align)
{
    if (!band)
        return;
    const double bw = band->GetWidth(), bh = band->GetHeight();
    const double w = fWidth, h = fHeight;
    auto horz = [this](double left, double width) {
        Rect.Left = left;
        Rect.Right = left + width;
    };
    auto vert = [this](double top, double height) {
        Rect.Top = top;
        Rect.Bottom = top + height;
    };
    switch (_Align) {
    case vlalLeft: horz(0, w); break;
    case vlalHCenter: horz((bw - w) / 2, w); break;
    case vlalRight: horz(bw - w, w); break;
    case vlalCenter:
        horz((bw - w) / 2, w);
        vert((bh - h) / 2, h);
        break;
    case vlalTop: vert(0, h); break;
    case vlalBottom: vert(bh - h, h); break;
    case vlalVCenter: vert((bh - h) / 2, h); break;
    case vlalAllScreen:
        horz(0, bw);
        vert(0, bh);
        // The stored sizes must follow Rect, because the next Align takes the object's size from
        // them.
        fWidth = bw;
        fHeight = bh;
        break;
    case vlalAllWidth:
        horz(0, bw);
        fWidth = bw;
        break;
    case vlalAllHeight:
        vert(0, bh);
        fHeight = bh;
        break;
    }
    Changed();
}

QJsonObject TReportBandObject::AsJSON() const
{
    QJsonObject o = TReportObject::AsJSON();
    // The number matches the cases of Make, so renumbering the enum would change the meaning of
    // templates already saved.
    o.insert(QLatin1String("type"), int(fType));
    return o;
}
