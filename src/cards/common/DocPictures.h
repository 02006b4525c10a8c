#pragma once
// Pictures of the documents of elements: the kind of a file by its extension, the picture of its
// bytes (JPEG and BMP through Qt's readers; DXF, HP-GL and SVG drawn by the vector readers; DWG
// and CGM have no reader, PDF is never read), the 70 x 70 preview stored with a document, the
// safe name a document is saved under, the file dialogs (replaceable) and the transfer limit.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

class QWidget;

enum class TDocKind { Dxf, Dwg, Hpgl, Svg, Cgm, Jpeg, Bmp, Pdf, None };

// The kind of a lower- or upper-case extension with its dot (".jpg").
TDocKind DocKindOf(const QString &Ext);
// DXF, DWG, HP-GL, SVG and CGM.
bool IsCadKind(TDocKind Kind);
// Whether a file of that extension can be added (a kind of the table, or no extension).
bool DocKindSupported(const QString &Ext);

// The picture of a document: JPEG and BMP at their size, drawings fitted into DrawingSize on
// white; a null picture for DWG, CGM, PDF and other kinds. Read false when the bytes of a
// readable kind do not decode.
QImage DocPicture(const QByteArray &Data, const QString &Ext, const QSize &DrawingSize, bool &Read);
// The stock pictures standing for PDF files and CAD drawings (70 x 70).
QImage StockPdfImage();
QImage StockCadImage();
// The preview of a new document as BMP bytes: the stock picture for PDF and CAD kinds, the
// JPEG or BMP stretched onto 70 x 70, blank for anything else.
QByteArray DocPreviewBmp(const QByteArray &FileData, const QString &Ext);
// The name a document is proposed to be saved under: its caption and extension without path
// separators, ".." and characters file systems refuse; "Документ" when nothing is left.
QString DocSaveName(const QString &Caption, const QString &Ext);

// The largest document sent to the server (below the protocol's 64 MiB frame).
constexpr qint64 MaxDocumentBytes = 60ll * 1024 * 1024;
// "Файл слишком велик для передачи (не более 60 МБ)".
QString DocTooLargeText();

// A file to open (Save false) or to save under (Save true); empty when the user cancelled. Tests
// replace it.
extern std::function<QString(QWidget *Owner, const QString &Filter, const QString &Proposed, bool Save)> ChooseFile;
