#pragma once
// The search bar of a grid panel: the current column (column 0 when the grid selects whole
// rows) searched down or up from the current row; the found row brought into view and made
// current. Home goes to the first data row.
#include "schematic/widgets/SearchVST.h"

class TXSGridPro;

class TSearchGridFrame : public TSearchBarFrame
{
    Q_OBJECT
public:
    explicit TSearchGridFrame(QWidget *parent = nullptr);

    TXSGridPro *ParGrid = nullptr;

    void SearchDownBtnClick() override;
    void SearchUpBtnClick() override;
    void HomeBtnClick() override;

private:
    int SearchedColumn() const;
    void BringIntoView(int R);
};
