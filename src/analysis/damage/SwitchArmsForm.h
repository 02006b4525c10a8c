#pragma once
// "Переключение запорной арматуры": a heat chamber found by name, its valves (pipe ends and the
// internal scheme's) with their states; a double click on a state switches the valve, recording
// the switching event first where the object keeps the journal.
#include <QVector>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;
class TTreeGrid;
class TTreeNode;

struct TTKNode
{
    int Id = 0;
    QString Caption;
    int IdKontur = 0;
    QString KonturCap;
};

struct TArmNode
{
    int Id = 0;
    QString Caption;
    bool NewSost = false;    // open
    bool FromSchem = false;  // a valve of the chamber's internal scheme
    bool IsPod = true;
};

class TSwitchArmsForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSwitchArmsForm(QWidget *Owner);
    ~TSwitchArmsForm() override;

    // The heat chambers of the active network whose name holds the text.
    void SearchTK();
    // The valves of chamber IdTK (0 or less: none).
    void LoadArms(int IdTK);
    // Switches the valve of the row: the event first (journal on), then the stored position.
    void ToggleArm(TTreeNode *Node);
    // An event for the focused valve without changing its position.
    void CreateEventBtnClick();
    void SchemBtnClick();
    void ShowBtnClick();
    int CurrentTK() const { return fIdTK; }
    const TArmNode *ArmOf(TTreeNode *Node) const;

    QLineEdit *TKNameEdit;
    QToolButton *SearchBtn;
    TTreeGrid *TKVST, *ArmVST;
    QPushButton *SchemBtn, *ShowBtn, *CreateEventBtn;

private:
    // Writes the valve's position (1 open, 0 shut); false after "Ошибка записи данных".
    bool WriteArmState(const TArmNode &Arm);
    const TTKNode *FocusedTK() const;

    QVector<TTKNode *> fTKs;
    QVector<TArmNode *> fArms;
    int fIdTK = 0;
};
