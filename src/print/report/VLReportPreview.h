#pragma once
// The report preview: the generated pages one below the other on silver, a tool bar to print,
// export, zoom and go to a page; the wheel scrolls, the middle button drags the pages.
#include "schemcore/SchemViewParams.h"
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QToolBar;
class QAction;
class TReportShablon;

enum TReportPreviewMode { rpmNil, rpmMove };

class TReportPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReportPreviewForm(TReportShablon *Report, QWidget *Parent = nullptr);
    ~TReportPreviewForm() override;

    TReportShablon *Report() const { return report; }
    int NPage() const { return fNPage; }
    // The page clamped to 1..pages; its top at the window's top.
    void SetNPage(int N);
    int Scale() const { return ViewParams.iScale; }
    // Percent (not positive: 5), the page row under the window's centre kept.
    void SetZoom(int P);
    // Offsets held to the page stack, scroll bars and page number set from them.
    void UpdateView();
    void UpdatePageNumber();
    // The area the pages are drawn on.
    QWidget *ScrollBox() const;
    QAction *Action(const QString &Name) const;
    QLineEdit *PageEdit() const { return fPageEdit; }
    QComboBox *ScaleBox() const { return fScaleCB; }

    TSchemViewParams ViewParams;

protected:
    void showEvent(QShowEvent *e) override;

private:
    class TBox;
    friend class TBox;
    void Paint(QPainter &P, const QRect &R);
    void Wheel(int Delta);
    int ClientWidth() const;
    int ClientHeight() const;

    TReportShablon *report;
    TReportPreviewMode Mode = rpmNil;
    QPoint CurrMovePoint;
    int fNPage = 1;
    QToolBar *fTools = nullptr;
    TBox *fBox = nullptr;
    QScrollBar *fHBar = nullptr, *fVBar = nullptr;
    QComboBox *fScaleCB = nullptr;
    QLineEdit *fPageEdit = nullptr;
    QLabel *fPagesLabel = nullptr;
    bool fSyncing = false;
};
