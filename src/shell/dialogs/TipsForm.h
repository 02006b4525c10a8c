#pragma once
// The server's tips: their list with a display position, and the window that pages through them.
#include <QDialog>
#include <QVector>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QToolButton;

struct TTip
{
    qint32 Id = 0;
    QString Info;
};

// The wait window around a server call; empty hooks show nothing.
struct TWaitHooks
{
    std::function<void()> Show;
    std::function<void()> Hide;
};

struct TTipsArr
{
    qint32 Curr = 0;      // index of the tip on display
    QVector<TTip> Tips;

    // Reads the tips from the server (TipsInfo into cdsDop). Server errors propagate; the wait
    // window is hidden and cdsDop closed on every path.
    void FillNewTips(const TWaitHooks &Wait = {});
    void FillAllTips() {}
    int Count() const { return int(Tips.size()); }
    int Pos() const { return Curr; }
    // With no tips each of these returns an empty tip and leaves Curr alone.
    TTip getFirst();
    TTip getNext();     // stays on the last tip
    TTip getPrevious(); // stays on the first tip

private:
    TTip At(int i) const;
};

class TTipsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTipsForm(const TTipsArr &tips, QWidget *parent = nullptr);

    QPlainTextEdit *TipsMemo;
    QToolButton *PreviousBtn;
    QToolButton *NextBtn;
    QLabel *PosLab;
    TTipsArr Tips;

    void FormShow();
    void NextBtnClick();
    void PreviousBtnClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Display(const TTip &tip);
};

// The tips read for a later ShowTips, or the failure to read them with its text.
struct TReadTips
{
    TTipsArr Tips;
    bool Failed = false;
    QString Error;
};
// Reads the tips; a server or connection failure (ETextError) is kept as Failed and its text.
TReadTips ReadTips(const TWaitHooks &Wait = {});
// Shows the tips read, when there are any, in a new non-modal tips window that frees itself when
// closed; returns that window, or nullptr when there are none. A failure to read them is reported
// in a message box and gives nullptr.
TTipsForm *ShowTips(const TReadTips &Read, QWidget *owner = nullptr);
// ReadTips, then ShowTips of what it read.
TTipsForm *ShowTips(const TWaitHooks &Wait = {}, QWidget *owner = nullptr);
