#pragma once
// "Паспорт: Участок воздушной линии" and "Паспорт: Участок кабельной линии": one card over a
// table of kinds. The section's end nodes with their exchange and connection states, the line it
// belongs to (picked from the lines list), the conductor brand, length, date, note, phases of an
// overhead section; the poles (overhead), couplings and ducts (cable) attached to the section,
// changed on the server at once; the spans of an overhead section.
#include "cards/common/ElemCardForm.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

class QComboBox;
class QListWidget;
class QToolButton;
class TEdgeCardNodes;
class TReportShablon;
class TTreeGrid;
class TTreeNode;

// One list of elements attached to a section: its tab, element type and ElectroLines modes
// (AddAllMode below 0: none), the hints of its buttons and the printout's source and field.
struct TElLineList
{
    const char *Tab;
    TObjType Type;
    int ListMode, CandMode, AddMode, AddAllMode, DelMode;
    const char *AddHint, *AddAllHint, *AddAllQuestion, *DelHint;
    const char *Feed, *FeedField;
};

// What one kind of the card is.
struct TElLineKind
{
    TObjType Type;
    const char *FormName;
    const char *Caption;
    const char *AccessKey;    // the key of the node panel and the section's tabs
    const char *BrandLabel;   // "Марка провода" / "Марка кабеля"
    const char *BrandBook;    // the brand reference book's window
    const char *BrandMethod;  // "Provoda" / "Kabeli"
    bool Overhead;            // phases and spans
    const char *Title;        // the printout's title
    QVector<TElLineList> Lists;
};
const TElLineKind &AirLineKind();
const TElLineKind &KabLineKind();

// One row of the spans grid.
struct TProletsNode
{
    int Id = 0;
    QString OporaNCap, OporaKCap, Dlina;
};

class TEL_LineDatForm : public TElemCardForm
{
public:
    TEL_LineDatForm(QWidget *Owner, const TElLineKind &Kind);

    // The controls of one attached list.
    struct TListTab
    {
        const TElLineList *Def = nullptr;
        QWidget *Page = nullptr;
        QListWidget *LB = nullptr;
        QComboBox *CB = nullptr;
        QToolButton *AddBtn = nullptr, *AddAllBtn = nullptr, *DelBtn = nullptr, *OpenBtn = nullptr;
    };

    const TElLineKind &Kind;
    TEdgeCardNodes *Nodes;
    QWidget *UselsPanel;
    QComboBox *NUselSostCB, *KUselSostCB;
    QLineEdit *LineEdit, *DlinaEdit, *DateRemEdit;
    QToolButton *LineBtn, *LineClearBtn, *MarkaBtn;
    QComboBox *MarkaCBox;
    QCheckBox *IsCheckCB;
    QWidget *PhasesBox = nullptr;
    QCheckBox *DBCheckBox1 = nullptr, *DBCheckBox2 = nullptr, *DBCheckBox3 = nullptr, *DBCheckBox4 = nullptr;
    QPlainTextEdit *DBMemo1;
    QVector<TListTab> Lists;
    QWidget *ProletsPage = nullptr;
    TTreeGrid *ProletsVST = nullptr;
    QPushButton *AddProletBtn = nullptr, *EditProletBtn = nullptr, *DelProletBtn = nullptr;

    // The list tab of an element type; none for another type.
    TListTab *ListOf(TObjType Type);
    // Fills a list from the server and its candidates from the elements touching the section.
    void LoadList(TListTab &L);
    void FillCandidates(TListTab &L);
    void AddBtnClick(TListTab &L);
    void AddAllBtnClick(TListTab &L);
    void DelBtnClick(TListTab &L);
    void OpenBtnClick(TListTab &L);
    // The brand list: "Не задано" (id 0) and the book's brands, choosing Id (index 0 when none has it).
    void FillMarkaList(int IdMarka);
    void MarkaBtnClick();
    void LineBtnClick();
    void LineClearBtnClick();
    void DlinaEditDblClick();
    void LoadProlets();
    void AddProletBtnClick();
    void EditProletBtnClick();
    void DelProletBtnClick();
    const TProletsNode *Prolet(TTreeNode *Node) const;
    QString ProletText(TTreeNode *Node, int Column) const;
    // Lengths compare as numbers when both are, else as texts.
    int CompareProlets(TTreeNode *A, TTreeNode *B, int Column) const;

    void PrintBtnClick() override;
    void OkBtnClick() override;
    std::unique_ptr<TReportShablon> Report();

protected:
    void LoadOwn() override;
    bool WriteOwn(TCardData Data, TClientDataSet &Ds, const std::function<void()> &Edit) override;
    void SaveOwn() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;
    QString NotFoundOwn(TCardData Data, bool Saving) const override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    int LoadedLine = -1;
    int LoadedMarka = 0;
    int LoadedMarkaIndex = -1;
    QString LoadedMarkaText;
    QHash<TTreeNode *, TProletsNode> fProlets;
};

// Registers the two cards and makes them the cards of their kinds.
void InstallElectricLineCards();
