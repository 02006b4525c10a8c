/*
 * Runs UchDiametrs over the shared dataset cdsSpisok and fills a combo box from the rows it leaves
 * there.
 */
#include "refbooks/PipeBookCalls.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QSignalBlocker>

QVariant CallUchDiametrs(int Id, int IdTab, int Mode, const QString &Text, int *NewId)
{
    DM->cdsSpisok.Close();
    QString text = Text;
    // The server may write into Id and text, both local copies; only the id can leave, through
    // NewId.
    const QVariant answer =
        DM->AppServer(QStringLiteral("UchDiametrs"), {VarRef(Id), IdTab, VarRef(text), QString(), 0, 0, 0, 0, 0, 0, 0, Mode});
    if (NewId)
        *NewId = Id;
    return answer;
}

void FillPipeMaterials(QComboBox *Box)
{
    // Clearing and the first addItem change the current index, and a listening form would start
    // reading too early.
    const QSignalBlocker quiet(Box);
    Box->clear();
    ShowWait();
    struct TEnd
    {
        // Runs on a throw as well, after close has shut the dataset.
        ~TEnd() { HideWait(); }
    } end;
    TClientDataSet &ds = DM->cdsSpisok;
    CallUchDiametrs(0, 0, 1);
    ds.Open();
    TCloseOnExit close{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        Box->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    if (Box->count() > 0)
        Box->setCurrentIndex(0);
}
