#pragma once
// Report templates laid out in code: the JSON of a frame, a text object and a band as the
// report engine reads them (millimetres; the band's left edge at the page margin kReportMargin).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>

class TReportShablon;

constexpr double kReportMargin = 10;

// A frame of 0.2 mm, drawn on all four sides or on none.
QJsonObject ReportFrameJson(bool Sides);
// A text object named Caption (FindObject finds it by that name); Horizontally 0 left, 1 centre,
// 2 right.
QJsonObject ReportTextJson(const QString &Caption, double Left, double Top, double Width, double Height, const QString &Value, int FontHeight,
                           bool Bold, int Horizontally, bool Framed, bool Wrap = false);
// A band of the type (0 report title, 1 report footer, 2 page title, 3 page footer, 4 detail)
// over the width, holding the objects, fed by the named source (none: placed once).
QJsonObject ReportBandJson(int Type, double kWidth, double Height, const QJsonArray &Objects, const QString &Source = QString());
// An A4 page, portrait or landscape, with margins of kReportMargin: the template's own fields,
// to which the bands are added.
QJsonObject ReportPageJson(bool Portrait);
// The page footer over the width: the program's name on the left, the page number on the right.
QJsonObject ReportFooterBandJson(double Width);
// The template of that JSON with its caption, its bands placed.
std::unique_ptr<TReportShablon> ReportFromJson(const QJsonObject &Json, const QString &Caption);
// Sets the text of the template's text object of that name; nothing when it has none.
void SetReportText(TReportShablon &Rs, const QString &Name, const QString &Value);
