#pragma once
// The report designer: one report template drawn on a page at a zoom, its bands made from the
// "Полосы" menu, new objects drawn with the object tools, and the mouse, keys and wheel of the
// drawing area handed to the template.
#include "print/report/VLReportShablon.h"
#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QAction;
class TColorButton;
class TFrameButton;
class TFrameLineTypeCombo;
class TPropsFrame;
class TReportDataSourcesFrame;
class TReportRuler;
class TStructFrame;
class TTreeGrid;

class TReportDesignForm : public QWidget, public TReportShablonOwner
{
    Q_OBJECT
public:
    explicit TReportDesignForm(QWidget *AOwner = nullptr, Qt::WindowFlags Flags = {});
    ~TReportDesignForm() override;

    TReportShablon &Shablon() { return *fShablon; }
    // The drawing area (mouse, keys and wheel go to the template from there).
    QWidget *DrawArea() const;
    // The zoom in percent (5..500): the view's vertical centre stays, the view returns to the
    // page's left edge; other values are ignored.
    int Zoom() const { return fViewParams.iScale; }
    void SetZoom(int Percent);
    // The zoom combo's text taken when it is a whole number from 5 to 500.
    void ScaleCBChange();
    // Reads a stored template; whatever came of it, repaints and lists its data sources.
    void Load(int Id);
    // Whether the template differs from what was last loaded or saved.
    bool Modified() const;
    // The side panels: "Свойства", "Данные", "Структура".
    QTabWidget *FramesPC = nullptr;
    TPropsFrame *PropsFrame = nullptr;
    TReportDataSourcesFrame *ReportDataSourcesFrame = nullptr;
    TStructFrame *StructFrame = nullptr;
    QComboBox *ScaleCB = nullptr;
    // The rulers above and left of the page.
    TReportRuler *HorzBox = nullptr;
    TReportRuler *VertBox = nullptr;
    // The text tool bar: font, size, bold, italic, underline, alignment.
    QToolBar *TextBar = nullptr;
    QComboBox *cbTextFont = nullptr;
    QComboBox *cbTextWidth = nullptr;
    QLabel *CoordsLabel = nullptr;
    // The frame bar: sides, line type, width, frame and fill colours; the font colour on the text bar.
    TFrameButton *tbFrame = nullptr;
    TFrameLineTypeCombo *cbLineType = nullptr;
    QComboBox *cbFrameWidth = nullptr;
    TColorButton *tbFrameColor = nullptr, *tbFillColor = nullptr, *tbFontColor = nullptr;
    QScrollArea *ScrollBox() const { return fScroll; }
    // The action of a tool by its object name (`acBandDetail`, `acObjText`...); none else.
    QAction *ToolAction(const QString &Name) const;
    // The status line: the selected object's caption, or the template's.
    QString StatusText() const;

    // TReportShablonOwner
    const TSchemViewParams &ViewParams() const override { return fViewParams; }
    void RepaintView() override;
    void UpdatePropsFrame() override;
    void FillPropsFrame() override;
    void UpdateComponents() override;
    void FillStructFrame(TStructElems Elems) override;
    void SelectStructNode(void *Obj) override;
    void SelectStructNodes(const TObjectsArr &Objs) override;
    void SetDrawCursor(Qt::CursorShape Shape) override;
    void ShowPopupMenu(TReportObject *Obj, const QPoint &At) override;

    // "Загрузить шаблон отчета": a stored template chosen in the open dialog.
    void OpenShablon();

protected:
    void closeEvent(QCloseEvent *Event) override;

private:
    class TDrawArea;
    void BuildTools();
    void BuildPanels();
    void BuildTextBar(QBoxLayout *Layout);
    void BuildAlignBar(QBoxLayout *Layout);
    void BuildFrameBar(QBoxLayout *Layout);
    // Ctrl+C and Ctrl+V of the drawing area (a paste goes to the band under the pointer).
    void CopyPasteKey(int Key);
    void UpdateAreaSize();
    // The data sources listed on "Данные".
    void FillDataSources();
    // What the template is now, to tell later whether it changed.
    void KeepState();
    // The wheel without Ctrl: 5 mm per notch by the sign of its delta.
    void WheelScroll(int Delta);
    void ShowPointer(const QPoint &At);
    QString fKept;
    QPoint fPointer;
    // The ruler marks: the active object's or the group's edges, else the pointer.
    std::vector<int> RulerMarks(bool Horizontal) const;
    void BuildRulers(QWidget *Holder);

    std::unique_ptr<TReportShablon> fShablon;
    TSchemViewParams fViewParams;
    QToolBar *fTools = nullptr;
    QScrollArea *fScroll = nullptr;
    TDrawArea *fArea = nullptr;
    QLabel *fStatus = nullptr;
    QLineEdit *fCaptionEdit = nullptr;
};
