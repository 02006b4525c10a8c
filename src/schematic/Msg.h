#pragma once
// The message panel "Сообщения" at the bottom of the main window: time-stamped lines of the
// program's messages (loading, checks, calculations, imports, the server), each with a kind that
// sets its look and optionally a link to an element, through which the element is shown or
// selected on the schematic or on an internal scheme. The lines are saved to a text file or
// exported as a workbook. Every subsystem adds lines with AddMsg, from any thread.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class TTreeGrid;
class TTreeNode;

// The kind of a line.
enum TVLMsgType { lmtText = 0, lmtError = 1, lmtWarning = 2 };

// A line's link to an element: its id and server type code.
class TMsgGlobObj
{
public:
    TMsgGlobObj(int _Id, int _ObjType);
    virtual ~TMsgGlobObj();
    TMsgGlobObj(const TMsgGlobObj &) = delete;
    TMsgGlobObj &operator=(const TMsgGlobObj &) = delete;
    int Id;
    int ObjType;
    // Links alive now (every one is owned by a line or by its creator).
    static std::atomic<int> Alive;
};

// A link to an element inside the internal scheme of the element Id.
class TMsgElemSchemObj : public TMsgGlobObj
{
public:
    TMsgElemSchemObj(int _Id, int _ObjType, int _ChildId, int _ChildTip);
    int childId;
    int childTip;
};

// One line: "[hh:mm:ss]", the text, the kind, the link it owns.
struct TMsgNode
{
    QString aDate;
    QString Msg;
    TVLMsgType Mode = lmtText;
    std::unique_ptr<TMsgGlobObj> Obj;
};
using PMsgNode = TMsgNode *;

class TMsgForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMsgForm(QWidget *AOwner = nullptr);
    ~TMsgForm() override;

    // Appends a line (as the last child of the last top-level line with _ToParent and such a
    // line existing, else at the top level) and takes _Obj. On the main thread the line's data
    // is returned; from another thread the line is handed to the main thread, in order, and
    // none is returned. A hidden panel is shown.
    PMsgNode AddMsg(const QString &_Msg, TVLMsgType _Mode = lmtText, bool _ToParent = false,
                    TMsgGlobObj *_Obj = nullptr);
    // Removes every line and frees its link.
    void ClearMsg();

    // The lines in tree order (a top-level line followed by its children), "time text" each.
    QStringList Lines() const;
    // The data of a line of the grid.
    PMsgNode NodeData(TTreeNode *Node) const;

    // Commands on the focused line.
    void ShowObjItemClick();
    void ShowChildObjItemClick();
    void SelObjItemClick();
    void ClearMsgsItemClick();
    void SaveToFileItemClick();
    void ExcelItemClick();
    // Prepares the menu's items for the focused line.
    void MsgsPopMenuPopup();
    // Writes the lines as UTF-8 text, whole or not at all; false with a message shown.
    bool SaveToFile(const QString &FileName);

    QWidget *SystemPanel;
    QLabel *CapLab;
    QCheckBox *AutoScrollCB;
    TTreeGrid *MsgTree;
    QMenu *MsgsPopMenu;
    QAction *ShowObjItem;
    QAction *ShowChildObjItem;
    QAction *SelObjItem;
    QAction *ClearMsgsItem;
    QAction *SaveToFileItem;
    QAction *ExcelItem;

    // The save dialog of "Сохранить в файл": the chosen name, empty when cancelled. Tests replace it.
    std::function<QString(QWidget *Parent)> AskTextFileName;

private:
    PMsgNode AddOnMainThread(const QString &_Msg, TVLMsgType _Mode, bool _ToParent, TMsgGlobObj *_Obj);
    std::vector<std::unique_ptr<TMsgNode>> fNodes;
    qint64 fLastShown = 0; // when pending events were last let through
    int fDateSecond = -1;
    QString fDateText;
};

// The panel of the main window; none before it is made.
extern QPointer<TMsgForm> MsgForm;

// A line on the panel (the log without one); thread-safe as TMsgForm::AddMsg.
PMsgNode AddMsg(const QString &_Msg, TVLMsgType _Mode = lmtText, bool _ToParent = false, TMsgGlobObj *_Obj = nullptr);

// Fills the main window's seam of the panel and the model's message lines.
void InstallMsgForm();
