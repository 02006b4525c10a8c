/*
 * Carries out the server calls of the style and symbol libraries and turns their exceptions into
 * text. A method call positions the provider and the dataset is then opened on the result;
 * SaveStyleRow goes on to edit, post and apply that row.
 */
#include "styles/StyleServer.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "styles/StyleFiles.h"
#include "styles/StyleLibrary.h"
#include "platform/MessageBox.h"

bool SaveStyleRow(TClientDataSet &DS, const QString &Method, int &Id, int NewArg, int NewMode, int OneMode,
                  const std::function<void(TClientDataSet &)> &Write)
{
    TCloseOnExit closer{OpenStyleRows(DS, Method, Id > 0 ? Id : NewArg, Id > 0 ? OneMode : NewMode)};
    DS.First();
    DS.Edit();
    // Id is taken before Write runs, so the callback can already use a new row's id, and the
    // caller keeps it even when the server refuses the update.
    Id = DS.FieldByName(QStringLiteral("Id")).AsInteger();
    Write(DS);
    DS.Post();
    return ApplyUpdatesOrShow(DS, QStringLiteral("Ошибка сохранения!"));
}

QString StyleTry(const std::function<void()> &f)
{
    try {
        f();
        return QString();
    } catch (const ETextError &e) {
        return e.Text();
    } catch (const std::exception &e) {
        qCWarning(lcStyles) << e.what();
        return QStringLiteral("Операция не выполнена");
    }
}

bool StyleGuarded(const std::function<void()> &f)
{
    const QString text = StyleTry(f);
    if (text.isEmpty())
        return true;
    CloseWait();
    ShowMessage(text);
    return false;
}

TClientDataSet &OpenStyleRows(TClientDataSet &DS, const QString &Method, int Arg, int Mode)
{
    // The call needs a variable it can refer to; whatever is written to this copy does not reach
    // the caller.
    int arg = Arg;
    DM->AppServerThenOpen(Method, {VarRef(arg), QString(), Mode}, {&DS});
    return DS;
}

TClientDataSet &OpenLineStylesRows(int Id, int Mode)
{
    return OpenStyleRows(DM->cdsDop, QStringLiteral("LineStyles"), Id, Mode);
}

TClientDataSet &OpenSynhroRows(int Kind)
{
    TClientDataSet &ds = DM->cdsSynhro;
    // Closed before the call and opened after it, so the rows read are those of this request.
    ds.Close();
    DM->AppServer(QStringLiteral("Synhro"), {0, VarRef(CurrObjectId), 0, Kind});
    ds.Open();
    return ds;
}
