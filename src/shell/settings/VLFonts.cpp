/*
 * Moves caption styles between the FontSettings text in the user's row and the element types, and
 * keeps the contour level fonts in KontViews. The styles stay with their owners: loading and
 * saving reach them through the ToJSON and FromJSON callbacks that ElemFontLinks returns at the
 * moment of the call. Loading copies the text out of the row, parses it once and hands the object
 * to each link in turn, while saving builds a fresh object from the links.
 */
#include "shell/settings/VLFonts.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include "geo/VLGeometry.h"
#include <algorithm>
#include <cmath>

std::function<QVector<TElemFontLink>()> ElemFontLinks;
QVector<TKontView> KontViews;

namespace {
const QString kFontField = QStringLiteral("FontSettings");

// Points to pixels on this screen.
double ScreenFontFactor() { return ScreenPixelsPerInch() / 72.0; }

// With no provider installed the list is empty, so a load changes no style.
QVector<TElemFontLink> CurrentLinks() { return ElemFontLinks ? ElemFontLinks() : QVector<TElemFontLink>(); }

// Points times k, to the nearest integer with halves to even.
int PointsToPixels(const QJsonValue &points, double k)
{
    // With k = 1.5, 9 points give 13.5 and become 14, while 15 points give 22.5 and become 22.
    const double v = std::nearbyint(points.toDouble() * k);
    // The bound keeps the cast to int defined. A rejected value becomes 0, which
    // NormaliseFontHeights then replaces with its fallback height.
    return std::isfinite(v) && std::fabs(v) < 2.0e9 ? int(v) : 0;
}
} // namespace

void NormaliseFontHeights(QJsonObject &Style)
{
    int h = Style.value(QStringLiteral("sHeight")).toInt();
    int mh = Style.value(QStringLiteral("sMaxHeight")).toInt();
    if (h <= 0)
        h = 10;
    // A Height of 12 without a maximum gives 15, and a Height of 20 gives 20.
    if (mh <= 0)
        mh = std::max(h, 15);
    else if (mh < h)
        mh = h;
    Style.insert(QStringLiteral("sHeight"), h);
    Style.insert(QStringLiteral("sMaxHeight"), mh);
}

void ReadElemFont(const QJsonObject &Settings, const TElemFontLink &Link, double k)
{
    if (Link.MetaName.isEmpty() || !Link.ToJSON || !Link.FromJSON)
        return;
    const QString name = QStringLiteral("Font_") + Link.MetaName;
    const QJsonValue whole = Settings.value(name);
    if (whole.isObject())
        Link.FromJSON(whole.toObject());
    // The flat members cover name, colour and sizes only, so they are laid over the style's
    // current JSON and its other members go back to FromJSON unchanged.
    QJsonObject style = Link.ToJSON();
    if (!whole.isObject()) {
        const QJsonValue fName = Settings.value(name + QStringLiteral("_Name"));
        const QJsonValue fColor = Settings.value(name + QStringLiteral("_Color"));
        const QJsonValue fSize = Settings.value(name + QStringLiteral("_Size"));
        const QJsonValue fMaxSize = Settings.value(name + QStringLiteral("_MaxSize"));
        if (fName.isString())
            style.insert(QStringLiteral("sName"), fName.toString());
        if (fColor.isDouble())
            style.insert(QStringLiteral("sColor"), fColor.toInt());
        if (fSize.isDouble())
            style.insert(QStringLiteral("sHeight"), PointsToPixels(fSize, k));
        if (fMaxSize.isDouble())
            style.insert(QStringLiteral("sMaxHeight"), PointsToPixels(fMaxSize, k));
    }
    NormaliseFontHeights(style);
    Link.FromJSON(style);
}

void LoadElemFonts(const QVector<TElemFontLink> &Links, double k)
{
    OpenUserRow();
    QString text;
    {
        TClientDataSet &ds = DM->cdsPotrSystem;
        TField *f = ds.IsEmpty() ? nullptr : ds.FindField(kFontField);
        text = f ? f->AsString() : QString();
        // The text is already copied, so the shared dataset is released before parsing.
        ds.Close();
    }
    TUserJSONState state{};
    const QJsonObject settings = ParseUserJSON(text, kFontField, &state);
    if (state != TUserJSONState::Read)
        return; // nothing stored, or unreadable: the styles keep their values
    for (const TElemFontLink &l : Links)
        ReadElemFont(settings, l, k);
}

void LoadElemFonts() { LoadElemFonts(CurrentLinks(), ScreenFontFactor()); }

bool SaveElemFonts(const QVector<TElemFontLink> &Links)
{
    return UpdateUserJSON(
        kFontField,
        [&Links](QJsonObject &o) {
            for (const TElemFontLink &l : Links)
                if (!l.MetaName.isEmpty() && l.ToJSON)
                    o.insert(QStringLiteral("Font_") + l.MetaName, l.ToJSON());
        },
        QStringLiteral("Ошибка при записи настроек шрифтов!"), true);
}

bool SaveElemFonts() { return SaveElemFonts(CurrentLinks()); }

void AddKontView(const QString &FontName, qint32 KontLevel, qint32 FontSize, qint32 FontColor)
{
    KontViews.append(TKontView{KontLevel, FontColor, FontSize, FontName});
}

void LoadKonturViews()
{
    // Cleared first because AddKontView only appends; a second load would otherwise double the
    // levels.
    KontViews.clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("KonturViews"), {0, CurrUserId, 0, 0, 0, QString(), 0});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        AddKontView(ds.FieldByName(QStringLiteral("FontName")).AsString(), ds.FieldByName(QStringLiteral("KontLevel")).AsInteger(),
                    ds.FieldByName(QStringLiteral("FontSize")).AsInteger(), ds.FieldByName(QStringLiteral("FontColor")).AsInteger());
    ds.Close();
}

qint32 GetMaxKontFontSize()
{
    qint32 m = -1;
    for (const TKontView &v : KontViews)
        m = std::max(m, v.FontSize);
    return m;
}
