#pragma once
// "Растровый файл": the georeferencing dialog of one image of a raster layer. Modeless and on
// top (several may be open); it edits the image itself, and "Готово" reloads and stores it.
#include "geo/VLGeometry.h"
#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TEditRastrForm;
class TRastrFile;
class TVLLayer;

enum TPicMode { pmNil, pmGetPoint, pmGetTruncPoint };

// The pixel points of a table (x in its first column, y in its second), drawn on the preview.
struct TPixPoints
{
    QTableWidget *grid = nullptr;
    QWidget *preview = nullptr;
    TRealPointsArr pix;
    void Init(QTableWidget *_Grid, QWidget *_preview);
    void Clear();
    void SetPoint(int ind, bool IsX, const QString &Value);
    void UpdatePoints();
};
using TTruncPoints = TPixPoints;
using TOporPointsList = TPixPoints;

// The preview box: the picture stretched by the zoom, scrolled, with the outline and the control
// points over it.
class TRastrPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TRastrPreview(TEditRastrForm *Form);
    void UpdateRanges();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    TEditRastrForm *fForm;
};

class TEditRastrForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditRastrForm(QWidget *Owner);
    ~TEditRastrForm() override;

    TRastrFile *Rastr = nullptr;
    TVLLayer *Layer = nullptr;
    // After "Готово" stored the image (the file list refills itself); after the dialog closed,
    // with whether it was stored.
    std::function<void()> OnStored;
    std::function<void(bool Stored)> OnClosed;
    // Replaced by tests: the open-file, system and colour choosers.
    std::function<QString()> ChooseFile;
    std::function<bool(int &Id, QString &Cap)> ChooseProjection;
    std::function<bool(int &Color)> ChooseColor;

    QImage Bmp;           // the preview picture
    int PicWidth = 0;     // the picture's own size (the preview of a large one is reduced)
    int PicHeight = 0;
    int fScale = 100;     // zoom in percent, 5 .. 500
    TTruncPoints truncPoints;
    TOporPointsList oporPoints;
    TPicMode mode = pmNil;

    QLineEdit *PathFileEdit;
    QToolButton *FileBroseSB;
    QCheckBox *VisibleCB;
    QLineEdit *ProjectEdit;
    int ProjectId = 0; // the system edit's tag
    QToolButton *SetProjectBtn;
    QCheckBox *IsDegreeCB;
    QPushButton *FonColorShape;
    QCheckBox *TransparentCB;
    QPushButton *TranspColorShape;
    int FonColor = 0;
    int TranspColor = 0xFFFFFF;
    QTableWidget *ProjGrid;
    QToolButton *AddOPointBtn, *DelOPointBtn, *GetCoordBtn;
    QTableWidget *TruncGrid;
    QCheckBox *TruncCB;
    QToolButton *AddTPointBtn, *DelTPointBtn, *GetTruncCoordBtn;
    TRastrPreview *PreviewSB;
    QLabel *PicCoordLab;
    QToolButton *GetLeftUpPoint, *GetRightUpPoint, *GetRightDownPoint, *GetLeftDownPoint;
    QToolButton *ZoomPlusBtn, *ZoomMinusBtn;
    QPushButton *OkBtn, *CancelBtn;

    void FormShow();
    void SetScale(int Value);
    // The picture pixel under a point of the preview's viewport.
    QPoint PixelAt(QPoint Pos) const;
    void PreviewClick(QPoint Pos);
    void LoadPreview(const QString &FileName);
    void IsDegreeCBClick();
    void FileBroseSBClick();
    void SetProjectBtnClick();
    void CornerClick(int Tag);
    void OkBtnClick();
    // The point picked on the schematic (view world coordinates) into the current control row.
    void SetOporPointFromSchem(const TRealPoint &P);
    void SetGetCoord(bool Down);
    void SetGetTruncCoord(bool Down);
    // The points text built from the tables; empty after the failure message.
    QString PointsFromTables() const;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void ShowColor(QPushButton *B, int Color);
    bool fShown = false;
    bool fStored = false;
};

// The dialog waiting for a point picked on the schematic by Ctrl and a left click.
struct TRastrPickRequest
{
    bool Active = false;
    QPointer<TEditRastrForm> Form;
};
extern TRastrPickRequest RastrPickRequest;

// A system edit (with its id kept beside it) takes the choice Choose makes: "Локальная" for an id
// of 0 or less; false when nothing was chosen.
bool TakeProjectionChoice(const std::function<bool(int &Id, QString &Cap)> &Choose, int &Id, QLineEdit *Edit);
void SetOporPointFromSchem(TRastrPickRequest &Request, const TRealPoint &P);
