#include "schematic/SchemServices.h"
#include "model/SchemObjectLinks.h"
#include "schematic/BgndObjects.h"
#include "schematic/EditorPanels.h"
#include "schematic/FindPodl.h"
#include "schematic/MeasureLineUnit.h"
#include "schematic/Schem.h"
#include "schematic/Stat.h"
#include "schematic/VLCaptionObject.h"
#include "schematic/widgets/PropertiesFrame.h"
#include "schematic/VLEditFrame.h"
#include "schematic/VLPrivyazka.h"
#include "schemcore/VLSchemState.h"
#include "shell/MainHooks.h"
#include <QApplication>

void InstallSchemServices()
{
    MainHooks.CreateSchemForm = [](QWidget *Owner) -> QWidget * { return CreateSchemForm(Owner); };
    MainHooks.ResetEditorState = [] { SchemState.Init(); };
    SchemStateLinks.ShowModeWords = [](const QString &Words) {
        if (TSchemForm *f = TSchemForm::Active())
            f->SetPanelText(1, Words);
    };
    MainHooks.Actions.insert(QStringLiteral("acSchemStat"), [] { ShowStatForm(QApplication::activeWindow()); });
    MainHooks.Actions.insert(QStringLiteral("acSearchOwnBgnd"), [] { ShowPodlFindForm(QApplication::activeWindow()); });
    InstallBgndObjects();
    InstallPropsFrame();
    InstallCaptions();
    InstallEditFrame();
    InstallPrivyazka();
    InstallMeasureLine();
    SchemObjectLinks.DrawDevideLine = [](TSchemFormBase *Sender, const TPoint &P1, const TPoint &P2) {
        if (auto *w = dynamic_cast<TSchemForm *>(Sender))
            w->DrawDevideLine(P1, P2);
    };
    InstallEditorManager();
}
