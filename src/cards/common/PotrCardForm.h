#pragma once
// The consumer card of the water, drainage, waste and electric networks: the page "Ввод" with the
// subscriber number, geodesy, floors, height, the system's flow and notes, the address with the
// building pages, the system row of the network's kind (PotrSystems) and the element's caption
// rebuilt from its address after a save. A network's card adds its own rows and keys.
#include "cards/common/ElemCardForm.h"

class TBuildingPages;
class TReportShablon;

// The keys and texts of one network's consumer card.
struct TPotrCardKind
{
    QString Card;          // window name ("TPotrHydroForm")
    QString Caption;       // window caption
    int SystemKind = 0;    // PotrSystems kind (9 cold water, 10 drainage, 11 waste, 12 electric); -1: no system row
    QString CaptionKey, MainKey;
    QString FlowLabel;     // the flow row's label
    QString NotFoundInfo;  // a missing card row, without the caption and " не найдены!"
};

class TPotrCardForm : public TElemCardForm
{
public:
    TPotrCardForm(QWidget *Owner, const TPotrCardKind &Kind);

    // What a consumer card of that kind reads first at opening the element (OpeningReads: the
    // system row, then Own), sent ahead from where the card is opened.
    static void SendKindOpeningReads(const TCardIds &Ids, const TPotrCardKind &Kind,
                                     const std::function<void(QVector<TAheadRead> &)> &Own = {});

    // The building pages, made when they were not.
    TBuildingPages *Pages() const;
    const TPotrCardKind &Kind() const { return fKind; }
    // The printout as the preview would show it.
    virtual std::unique_ptr<TReportShablon> Report() = 0;
    void PrintBtnClick() override;

    QWidget *VvodTS;
    QLineEdit *AbonEdit, *GeoDBEdit, *EtagiDBEdit, *VisotaDBEdit, *DBEdit1;
    QPlainTextEdit *VvodDopInfoDBMemo;

protected:
    void OpenSystemRow() override;
    void OpeningReadsAhead(QVector<TAheadRead> &Reads) override;
    bool AddressReadsAhead(QVector<TAheadRead> &Reads, int IdAddress) override;
    void LoadOwn() override;
    bool CheckOwn() override;
    bool SaveLinked() override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    // The address link with the building pages.
    void AddressChanged() override;
    // The texts of the print's common views ("NameMemo", "Abon", ... and the building block).
    QMap<QString, QString> PrintTexts() const;

    TBuildingPages *fPages;

private:
    TPotrCardKind fKind;
};
