#pragma once
// The report designer: one report template drawn on a page at a zoom, its bands made from the
// "Полосы" menu, new objects drawn with the object tools, and the mouse, keys and wheel of the
// drawing area handed to the template.
#include "print/report/VLReportShablon.h"
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;
class QAction;

// Picks one of the stored templates (id, caption); 0 on cancel. Tests replace it.
using TReportShablonChooser = std::function<int(QWidget *Parent, const QList<QPair<int, QString>> &List)>;
extern TReportShablonChooser ReportShablonChooser;

class TReportDesignForm : public QWidget, public TReportShablonOwner
{
    Q_OBJECT
public:
    explicit TReportDesignForm(QWidget *AOwner = nullptr, Qt::WindowFlags Flags = {});
    ~TReportDesignForm() override;

    TReportShablon &Shablon() { return *fShablon; }
    // The drawing area (mouse, keys and wheel go to the template from there).
    QWidget *DrawArea() const;
    // The zoom in percent (5..500); the page keeps its top-left corner in view.
    int Zoom() const { return fViewParams.iScale; }
    void SetZoom(int Percent);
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

    // "Открыть": a stored template chosen from the user's and the global ones.
    void OpenShablon();

private:
    class TDrawArea;
    void BuildTools();
    void UpdateAreaSize();

    std::unique_ptr<TReportShablon> fShablon;
    TSchemViewParams fViewParams;
    QToolBar *fTools = nullptr;
    QScrollArea *fScroll = nullptr;
    TDrawArea *fArea = nullptr;
    QLabel *fStatus = nullptr;
    QLineEdit *fCaptionEdit = nullptr;
    TStructElems fStructure;
};
