#pragma once
// "Паспорт: Коммутационный аппарат": the switching apparatus card, the member of obEL_ComApparat
// (tabs "Параметры", "Доп. инфо") with the tab "РЗиА" of the device's relay protection records
// (ReleZazhita, written at once by the dialog "РЗиА"); its printout adds the band "РЗиА".
#include "cards/electric/EL_ElemDat.h"

class QPushButton;
class TElRowsGrid;
class TTreeGrid;

class TEL_ComAppDatForm : public TEL_ElemDatForm
{
public:
    explicit TEL_ComAppDatForm(QWidget *Owner);
    ~TEL_ComAppDatForm() override;

    QWidget *RZTS;          // "РЗиА"
    TTreeGrid *RZVST;
    QPushButton *RZAddBtn, *RZEditBtn, *RZDelBtn;

    // Reads the device's records into the grid.
    void LoadRZList();
    void RZAddBtnClick();
    void RZEditBtnClick();
    void RZDelBtnClick();
    // The printed rows of "РЗиА": the grid's texts in its order, rows with a stored id.
    QList<QStringList> RZPrintRows() const;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, std::shared_ptr<TReportRowFeed>> ReportFeeds() override;

private:
    void RunRZDialog(int RecId);
    TElRowsGrid *fRZRows;
};
