#pragma once
// The pages "Строение" and "Арендаторы" of the cards that carry an address: the building row of
// the address (purpose, year, volume, area, connection date, contract, occupants, owner, plot,
// notes, and on the building card the heat accumulation factor), the notification contacts, the
// tenants with their loads in the user's unit, the tenants' printout and the building block of
// the card's printout. Each card kind has its row in the kinds' table.
#include "cards/common/ElemCardForm.h"
#include <QObject>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QListWidget;
class QTabWidget;
class QVBoxLayout;
class TReportShablon;
class TTreeGrid;
class TTreeNode;

// What differs between the cards carrying the pages.
struct TBuildingPagesKind
{
    QString Card;            // the card's window name
    QString BuildKey;        // the access key of both pages
    bool KadastrList = false;   // a plot chosen in KadastrCBox (stored as its number), else free text
    bool KoefAkum = false;      // the row "Коэффициент тепловой аккумуляции"
    QString PeopleLabel;     // the occupants' label of the card's print template
    bool Tenants = true;     // the page "Арендаторы" is offered
    QString RefusalText = QStringLiteral("Проблемы с записью данных по потребителю (Общая)!");   // a refused building row
};
// The kind of a card by its window name; the consumer card's kind for an unknown name.
const TBuildingPagesKind &BuildingPagesKind(const QString &Card);

// A tenant row of the grid (loads shown in the user's unit).
struct TArendNode
{
    int Id = 0;
    QString Cap;
    double QOtop = 0, QGVS = 0, QVent = 0, QHVS = 0;
    QString Dogovor, Dog_Date, Otvet, Phone;
};

class TBuildingPages : public QObject
{
public:
    // The two pages inserted into Pages at Index, owned by the card Owner; Lazy: their controls
    // are made and loaded at the first showing of either page (the card's lazy pages) or by Make.
    TBuildingPages(QWidget *Owner, QTabWidget *Pages, int Index, const TBuildingPagesKind &Kind, bool Lazy = false);
    ~TBuildingPages() override;

    // Makes the controls (and loads them for an address); nothing when made.
    void Make();
    bool Made() const { return fMade; }
    // Shows the pages of the address (hidden below 1) and loads them when made; they take changes
    // only at level 2 of the kind's key in the contour and never in a variant object.
    void SetIdAddress(int IdAddress, int IdKontur);
    int IdAddress() const { return fIdAddress; }
    bool Shown() const;
    bool Editable() const { return fEditable; }
    // The building's identifier on the integration bus as the row holds it.
    QString Ident() const { return fIdent; }

    void LoadBuildingInfo();
    // The reads SetIdAddress makes for an address of 1 and above, in their order (none before Make).
    void ReadsAhead(QVector<TAheadRead> &Reads, int IdAddress) const;
    // The changed fields converted before anything is written: false (told, focus there) when a
    // text is no value of its field. Pages not made have none.
    bool PrepareSave();
    // Writes the changed fields of the building row (nothing when none changed); false when the
    // server refused them ("Проблемы с записью данных по потребителю (Общая)!").
    bool SaveBuildingInfo();
    // The lists: the item of id Wanted chosen (none when the list lacks it; the plot list then
    // chooses nothing either).
    void FillPrinList(int Wanted);
    void FillNaznList(int Wanted);
    void FillKadastrList();
    // Chooses the plot of the stored number in KadastrCBox.
    void SelectPlot(const QString &Number);
    void FillContactsList();
    // Links a picked contact to the address and lists it; one already listed is focused only.
    void AddContactToList(int Id, const QString &Caption);
    void LoadArendators();

    void NaznBtnClick();
    void PrinBtnClick();
    void ContactsBtnClick();
    void DelContactBtnClick();
    void AddSBClick();
    void EditSBClick();
    void DelSbClick();
    void ArendPrintSBClick();
    // The tenants' printout; none (with "Нет данных в таблице!") without tenants.
    std::unique_ptr<TReportShablon> ArendReport();
    // The building block of a card's printout (only with an address).
    void PrintTexts(QMap<QString, QString> &Texts);
    // The load unit: its name and its factor from stored to shown values.
    static QString LoadUnitName();
    static double LoadFactor();

    QWidget *BuildTS, *ArendTS;
    QVBoxLayout *BuildLayout;    // a card may put its own groups above BuildInfoPanel
    // Made by Make.
    QWidget *BuildInfoPanel = nullptr;
    QComboBox *NaznCBox = nullptr, *PrinCBox = nullptr, *KadastrCBox = nullptr;
    QToolButton *NaznBtn = nullptr, *PrinBtn = nullptr, *ContactsBtn = nullptr, *DelContactBtn = nullptr;
    QLineEdit *YearEdit = nullptr, *ObemEdit = nullptr, *AreaEdit = nullptr, *DateVvodEdit = nullptr, *DogNumberEdit = nullptr,
              *NumPeopleEdit = nullptr;
    QLineEdit *KadastrEdit = nullptr, *KoefAkumEdit = nullptr;
    QPlainTextEdit *BuildDopInfoMemo = nullptr;
    QListWidget *ContactsLB = nullptr;
    TTreeGrid *ArendVST = nullptr;
    QPushButton *AddSB = nullptr, *EditSB = nullptr, *DelSb = nullptr, *ArendPrintSB = nullptr;

private:
    // The controls that take changes, for the access step.
    QList<QWidget *> Controls() const;
    // The address's rows into the made pages, with their access.
    void Load();
    // Fills the tenant dialog's values into the dataset's row; false when the server refused it.
    bool StoreTenant(class TArendEditForm &Dialog, int Id, bool New);

    QWidget *fOwner;
    QTabWidget *fPages;
    TBuildingPagesKind fKind;
    int fIdAddress = 0;
    int fLevel = 0;
    bool fEditable = false;
    bool fMade = false;
    QVector<TCardField> fFields;
    QVector<int> fChanged;
    QVector<QVariant> fValues;
    QVector<TArendNode> fTenants;
    QPointer<QWidget> fContactsPicker;
    QString fIdent;
};
