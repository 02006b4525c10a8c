/*
 * Narrows the two-sided chamber valve card to one side for water wells and hooks it into the
 * scheme's valve passport call. The constructor changes only widgets the base class has already
 * built, so it relies on their being there. The hook looks at the network kind and either runs
 * this card modally or passes the call on.
 */
#include "cards/water/TKHydroZadDat.h"
#include "cards/common/ValveSideFrame.h"
#include "model/EdgeObject.h"
#include "model/SchemObjectLinks.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

TTKHydroZadDatForm::TTKHydroZadDatForm(QWidget *Owner) : TTKZadDatForm(Owner)
{
    setObjectName(QStringLiteral("TTKHydroZadDatForm"));
    // One side: the return side's page goes; its fields stay untouched by every save.
    POPageControl->removeTab(POPageControl->indexOf(Obr.Frame->parentWidget()));
    // removeTab takes the page off the tabs without deleting it, so the Obr widgets live on for
    // the base class. Index 0 is the supply page only after that removal.
    POPageControl->setTabText(0, QStringLiteral("Параметры"));
    Pod.Frame->PrisoedCBox->setItemText(1, TValveSideFrame::PrisoedText(1));
    Pod.NameEdit->setObjectName(QStringLiteral("NameEdit"));
    Pod.StepTB->setObjectName(QStringLiteral("StepPTB"));
    Pod.StepEdit->setObjectName(QStringLiteral("StepPEdit"));
    Pod.IsWorkCB->setObjectName(QStringLiteral("IsWorkPCB"));
    Pod.Frame->SetupCheck->setObjectName(QStringLiteral("PodCheck"));
    Pod.StepTB->setPageStep(1);
    for (QLabel *l : Pod.Frame->parentWidget()->findChildren<QLabel *>())
        if (l->text() == QLatin1String("Наименование"))
            l->setText(QStringLiteral("Код"));
}

QString TTKHydroZadDatForm::RefusalText() const
{
    return QStringLiteral("Ошибка записи данных объекта \n%1\n (инфо)").arg(Pod.NameEdit->text());
}

void InstallWaterChamberValveCard()
{
    // The earlier hook is copied before the assignment; read inside the lambda,
    // EdgeLinks.ShowZadPassport would be the lambda itself and the call would never end.
    auto other = EdgeLinks.ShowZadPassport;
    EdgeLinks.ShowZadPassport = [other](int Id, int IdPipe, int IdTK, int IdObject, int NetType) {
        if (NetType != 2) {
            if (other)
                other(Id, IdPipe, IdTK, IdObject, NetType);
            return;
        }
        // The card lives on the stack for one call, so its state does not carry over to the next
        // valve.
        TTKHydroZadDatForm card(SchemObjectLinks.MainWindow ? SchemObjectLinks.MainWindow() : nullptr);
        RunValveCard(card, Id, IdPipe, IdTK, IdObject);
    };
}
