/*
 * Offers the stored templates in a drop-down list, to open or delete one. Each showing clears Id
 * and reads the list from the server; every item carries its template's id as item data, which
 * both buttons use. Opening only stores that id and accepts, leaving the loading to the caller.
 */
#include "print/template/VLPrintTemplateOpenShablon.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TPrintOpenShablon::TPrintOpenShablon(QWidget *Owner) : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("PrintOpenShablon"));
    setWindowTitle(QStringLiteral("Открыть"));
    CaptionCB = new QComboBox(this);
    CaptionCB->setObjectName(QStringLiteral("CaptionCB"));
    OpenBtn = new QPushButton(QStringLiteral("Открыть"), this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    OpenBtn->setToolTip(QStringLiteral("Загрузить выбранный в списке шаблон"));
    OpenBtn->setDefault(true);
    DeleteBtn = new QToolButton(this);
    DeleteBtn->setObjectName(QStringLiteral("DeleteBtn"));
    DeleteBtn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    DeleteBtn->setToolTip(QStringLiteral("Удалить выбранный в списке шаблон "));
    connect(OpenBtn, &QPushButton::clicked, this, &TPrintOpenShablon::OpenBtnClick);
    connect(DeleteBtn, &QToolButton::clicked, this, &TPrintOpenShablon::DeleteBtnClick);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Название"), this));
    row->addWidget(CaptionCB, 1);
    row->addWidget(DeleteBtn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OpenBtn);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    setFixedSize(364, 82);
}

void TPrintOpenShablon::showEvent(QShowEvent *Event)
{
    FormShow();
    QDialog::showEvent(Event);
    if (parentWidget()) {
        // The dialog's middle is put on the parent's: move takes the top-left corner, so a centre
        // at X 800 and a width of 364 give 618.
        const QPoint c = parentWidget()->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
}

void TPrintOpenShablon::FormShow()
{
    // Cleared on every showing, so closing the dialog without a choice does not leave the id from
    // an earlier use.
    Id = 0;
    LoadData();
}

void TPrintOpenShablon::LoadData()
{
    FillShablons();
}

void TPrintOpenShablon::FillShablons()
{
    CaptionCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    // The same cdsDop also serves the open-block dialog, so it is closed before the request and
    // again once the rows are copied.
    ds.Close();
    DM->AppServer(QStringLiteral("PrintShablons"), {0, 1});
    ds.Open();
    const TField &id = ds.FieldByName(u"Id");
    const TField &caption = ds.FieldByName(u"Caption");
    for (ds.First(); !ds.Eof(); ds.Next())
        CaptionCB->addItem(caption.AsString(), id.AsInteger());
    ds.Close();
    if (CaptionCB->count() > 0)
        CaptionCB->setCurrentIndex(0);
}

void TPrintOpenShablon::OpenBtnClick()
{
    // The index is -1 when the list is empty; the dialog then stays open.
    if (CaptionCB->currentIndex() < 0) {
        CaptionCB->setFocus();
        return;
    }
    Id = CaptionCB->currentData().toInt();
    accept();
}

void TPrintOpenShablon::DeleteBtnClick()
{
    // The selection is tested first, so the question is not asked when there is nothing to delete.
    if (CaptionCB->currentIndex() < 0 || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?")))
        return;
    DM->AppServer(QStringLiteral("PrintShablons"), {CaptionCB->currentData().toInt(), 5});
    // Reading the list again puts the choice back on the first template, or on none if the last
    // one was deleted.
    FillShablons();
}
