/*
 * Builds the pipe section window with obDrTruba as its link kind.
 */
#include "calc/SourceDrainUch.h"
#include "shell/MainHooks.h"

TSourceDrainUchForm::TSourceDrainUchForm(QWidget *Owner) : TSourceUchForm(Owner) { fElemKind = obDrTruba; }
