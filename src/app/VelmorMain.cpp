#include "app/VelmorMain.h"
#include "shell/Globals.h"
#include "app/MainCForm.h"
#include "app/ProgramIcon.h"
#include "addresses/AddressesInstall.h"
#include "cards/common/ConsumerCardsInstall.h"
#include "cards/electric/ElectricCardsInstall.h"
#include "cards/electric/lines/ElectricLinesInstall.h"
#include "analysis/damage/CommunTask.h"
#include "analysis/energy/IstNURsForm.h"
#include "analysis/energy/SvUslovyaForm.h"
#include "analysis/energy/HeatSupplyInstall.h"
#include "analysis/reliability/ReliabilityCalcParamsForm.h"
#include "cards/common/CardRegistry.h"
#include "cards/heat/HeatCardsInstall.h"
#include "cards/pipe/PipeDat.h"
#include "labels/VLLabelObject.h"
#include "internal_schemes/model/GostTypes.h"
#include "internal_schemes/elements/ElectricOneLineElems.h"
#include "internal_schemes/cards/GostCardsInstall.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "layers/LayerServices.h"
#include "schematic/SchemServices.h"
#include "schematic/VLBaseSchem.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SysCoordLoader.h"
#include "exchange/ExchangeActions.h"
#include "exchange/forms/ExchangeFormsInstall.h"
#include "model/MetaElements.h"
#include "model/forms/ObjectServices.h"
#include "model/ObjectsManadger.h"
#include "geo/raster/forms/RastrInstall.h"
#include "geo/Proj4.h"
#include "geo/vector/forms/EditVectorLayer.h"
#include "print/PrintInstall.h"
#include "refbooks/RefBooksInstall.h"
#include "thememaps/VLThemeMapManadger.h"
#include "viewmodes/ViewModes.h"
#include "styles/forms/StylesInstall.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/FirstFrame.h"
#include "platform/CommonStyleIcons.h"
#include "platform/core/StartupTrace.h"
#include "platform/core/LargeHeapPages.h"
#include "layers/ReliefBackground.h"
#include "calc/CalcRequests.h"
#include "heatlosses/TeploRaschet.h"
#include "model/TerrainInput.h"
#include <QApplication>
#include <QLocale>
#include <QCommandLineParser>
#include <QTimer>
#include <iostream>

void InstallClientUnits()
{
    InstallSysCoordServices();
    InstallLayerServices();
    InstallSchemServices();
    InstallStyles([] {
        if (MainCForm)
            MainCForm->UpdateSchemWindows();
    });
    InstallExchangeActions();
    InstallMetaElements();
    InstallGostTypes();
    RegisterThermalElements();
    RegisterElectricOneLineElems();
    InstallElemSchemWindows();
    InstallGostCards();
    InstallPrint([](const QString &name, const std::function<QWidget *(QWidget *)> &create) -> QWidget * {
        return MainCForm ? MainCForm->OpenMDIForm(name, create) : nullptr;
    });
    InstallAddresses();
    InstallRefBooks();
    InstallRastr();
    InstallVectPodl();
    InstallExchangeForms();
    InstallViewModes();
    InstallLabels();
    InstallThemeMaps();
    InstallCalc();
    InstallHeatLosses();
    InstallDamage();
    InstallIstokNURs();
    InstallEnergyUslovya();
    InstallHeatSupplyScheme();
    InstallReliability();
    InstallTerrainInput();
    InstallTerrain();
    InstallCards();
    InstallHeatCards();
    InstallPipeCard();
    InstallConsumerCards();
    InstallElectricLines();
    InstallElectricCards();
}

int VelmorMain(int argc, char **argv)
{
    UseLargeHeapPages();
    StartupMark("main");
    // The element metadata document is read while the application is made, the window is built
    // and the user logs in.
    MetaElements.StartLoad_XML();
    TApplication app(argc, argv);
    StartupMark("application made");
    // The program speaks Russian: without a system locale (the "C" locale of bare sessions)
    // dates and numbers take the Russian forms.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    app.setApplicationName(QStringLiteral("Вельмор - Клиент"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption iniOpt(QStringLiteral("ini"), QStringLiteral("Файл настроек (по умолчанию VLclient.ini рядом с программой)."), QStringLiteral("file"));
    QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Имя пользователя для входа без диалога."), QStringLiteral("name"));
    QCommandLineOption passOpt(QStringLiteral("password-file"), QStringLiteral("Файл с паролем для входа без диалога."), QStringLiteral("file"));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"), QStringLiteral("Сохранить снимок главного окна в файл и завершить работу."), QStringLiteral("file"));
    parser.addOptions({iniOpt, userOpt, passOpt, shotOpt});
    parser.process(app);
    StartOptions.iniPath = parser.value(iniOpt);
    StartOptions.user = parser.value(userOpt);
    StartOptions.passwordFile = parser.value(passOpt);
    StartOptions.screenshot = parser.value(shotOpt);
    // Begun before PROJ's load, whose linking would hold up the start of the connection's thread.
    BeginLoginAhead();
    // The first drawing with a coordinate system needs PROJ: it loads meanwhile.
    PreloadProj();
    // as do the common style's pictures of the first windows' buttons
    ReadCommonStyleIconsAhead();
    // the program's icon is drawn meanwhile too: the main window takes it first
    DrawProgramIconAhead();
    InstallClientUnits();
    const TObjectModelScope objectModel;
    InstallObjectWindows();
    StartupMark("units installed");
    // An unattended run (a picture, then quit) has nobody to press OK: its messages go to the
    // standard error, and the exit code tells how the start went.
    if (!StartOptions.screenshot.isEmpty())
        MessageHook = [](const QString &text) { std::cerr << text.toStdString() << std::endl; };
    TClientDataSet::ApplyErrorReporter = [](const TClientDataSet &, int count, const QStringList &errors) {
        ShowMessage(QStringLiteral("Не удалось сохранить изменения: ошибок - %1\n%2").arg(count).arg(errors.mid(0, 5).join(QLatin1Char('\n'))));
    };

    int code = 0;
    {
        TMainCForm form;
        StartupMark("main window constructed");
        try {
            form.FormCreate();
            StartupMark("main window created");
        } catch (const EStopProgram &stop) {
            delete DM;
            DM = nullptr;
            return stop.code;
        } catch (const std::exception &e) {
            // A failure while the window is created ends the program with its text.
            ShowMessage(ErrorTextOf(e));
            delete DM;
            DM = nullptr;
            return 1;
        }
        form.show();
        StartupMark("main window shown");
        if (form.Terminated()) {
            delete DM;
            DM = nullptr;
            return 0;
        }
        // An unattended run ends as a user's would: the server is told, the window closed.
        auto finish = [&form] {
            StartupMark("first frame");
            form.ShutDownTimerTag = -1000;
            try {
                DM->AppServer(QStringLiteral("ShutDownClient"));
            } catch (const std::exception &) {
            }
            form.close();
        };
        if (!StartOptions.screenshot.isEmpty()) {
            QTimer::singleShot(1500, &form, [&form, finish] {
                form.grab().save(StartOptions.screenshot);
                finish();
            });
        } else if (FirstFrameWanted())
            // ready once the schematic's picture is in, whether rendered on a worker or not
            WatchFirstFrame(&form, [&form] {
                const auto *s = dynamic_cast<const TVLBaseSchemForm *>(form.GetActiveSchemForm());
                return s && s->PictureCurrent();
            }, finish);
        code = app.exec();
    }
    delete DM;
    DM = nullptr;
    return code;
}
