#pragma once
// Caption fonts: the caption style of every element type, kept per user as one JSON text (field
// FontSettings of the user's own row), and the fonts of the contour-tree levels (KonturViews).
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <functional>

// An element type's caption style as this store reads and writes it: its metadata name and the
// style's own JSON form (members sName, sHeight, sMaxHeight, sColor, sBold, sIsItalic,
// sIsUnderline, sIsStrikeOut). The registry of the schematic and the catalogue of the internal
// schemes hand their styles over in this form, registry first.
struct TElemFontLink
{
    QString MetaName;
    std::function<QJsonObject()> ToJSON;
    std::function<void(const QJsonObject &)> FromJSON;
};

// Element types of the schematic and of the internal schemes, filled by their owners at start.
extern std::function<QVector<TElemFontLink>()> ElemFontLinks;

// Height <= 0 becomes 10; MaxHeight <= 0 becomes the larger of Height and 15, otherwise a
// MaxHeight below Height becomes Height (members sHeight and sMaxHeight of a style's JSON).
void NormaliseFontHeights(QJsonObject &Style);
// Reads one element type's style from the FontSettings object: the object form "Font_" +
// MetaName, else the older flat members "_Name", "_Color", "_Size", "_MaxSize" (sizes in points,
// times k = pixels per inch / 72, rounded half to even); then the heights normalised. A type
// without a metadata name is left alone.
void ReadElemFont(const QJsonObject &Settings, const TElemFontLink &Link, double k);

// Reads FontSettings into the styles; k defaults to the main window font's pixels per inch / 72.
// An unparsable text leaves the styles as they are, with a message line.
void LoadElemFonts(const QVector<TElemFontLink> &Links, double k);
void LoadElemFonts();
// Writes every style with a metadata name into FontSettings (replacing the previous text);
// false, with a message, when the server refuses the update.
bool SaveElemFonts(const QVector<TElemFontLink> &Links);
bool SaveElemFonts();

// Font of one contour nesting level.
struct TKontView
{
    qint32 KontLevel = 0;
    qint32 FontColor = 0;
    qint32 FontSize = 0;
    QString FontName;
};

extern QVector<TKontView> KontViews;

void AddKontView(const QString &FontName, qint32 KontLevel, qint32 FontSize, qint32 FontColor);
// Rebuilds KontViews from the server rows of KonturViews.
void LoadKonturViews();
// Largest FontSize in KontViews, -1 when empty.
qint32 GetMaxKontFontSize();
