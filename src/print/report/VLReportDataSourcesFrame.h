#pragma once
// "Данные" of the report designer: the template's data sources with their dependent sources
// under them, and the buttons that add, add a dependent, edit and delete one.
#include <QWidget>

class QToolButton;
class TReportDataSource;
class TReportShablon;
class TTreeGrid;
class TTreeNode;

class TReportDataSourcesFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TReportDataSourcesFrame(QWidget *AOwner = nullptr);
    ~TReportDataSourcesFrame() override;

    // The document whose sources are shown.
    TReportShablon *report = nullptr;
    // The tree rebuilt from the document, every node expanded.
    void Fill();

    void AddBtnClick();
    void AddChildBtnClick();
    void EditBtnClick();
    void DeleteBtnClick();
    // The buttons follow the focused node.
    void UpdateButtons();

    TTreeGrid *DataSourcesVST;
    QToolButton *AddBtn, *AddChildBtn, *EditBtn, *DeleteBtn;

private:
    TTreeNode *AddNode(TTreeNode *Parent, TReportDataSource *DS);
};
