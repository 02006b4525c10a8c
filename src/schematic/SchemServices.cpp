#include "schematic/SchemServices.h"
#include "schematic/Schem.h"
#include "schematic/VLSchemState.h"
#include "shell/MainHooks.h"

void InstallSchemServices()
{
    MainHooks.CreateSchemForm = [](QWidget *Owner) -> QWidget * { return CreateSchemForm(Owner); };
    MainHooks.ResetEditorState = [] { SchemState.Init(); };
}
