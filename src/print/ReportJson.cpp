/*
 * Builds report templates as JSON in code and turns them into report objects. The frame, text and
 * band builders nest: a text or band carries a frame, a band carries its array of texts, and the
 * caller adds bands to the page object. ReportFromJson then loads the finished object, and
 * SetReportText can fill in single texts by name afterwards.
 */
#include "print/ReportJson.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include <QJsonDocument>

QJsonObject ReportFrameJson(bool Sides)
{
    // Colour, line type and width are written even when all sides are off; Sides alone decides
    // whether edges are drawn.
    return {{QStringLiteral("color"), 0},      {QStringLiteral("linetype"), 0}, {QStringLiteral("width"), 0.2},
            {QStringLiteral("left"), Sides},   {QStringLiteral("right"), Sides}, {QStringLiteral("top"), Sides},
            {QStringLiteral("bottom"), Sides}};
}

QJsonObject ReportTextJson(const QString &Caption, double Left, double Top, double Width, double Height, const QString &Value, int FontHeight,
                           bool Bold, int Horizontally, bool Framed, bool Wrap)
{
    // The rectangle is stored twice, as edges and as sizes, so Right and Bottom are derived here
    // to keep both in step: Left 120 with Width 70 gives Right 190.
    return {{QStringLiteral("type"), 0},
            {QStringLiteral("cap"), Caption},
            {QStringLiteral("Left"), Left},
            {QStringLiteral("Top"), Top},
            {QStringLiteral("Right"), Left + Width},
            {QStringLiteral("Bottom"), Top + Height},
            {QStringLiteral("Height"), Height},
            {QStringLiteral("Width"), Width},
            {QStringLiteral("IsFill"), false},
            {QStringLiteral("FillColor"), 16777215},
            {QStringLiteral("Frame"), ReportFrameJson(Framed)},
            {QStringLiteral("Text"), Value},
            {QStringLiteral("FontName"), QStringLiteral("Arial")},
            {QStringLiteral("FontColor"), 0},
            {QStringLiteral("FontHeight"), FontHeight},
            {QStringLiteral("IsAutoHeight"), false},
            {QStringLiteral("IsBold"), Bold},
            {QStringLiteral("IsItalic"), false},
            {QStringLiteral("IsUnderline"), false},
            {QStringLiteral("Vertically"), 1},
            {QStringLiteral("Horizontally"), Horizontally},
            {QStringLiteral("IsWordWrap"), Wrap}};
}

QJsonObject ReportBandJson(int Type, double kWidth, double Height, const QJsonArray &Objects, const QString &Source)
{
    // Top stays 0 for each band, whatever its place in the report; ReportFromJson calls
    // UpdateBandsPositions once the bands are loaded.
    return {{QStringLiteral("type"), Type},
            {QStringLiteral("cap"), QString()},
            {QStringLiteral("Left"), kReportMargin},
            {QStringLiteral("Top"), 0},
            {QStringLiteral("Right"), kReportMargin + kWidth},
            {QStringLiteral("Bottom"), Height},
            {QStringLiteral("Height"), Height},
            {QStringLiteral("Width"), kWidth},
            {QStringLiteral("IsFill"), false},
            {QStringLiteral("FillColor"), 16777215},
            {QStringLiteral("Frame"), ReportFrameJson(false)},
            {QStringLiteral("ds"), Source},
            {QStringLiteral("objects"), Objects},
            {QStringLiteral("newPage"), false}};
}


QJsonObject ReportPageJson(bool Portrait)
{
    // The sizes are swapped together with Orientation, so the two must change as a pair. Less both
    // margins, portrait leaves 210 - 20 = 190 mm for the bands and landscape 277.
    return {{QStringLiteral("color"), 16777215},
            {QStringLiteral("frame"), ReportFrameJson(false)},
            {QStringLiteral("LeftMargin"), kReportMargin},
            {QStringLiteral("RightMargin"), kReportMargin},
            {QStringLiteral("TopMargin"), kReportMargin},
            {QStringLiteral("BottomMargin"), kReportMargin},
            {QStringLiteral("Orientation"), Portrait ? 0 : 1},
            {QStringLiteral("PageWidth"), Portrait ? 210 : 297},
            {QStringLiteral("PageHeight"), Portrait ? 297 : 210}};
}

QJsonObject ReportFooterBandJson(double Width)
{
    // The right text has a fixed 70 mm and the left one takes the rest: with Width 190 they span 0
    // to 120 and 120 to 190. Width must therefore exceed 70. Both run from 1 to 7 mm down the 8 mm
    // band.
    return ReportBandJson(3, Width, 8,
                          {ReportTextJson(QStringLiteral("Программа"), 0, 1, Width - 70, 6, QStringLiteral("Вельмор"), 8, false, 0, false),
                           ReportTextJson(QStringLiteral("Страница"), Width - 70, 1, 70, 6, QStringLiteral("Страница: [$страница]"), 8, false, 2, false)});
}

std::unique_ptr<TReportShablon> ReportFromJson(const QJsonObject &Json, const QString &Caption)
{
    auto rs = std::make_unique<TReportShablon>();
    // FromJSON takes text, so the object is serialised first.
    rs->FromJSON(QString::fromUtf8(QJsonDocument(Json).toJson(QJsonDocument::Compact)));
    rs->SetCaption(Caption);
    rs->UpdateBandsPositions();
    return rs;
}

void SetReportText(TReportShablon &Rs, const QString &Name, const QString &Value)
{
    // The cast gives null both for an unknown name and for an object that is no text object, so
    // either case changes nothing.
    if (auto *t = dynamic_cast<TReportTextObject *>(Rs.FindObject(Name)))
        t->SetText(Value);
}
