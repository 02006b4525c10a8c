#include "app/MainCForm.h"
#include "app/Globals.h"
#include "app/LoginForm.h"
#include "app/server/Client.h"
#include "app/server/ClientDataModul.h"
#include "app/update/FTPUpdate.h"
#include "app/update/FolderUpdate.h"
#include "platform/MessageBox.h"
#include "platform/core/IniFile.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>

TMainCForm *MainCForm = nullptr;

TMainCForm::TMainCForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainCForm"));
    setWindowTitle(QStringLiteral("Вельмор - Клиент"));
    MdiArea = new QMdiArea(this);
    MdiArea->setViewMode(QMdiArea::TabbedView);
    MdiArea->setTabsClosable(true);
    MdiArea->setDocumentMode(true);
    setCentralWidget(MdiArea);
    PingTimer.setInterval(40000);
    ShutDownTimer.setInterval(1000);
    connect(&PingTimer, &QTimer::timeout, this, &TMainCForm::PingTimerTimer);
    connect(&ShutDownTimer, &QTimer::timeout, this, &TMainCForm::ShutDownTimerTimer);
    resize(1280, 800);
    MainCForm = this;
}

TMainCForm::~TMainCForm()
{
    if (MainCForm == this)
        MainCForm = nullptr;
}

static QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

void TMainCForm::FormCreate()
{
    const QString iniPath = StartOptions.iniPath.isEmpty() ? QDir(ProgramDir()).filePath(QStringLiteral("VLclient.ini")) : StartOptions.iniPath;
    TIniFile ini(iniPath);
    // Self-update from a folder, then from FTP; either may replace the program and stop it.
    TUpdateEnv updateEnv = TUpdateEnv::Default();
    updateEnv.ShowMessage = [](const QString &t) { ShowMessage(t); };
    if (DoFolderUpdate(ini, updateEnv) == TUpdateResult::Stop)
        throw EStopProgram{0};
    TFTPUpdate ftpUpdate(updateEnv);
    ftpUpdate.Init(ini);
    if (ftpUpdate.CheckUpdate() == TUpdateResult::Stop)
        throw EStopProgram{0};
    CurrUserId = 0;
    IdUserRes = 0;
    const QString host = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("VLServerHost"), QString()).trimmed();
    if (host.isEmpty()) {
        ShowMessage(QStringLiteral("Не указан параметр ServerHost.\nПриложение будет закрыто."));
        throw EStopProgram{0};
    }
    const int port = ini.ReadInteger(QStringLiteral("Connection"), QStringLiteral("VLServerPort"), 211);
    DB_Name = ini.ReadString(QStringLiteral("Connection"), QStringLiteral("DB_Name"), QString());
    if (DB_Name.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не указан параметр DB_Name\nПриложение будет закрыто!"));
        throw EStopProgram{0};
    }
    DM = new TDM();
    DM->SConnection1.Port = port;
    ClearServerMsgs();
    // The callback interface is built into the client: the callback object always exists.
    fClient = std::make_unique<TClient>();
    fClient->Hooks.ShowMessage = [](const QString &t) { ShowMessage(t); };
    fClient->Hooks.ShutDown = [this](int tag, bool start) {
        ShutDownTimerTag = tag;
        if (start)
            ShutDownTimer.start();
    };
    DM->SConnection1.SetCallbackHandler([this](const vlproto::CallbackMsg &m) { return fClient->Execute(m); });

    // Credentials: from the command line for unattended runs, else asked; the name may be remembered.
    QString user = StartOptions.user.isEmpty() ? ini.ReadString(QStringLiteral("Connection"), QStringLiteral("LastUser"), QString()) : StartOptions.user;
    QString password;
    if (!StartOptions.passwordFile.isEmpty()) {
        QFile f(StartOptions.passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            ShowMessage(QStringLiteral("Не удалось прочитать файл пароля %1").arg(StartOptions.passwordFile));
            throw EStopProgram{1};
        }
        password = QString::fromUtf8(f.readLine()).trimmed();
    } else if (!TLoginForm::Execute(user, password)) {
        throw EStopProgram{0};
    }
    if (StartOptions.user.isEmpty() && user != ini.ReadString(QStringLiteral("Connection"), QStringLiteral("LastUser"), QString())) {
        ini.WriteString(QStringLiteral("Connection"), QStringLiteral("LastUser"), user);
        ini.UpdateFile();
    }
    DM->SConnection1.SetCredentials(user, password);
    password.fill(QLatin1Char(' '));
    Connect(host, port);
    idUpdateSchems = 1;
}

void TMainCForm::Connect(const QString &host, int port)
{
    DM->SConnection1.Host = host;
    DM->SConnection1.Port = port;
    try {
        DM->SConnection1.Open();
    } catch (const EConnectionError &) {
        ShowMessage(QStringLiteral("Не удалось установить соединение с сервером!"));
        throw EStopProgram{0};
    }
    DM->SetCallback(true);
    const int code = DM->Login(DB_Name, CurrUserId, CurrRoleId, AllKontursAccess, DynamicLoad, BaseEditAllowed, PingInterval);
    QString text;
    if (code == -10)
        text = QStringLiteral("Версия клиентской части \"Вельмор\" не соответсвует серверной - необходимо обновление!");
    else if (code == -2)
        text = QStringLiteral("Внимание! Пользователь с таким именем уже подключен. Введите другие имя и пароль или нажмите кнопку \"Отмена\"");
    else if (code == -1)
        text = QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля.");
    if (!text.isEmpty()) {
        ShowMessage(text);
        DM->SConnection1.Close();
        throw EStopProgram{0};
    }
    PingTimer.setInterval(PingInterval > 0 ? PingInterval : 40000);
    PingTimer.start();
    statusBar()->showMessage(QStringLiteral("Сервер: %1:%2   База: %3   Пользователь: %4")
                                 .arg(host).arg(port).arg(DB_Name, DM->SConnection1.UserName()));
}

void TMainCForm::FormShow()
{
    IdUserRes = IdUserRes ? IdUserRes : CurrUserId;
}

void TMainCForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TMainCForm::PingTimerTimer()
{
    try {
        DM->AppServer(QStringLiteral("IamLive"));
    } catch (const std::exception &) {
        PingTimer.stop();
        if (!fPingFailed) {
            fPingFailed = true;
            ShowMessage(QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Вельмор\"."));
        }
    }
}

void TMainCForm::ShutDownTimerTimer()
{
    --ShutDownTimerTag;
    if (ShutDownTimerTag >= 0)
        setWindowTitle(QStringLiteral("Вельмор - ВНИМАНИЕ! До автоматического завершения работы осталось: %1").arg(ShutDownTimerTag));
    if (ShutDownTimerTag <= 0) {
        ShutDownTimer.stop();
        try {
            DM->AppServer(QStringLiteral("ShutDownClient"));
        } catch (const std::exception &) {
        }
        DM->SConnection1.Close();
        close();
    }
}

bool TMainCForm::FormCloseQuery()
{
    if (ShutDownTimerTag == -1000)
        return true;
    if (!DM || !DM->SConnection1.Connected()) {
        ShowMessage(QStringLiteral("Соединение с сервером не установлено. Производится закрытие \"Вельмор\""));
        return true;
    }
    ClearServerMsgs();
    try {
        DM->AppServer(QStringLiteral("ShutDownClient"));
    } catch (const std::exception &) {
    }
    DM->SConnection1.Close();
    return true;
}

void TMainCForm::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}
