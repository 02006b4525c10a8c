#pragma once
// The main window: an MDI frame that connects and logs in at creation, keeps the connection
// alive and obeys the server's shutdown order.
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <memory>

class TDM;
class TClient;
class TIniFile;

class TMainCForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainCForm(QWidget *parent = nullptr);
    ~TMainCForm() override;

    // Creation steps; raise EStopProgram when the program must end.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();

    void PingTimerTimer();
    void ShutDownTimerTimer();

    QMdiArea *MdiArea;
    QTimer PingTimer;
    QTimer ShutDownTimer;
    int ShutDownTimerTag = 0;
    std::unique_ptr<TClient> fClient;
    int idUpdateSchems = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Connect(const QString &host, int port);
    bool fShown = false;
    bool fPingFailed = false;
};

extern TMainCForm *MainCForm;
