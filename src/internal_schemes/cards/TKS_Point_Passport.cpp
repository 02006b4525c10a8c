/*
 * Edits which pipe leads into a chamber and keeps the schematic's selection in step with that
 * choice. Loading fills the list first, then lets the base card choose the stored pipe with the
 * list's signals blocked, and LoadOwn highlights the outcome once. After that each change of the
 * list moves the selection, whereas only the user's own choice also rewrites the point's name.
 */
#include "internal_schemes/cards/TKS_Point_Passport.h"
#include "internal_schemes/cards/GostPodChoice.h"
#include "internal_schemes/elements/ThermalElements.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "shell/MainHooks.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>

// Defined here, where TGostPodChoice is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TTKS_PointForm::~TTKS_PointForm() = default;

TTKS_PointForm::TTKS_PointForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode)
    : TGostBasePassportForm(Owner, AParent, _ViewMode)
{
    setWindowTitle(QStringLiteral("Точка входа/выхода"));
    PipesCB = new QComboBox(MainPanel);
    PipesCB->setFocusPolicy(Qt::StrongFocus);
    MainLayout->addRow(QStringLiteral("Направление"), PipesCB);
    fPod = std::make_unique<TGostPodChoice>(MainPanel);
    MainLayout->addRow(QStringLiteral("Тип"), fPod->Group);
    AddPart(fPod.get());
    Bind(PipesCB, false, QStringLiteral("IdPipe"), TCardFieldKind::List, QStringLiteral("Направление"));
    connect(PipesCB, &QComboBox::currentIndexChanged, this, [this] { HighlightPipe(); });
    // A pipe chosen by the user names the point.
    connect(PipesCB, &QComboBox::activated, this, [this] {
        // The first entry carries 0, so going back to it leaves the name as it is.
        if (PipesCB->currentData().toInt() > 0)
            NameEdit->setText(PipesCB->currentText());
    });
}

QString TTKS_PointForm::PipeText(TClientDataSet &Row, int IdTK)
{
    QString caption;
    // The sign of Nusel is dropped before comparing: with IdTK 7, both 7 and -7 mean the pipe
    // starts here, so its end names it.
    if (std::abs(Row.FieldByName(u"Nusel").AsInteger()) == IdTK)
        GetKuselCaption(Row, caption);
    else
        GetNuselCaption(Row, caption);
    const QString sign = Row.FieldByName(u"NetSign").AsString();
    return sign.isEmpty() ? caption : QStringLiteral("[%1] %2").arg(sign, caption);
}

void TTKS_PointForm::FillPipes()
{
    // Clearing and adding move the current index, which would otherwise trigger highlighting
    // halfway through the filling.
    const QSignalBlocker quiet(PipesCB);
    PipesCB->clear();
    PipesCB->addItem(QStringLiteral("Не задано"), 0);
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit closer{ds};
    int tk = IdParent, object = IdObject, network = IdNetwork;
    DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(tk), VarRef(object), VarRef(network), 0, 0, 41});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        PipesCB->addItem(PipeText(ds, IdParent), ds.FieldByName(u"Id").AsInteger());
}

void TTKS_PointForm::LoadData()
{
    // Has to precede the base load: the stored IdPipe can be chosen only among entries already in
    // the list.
    FillPipes();
    const QSignalBlocker quiet(PipesCB);
    TGostBasePassportForm::LoadData();
}

void TTKS_PointForm::LoadOwn(TClientDataSet &)
{
    // A pipe that no longer ends at the chamber: "Не задано", stored at the next save.
    if (PipesCB->currentIndex() < 0) {
        const QSignalBlocker quiet(PipesCB);
        PipesCB->setCurrentIndex(0);
    }
    // Called directly, since the blocked list sends no index signal during the load.
    HighlightPipe();
}

void TTKS_PointForm::HighlightPipe()
{
    if (!ObjectsManadger)
        return;
    ObjectsManadger->CancelObjSelection();
    // The id is looked up in obTruba first; a hit there ends the search before obHVSTruba.
    if (const int id = PipesCB->currentData().toInt(); id > 0)
        for (TObjType t : {obTruba, obHVSTruba})
            if (TSchemObjectsArr *pipes = ObjectsManadger->Objects(t))
                if (TSchemObject *pipe = pipes->Find(id)) {
                    pipe->SetIsSelected(true);
                    break;
                }
    if (MainServices.UpdateSchemWindows)
        MainServices.UpdateSchemWindows();
}

void TTKS_PointForm::UpdateElement()
{
    if (auto *p = dynamic_cast<TIstok_PointObj *>(Element))
        p->SetIsPod(fPod->IsPod());
}

bool TTKS_PointForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // The wheel over the closed list changes nothing.
    if (Watched == PipesCB && Event->type() == QEvent::Wheel && !PipesCB->view()->isVisible())
        return true;
    return TGostBasePassportForm::eventFilter(Watched, Event);
}
