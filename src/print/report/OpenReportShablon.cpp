/*
 * Lets the user pick a stored report template or delete one. Each showing resets the result and
 * reads the list anew; every combo item carries the template's id and its owner's id. Opening only
 * hands the chosen id to the caller through Id, while deletion is sent to the server from here and
 * followed by a fresh read.
 */
#include "print/report/OpenReportShablon.h"
#include "print/report/VLReportShablon.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {
// The owner of each item, beside its id.
constexpr int cOwnerRole = Qt::UserRole + 1;
} // namespace

TsOpenReportShablon::TsOpenReportShablon(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("sOpenReportShablon"));
    setWindowTitle(QStringLiteral("Открыть"));
    resize(364, 82);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Название"), this));
    CaptionCB = new QComboBox(this);
    CaptionCB->setObjectName(QStringLiteral("CaptionCB"));
    CaptionCB->setMinimumWidth(220);
    layout->addWidget(CaptionCB, 1);
    OpenBtn = new QToolButton(this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    OpenBtn->setText(QStringLiteral("Открыть"));
    OpenBtn->setToolTip(QStringLiteral("Загрузить выбранный в списке шаблон"));
    OpenBtn->setAutoRaise(true);
    layout->addWidget(OpenBtn);
    DelBtn = new QToolButton(this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    DelBtn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    DelBtn->setToolTip(QStringLiteral("Удалить выбранный в списке шаблон"));
    DelBtn->setAutoRaise(true);
    layout->addWidget(DelBtn);
    connect(OpenBtn, &QToolButton::clicked, this, [this] { OpenBtnClick(); });
    connect(DelBtn, &QToolButton::clicked, this, [this] { DelBtnClick(); });
}

void TsOpenReportShablon::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog shown again must not return the id of its previous run.
    Id = 0;
    FillShablons();
}

void TsOpenReportShablon::FillShablons()
{
    CaptionCB->clear();
    RunShowingErrors([this] {
        // The whole list is read before the first item is added, so a read that throws leaves the
        // combo empty and the index below becomes -1.
        for (const TReportNode &r : ReadReportShablons()) {
            CaptionCB->addItem(r.Caption, r.Id);
            CaptionCB->setItemData(CaptionCB->count() - 1, r.IdUser, cOwnerRole);
        }
    });
    CaptionCB->setCurrentIndex(CaptionCB->count() > 0 ? 0 : -1);
}

void TsOpenReportShablon::OpenBtnClick()
{
    if (CaptionCB->currentIndex() < 0) {
        CaptionCB->setFocus();
        return;
    }
    Id = CaptionCB->currentData().toInt();
    accept();
}

void TsOpenReportShablon::DelBtnClick()
{
    const int i = CaptionCB->currentIndex();
    if (i < 0)
        return;
    // The owner is compared before the question, so nobody is asked to confirm a deletion that is
    // then refused.
    if (CaptionCB->itemData(i, cOwnerRole).toInt() != CurrUserId) {
        ShowMessage(QStringLiteral("Нельзя удалить шаблон, созданный другим пользователем!"));
        return;
    }
    if (!ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    const int id = CaptionCB->itemData(i).toInt();
    RunShowingErrors([id] { DM->AppServer(QStringLiteral("ReportShablons"), {id, 5}); });
    FillShablons();
    // FillShablons has just chosen the first item; dropping that choice makes the next opening or
    // deletion wait for a deliberate pick.
    CaptionCB->setCurrentIndex(-1);
}
