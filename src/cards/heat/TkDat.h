#pragma once
// The data card of a heat chamber: its construction, owner and responsible person, the shut-off
// valves on the ends of the pipes that meet in it (each edited in the chamber valve card), the
// switch that makes its internal scheme count in calculations, its supply radius records,
// documents and user parameters.
#include "cards/heat/EditTKRadius.h"
#include "cards/heat/PipeEquipCard.h"
#include <QVector>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TSchemInCalcSwitch;
class TTreeGrid;
class TTreeNode;

// A row of the valves list: a valve record of the chamber, or a pipe end without one (Id 0).
struct TArmatNode
{
    int Id = 0;
    int IdUch = 0;
    QString CapP, CapO, Napr;
    int DiamP = 0, DiamO = 0;
    QString MarkaP, MarkaO;
    bool Pod = false, Obr = false;
    bool IsWorkP = false, IsWorkO = false;
    double StepP = 1, StepO = 1;
};

class TTkDatForm : public TPipeEquipCard
{
public:
    explicit TTkDatForm(QWidget *Owner);
    ~TTkDatForm() override;

    // The reference books of the lists; each list is refilled keeping its choice by id.
    void PrinsBtnClick();
    void OtvetsBtnClick();
    void MaterialsBtnClick();
    // The valves: a new one on a pipe end without a record, the record's card, its deletion after
    // the user's yes; each reloads the list and marks the pipes' valves for reloading.
    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    // The focused row's pipe is selected on the schematic; the buttons follow the row's kind.
    void ArmatVSTFocusChanged(TTreeNode *Node);
    // Reads the chamber's valve records and the pipe ends without one.
    void LoadArmat();
    // The valve records of node IdTK (a chamber or a water well) and its pipe ends without one
    // (Id 0, after the records), through TKarm 0.
    static QVector<TArmatNode> ReadArmat(int IdTK, int IdNetwork, int IdObject);
    // Reads the valves of node IdTK into Rows and Grid (Columns cells of Value each; the sort and
    // the focused pipe kept); the grid is left usable when the read fails.
    static void ShowArmat(TTreeGrid *Grid, QVector<TArmatNode> &Rows, int IdTK, int IdNetwork, int IdObject, int Columns,
                          const std::function<QVariant(const TArmatNode &, int)> &Value);
    // "Добавить" only on a pipe end without a record, "Редактировать" and "Удалить" only on a
    // record, none of them unless May.
    static void EnableArmatButtons(const TArmatNode *Row, bool May, QPushButton *New, QPushButton *Edit, QPushButton *Del);
    // Selects only the loaded pipe of PipeType that a row stands on and repaints; nothing
    // without a row.
    static void SelectArmatPipe(const TTreeNode *Node, TObjType PipeType);
    void ElemSchemBtnClick();

    // The radius records (TKRadiuses 0), the focused record kept.
    void LoadRadiuses();
    // "Добавить"/"Редактировать": the record dialog, the list reloaded after its OK; "Удалить" after
    // the user's yes; "Радиус" computes the focused record on the server and reloads; "График"
    // shows its table. Without a focused row the last four do nothing.
    void NewRadiusBtnClick();
    void EditRadiusBtnClick();
    void DelRadiusBtnClick();
    void CalcRadiusesBtnClick();
    void RadiusGraphBtnClick();
    // The shown text of a cell of a radius row.
    static QString RadiusText(const TRadiusNode &Row, int Column);
    const TRadiusNode *FocusedRadius() const;

    // The shown text of a cell of a valves row: the direction, the diameters, "откр"/"закр"/the
    // degree in per cent, "+" for a working valve; empty for a side without a valve.
    static QString ArmatText(const TArmatNode &Row, int Column);
    // The text colour of a cell: red for a degree of opening below 1, grey for a pipe end
    // without a record, black otherwise.
    static int ArmatColor(const TArmatNode &Row, int Column);

    QComboBox *TypeCBox, *MatCBox, *DrenCBox, *OtvetCBox, *PrinCBox;
    QToolButton *MaterialsBtn, *OtvetsBtn, *PrinsBtn, *ElemSchemBtn;
    QLineEdit *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit6, *DBEdit8, *DBEdit7, *DBEdit9, *DBEdit13, *DBEdit12, *DBEdit10;
    QPlainTextEdit *DBMemo1;
    QWidget *ArmTS;
    QWidget *ArmatPanel;             // the valves page's content
    TTreeGrid *ArmatVST;
    QPushButton *NewBtn, *EditBtn, *DelBtn;
    TSchemInCalcSwitch *SchemInRaschet;
    bool NeedUpdateZads = false;    // a valve was added, edited or deleted while the card was open
    QWidget *RadiusesTS;
    TTreeGrid *RadiusesVST;
    QPushButton *NewRadiusBtn, *EditRadiusBtn, *DelRadiusBtn, *CalcRadiusesBtn, *RadiusGraphBtn;

protected:
    void FormShow() override;
    void LoadOwn() override;
    bool SaveLinked() override;
    void RefreshOwn() override;
    void ApplyAccessOwn() override;
    QMap<QString, QString> PrintTexts() const override;
    // "Арматура": the rows with a valve record, fields "Cap", "DiamP", "SostP", "DiamO", "SostO".
    QMap<QString, std::shared_ptr<TReportRowFeed>> PrintFeeds() const override;

private:
    // Fills a list from a book (server Method with Args into Rows), FirstItem (id 0) first when
    // given; the item of id Wanted is chosen, none when the list lacks it.
    void FillBook(QComboBox *List, const QString &Method, int Mode, const char *CapField, const QString &FirstItem, int Wanted);
    void FillLists(int IdType, int Material, int Otvet, int Prin);
    void RefillAfterBook(QComboBox *List, const QString &Book);
    const TArmatNode *FocusedArmat() const;
    void UpdateArmatButtons();
    void UpdateRadiusButtons();

    QVector<TArmatNode> fArmat;
    QVector<TRadiusNode> fRadiuses;
    int fArmatLevel = 2;
    int fRadiusLevel = 0;
};
