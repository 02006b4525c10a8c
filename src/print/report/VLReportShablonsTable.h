#pragma once
// The window "Шаблоны отчетов": the report templates the user may see, added and edited in the
// report designer, deleted and previewed. Only a template's creator edits or deletes it.
#include "print/report/VLReportShablon.h"
#include <QWidget>
#include <vector>

class TTreeGrid;
class QToolButton;

class TReportShablonsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TReportShablonsForm(QWidget *AOwner = nullptr);

    // The rows of `ReportShablons` mode 1 in server order.
    void FillTable();
    // A new template in the designer; the list is read again once it closes.
    void AddBtnClick();
    // The focused template in the designer, when the user created it.
    void EditBtnClick();
    void DelBtnClick();
    void PreviewBtnClick();
    // The row's template; none without a focused row.
    const TReportNode *FocusedRow() const;

    TTreeGrid *ShablonsVST = nullptr;
    QToolButton *AddBtn = nullptr, *EditBtn = nullptr, *PreviewBtn = nullptr, *DelBtn = nullptr;
    std::vector<TReportNode> Rows;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Shows the designer over the list; the list waits for it and is read again afterwards.
    void ShowDesigner(int Id);
    bool fFilled = false;
};
