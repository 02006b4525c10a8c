#include "analysis/damage/CommunTask.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

namespace {

// The cut-off task in a mode (0 heating, 10 water): the server's code; on 0 the area selected.
int RunCommunTask(int IdPipe, int IdIstok, int IdNetwork, QVariant Temperature, int Mode)
{
    ObjectsManadger->CancelObjSelection();
    ShowWait();
    int code = 0;
    try {
        DM->cdsSpisok.Close();
        QString data;
        code = DM->AppServer(QStringLiteral("CommunTasks"),
                             {VarRef(IdPipe), VarRef(IdNetwork), VarRef(IdIstok), VarRef(Temperature), VarRef(data), Mode})
                   .toInt();
    } catch (...) {
        HideWait();
        throw;
    }
    HideWait();
    if (code == 0)
        ObjectsManadger->ShowElemsFromDataSet(DM->cdsSpisok);
    return code;
}

bool Report(int Code, bool Water)
{
    if (Code == 0)
        return true;
    const QString text = CommunTaskMessage(Code, Water);
    if (!text.isEmpty())
        ShowMessage(text);
    return false;
}

} // namespace

QString CommunTaskMessage(int Code, bool Water)
{
    switch (Code) {
    case -1: return QStringLiteral("Не удалось определить сеть источника!");
    case -2: return QStringLiteral("Не удалось подобрать подходящую арматуру!");
    case -3: return QStringLiteral("Присутствуют пути без арматуры!");
    case -4: return QStringLiteral("Не удалось получить отсекаемую область!");
    case -5: return Water ? QString() : QStringLiteral("Не удалось посчитать температурный режим!");
    case -6: return QStringLiteral("Не удалось собрать данные по строениям!");
    default: return {};
    }
}

bool DoCommunTask(int IdPipe, int IdIstok, int IdNetwork, double Temperature)
{
    return Report(RunCommunTask(IdPipe, IdIstok, IdNetwork, Temperature, 0), false);
}

bool DoCommunTaskHVS(int IdPipe, int IdIstok, int IdNetwork)
{
    return Report(RunCommunTask(IdPipe, IdIstok, IdNetwork, 0, 10), true);
}

void InstallDamage()
{
    EdgeLinks.DoCommunTask = DoCommunTask;
    EdgeLinks.DoCommunTaskHVS = DoCommunTaskHVS;
}
