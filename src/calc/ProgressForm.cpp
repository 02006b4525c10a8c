/*
 * Shows the progress of a server calculation in one small window driven by two client hooks.
 * CalcProgressReport creates the window when there is none, passes the texts on and deletes it at
 * the last report; CalcStageReport only updates a window that is already open. Both run the event
 * loop, so a click on the stop button gets through between reports. That loop may also delete the
 * window, which is why it is held in a QPointer that then turns null. BindCalcProgress has to run
 * before reports can arrive.
 */
#include "calc/ProgressForm.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "shell/server/Client.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

QPointer<TProgressForm> ProgressForm;

namespace {
// Turns null when the owner is deleted; a window created after that has no parent.
QPointer<QWidget> ProgressOwner;
}

// These flags give a title bar without a close button, so the user cannot dismiss the window from
// there.
TProgressForm::TProgressForm(QWidget *AOwner) : QWidget(AOwner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Расчет сетей"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    LabelProcess = new QLabel(QStringLiteral("Текущий процесс"), this);
    DopLabel = new QLabel(QStringLiteral("Стадия"), this);
    StopCalcBtn = new QToolButton(this);
    StopCalcBtn->setObjectName(QStringLiteral("StopCalcBtn"));
    StopCalcBtn->setText(QStringLiteral("Стоп"));
    StopCalcBtn->setToolTip(QStringLiteral("Остановить расчет"));
    StopCalcBtn->setAutoRaise(true);
    connect(StopCalcBtn, &QToolButton::clicked, this, [this] { StopCalcBtnClick(); });
    ProgressVST = new TTreeGrid(this);
    ProgressVST->setObjectName(QStringLiteral("ProgressVST"));
    ProgressVST->SetColumns({{QStringLiteral("Операция"), 196}, {QStringLiteral("Состояние"), 90}, {QStringLiteral("Дополнительная информация"), 100}});
    ProgressVST->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text is read from the node's data on demand, so changing a TProgressNode and
    // invalidating its line is enough to update it.
    ProgressVST->OnGetText = [](TTreeNode *n, int col) -> QString {
        const auto *d = n->DataAs<TProgressNode>();
        if (!d)
            return {};
        switch (col) {
        case 0: return d->Caption;
        case 1: return d->Done ? QStringLiteral("выполнено") : QStringLiteral("в процессе");
        default: return d->DopInfo;
        }
    };
    ProgressVST->OnGetCellStyle = [](TTreeNode *n, int col, TTreeCellStyle &s) {
        const auto *d = n->DataAs<TProgressNode>();
        s.TextColor = d && d->Done && col == 1 ? QColor(0, 128, 0) : QColor(Qt::black);
    };
    auto *top = new QHBoxLayout;
    auto *labels = new QVBoxLayout;
    labels->addWidget(LabelProcess);
    labels->addWidget(DopLabel);
    top->addLayout(labels, 1);
    top->addWidget(StopCalcBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(ProgressVST, 1);
    resize(420, 260);
    CenterOnScreen(this);
}

TProgressForm::~TProgressForm()
{
    // The nodes point into fNodes, which is destroyed before Qt deletes the child grid, so they
    // are removed first.
    ProgressVST->Clear();
}

void TProgressForm::UpdateProgress(const QString &_Msg, const QString &_DopMsg)
{
    if (_Msg != QLatin1String("-1"))
        LabelProcess->setText(_Msg);
    if (_DopMsg != QLatin1String("-1"))
        DopLabel->setText(_DopMsg);
    ProgressVST->InvalidateNode();
    // Lets the repaint and a click on the stop button through. It stays the last step, because a
    // handler run here may delete this window.
    QCoreApplication::processEvents();
}

void TProgressForm::UpdateStage(int Id, const QString &Caption, const QString &DopInfo, int Mode)
{
    TTreeNode *found = nullptr;
    for (TTreeNode *n : ProgressVST->Nodes())
        if (n->DataAs<TProgressNode>() && n->DataAs<TProgressNode>()->Id == Id) {
            found = n;
            break;
        }
    if (found) {
        auto *d = found->DataAs<TProgressNode>();
        // A known stage gets new details and state but keeps its first caption. Any Mode other
        // than 1 puts a finished stage back in progress.
        d->DopInfo = DopInfo;
        d->Done = Mode == 1;
        ProgressVST->InvalidateNode(found);
    } else {
        // Each node is allocated on its own, so the pointer given to the grid stays valid when the
        // vector grows.
        fNodes.push_back(std::make_unique<TProgressNode>(TProgressNode{Id, Mode == 1, Caption, DopInfo}));
        TTreeNode *n = ProgressVST->AddChild(nullptr, Id, fNodes.back().get());
        ProgressVST->SetFocusedNode(n);
    }
    // Painting happens after the update, outside any lock.
    QCoreApplication::processEvents();
}

void TProgressForm::StopCalcBtnClick()
{
    // Prevents a second stop request; the button stays disabled for the life of this window.
    StopCalcBtn->setEnabled(false);
    DopLabel->setText(QStringLiteral("Остановка расчета..."));
    if (DM) {
        const quint32 id = DM->SConnection1.SendCall(QStringLiteral("StopCalc"), {});
        DM->SConnection1.Abandon(id);
    }
}

void CalcProgressReport(const QString &Msg, const QString &DopMsg, bool keepOpen)
{
    if (!ProgressForm) {
        ProgressForm = new TProgressForm(ProgressOwner);
        ProgressForm->show();
        ProgressForm->repaint();
        QCoreApplication::processEvents();
    }
    // Tested again, because the event loop above may already have deleted the new window.
    if (ProgressForm)
        ProgressForm->UpdateProgress(Msg, DopMsg);
    // Deleting the window resets the QPointer, so the next report opens a new one. A closing
    // report that finds no window creates one and deletes it at once.
    if (!keepOpen && ProgressForm)
        delete ProgressForm.data();
}

bool CalcStageReport(int Id, const QString &Caption, const QString &DopInfo, int Mode)
{
    if (!ProgressForm)
        return false;
    ProgressForm->UpdateStage(Id, Caption, DopInfo, Mode);
    return true;
}

void BindCalcProgress(TClient &Client, QWidget *Owner)
{
    ProgressOwner = Owner;
    Client.Hooks.UpdateProgress = CalcProgressReport;
    Client.Hooks.UpdateStage = CalcStageReport;
}
