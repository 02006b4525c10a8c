#pragma once
// "Паспорт: ТП/РП": the card of a transformer or distribution substation (obEL_TP): its
// parameters and building (cdsSchema, cdsPotrInfo, key "Dat_ELECTRO_TP"), the five journals of
// the element (switchings, defects, repairs and maintenance, tests, damages), its technical
// conditions with the additional conditions of the focused one and its connection requests, each
// list stored at once by its own record dialog; the internal scheme of the loaded element; the
// three-page printout.
#include "cards/common/ElemCardForm.h"
#include "print/report/VLReportDataSource.h"
#include <QMap>
#include <memory>

class TElJournalGrid;
class TReportShablon;

class TEL_TPDatForm : public TElemCardForm
{
public:
    explicit TEL_TPDatForm(QWidget *Owner);

    QWidget *CapPanel;        // name and address
    QToolButton *ElemSchemBtn;
    QWidget *BuildingTS;
    QComboBox *PrinCBox, *BuildPrinCB;
    QToolButton *PrinBtn, *SpeedButton1;
    QComboBox *MatWallsCBox, *MatRoofCBox, *MatDoorsCBox;
    QToolButton *MaterialsBtn;
    TElJournalGrid *SwitchesTS, *DefectsTS, *RemontsTS, *TestTS, *DamagesTS;
    QWidget *TUTS;            // the technical conditions above, the focused one's additional ones below
    TElJournalGrid *TUGrid, *DopTUGrid;
    TElJournalGrid *ZayavPrisoedTS;

    // The control of a bound field (cdsPotrInfo, or Geo of cdsSchema); none for another name.
    QWidget *Control(const QString &Field) const;
    // Fills both organisation lists with one read and selects each id (none for an id the book
    // lacks, "Не указано" for 0); the three material lists likewise.
    void FillPrinList(int IdPrin, int IdBuildPrin);
    void FillMaterList(int IdWall, int IdRoof, int IdDoor);
    // The additional conditions of one technical condition (0: none, the list emptied).
    void LoadDopTUs(int IdTU);
    void ElemSchemBtnClick();
    void PrinBtnClick();
    void MaterialsBtnClick();

    void PrintBtnClick() override;
    // The printout's template filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();
    QMap<QString, QString> PrintTexts() const;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;

private:
    QLineEdit *Edit(QWidget *Page, QFormLayout *Form, const QString &Label, const char *Field, TCardData Data, TCardFieldKind Kind);
    QMap<QString, QWidget *> fControls;
};
