/*
 * Adds the relay protection tab to the switching apparatus card, whose other tabs come from the
 * base's member table. The tab's records do not wait for the card's own saving: adding and editing
 * go through a dialog, deleting goes straight to the server, and the grid is then read again. The
 * grid also feeds one more band of the printout. The server method ReleZazhita serves both reading
 * and deleting here, told apart by its last argument.
 */
#include "cards/electric/EL_ComAppDat.h"
#include "cards/electric/journals/EL_EditRZ.h"
#include "cards/electric/journals/ElJournalGrid.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportDataSource.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

TEL_ComAppDatForm::TEL_ComAppDatForm(QWidget *Owner) : TEL_ElemDatForm(Owner, obEL_ComApparat)
{
    RZTS = new QWidget(PageControl);
    RZTS->setObjectName(QStringLiteral("RZTS"));
    // The base constructor has already made the page "Доп. инфо" from the member table, so its
    // index is known here and the new tab lands right after it.
    PageControl->insertTab(PageControl->indexOf(Page(QStringLiteral("Доп. инфо"))) + 1, RZTS, QStringLiteral("РЗиА"));
    RZVST = new TTreeGrid(RZTS);
    RZVST->setObjectName(QStringLiteral("RZVST"));
    using K = TElColKind;
    // The focused row light green (14155679 as a BGR value).
    fRZRows = new TElRowsGrid(RZVST,
                              {{"Тип", "Tip", K::Text, 150}, {"Уставка по току, A", "UstavkaI", K::Number, 130},
                               {"Уставка по времени, сек", "UstavkaT", K::Number, 150}},
                              QColor(0x9F, 0xFF, 0xD7));
    RZAddBtn = new QPushButton(QStringLiteral("Добавить"), RZTS);
    RZAddBtn->setToolTip(QStringLiteral("Добавить новую запись"));
    RZEditBtn = new QPushButton(QStringLiteral("Редактировать"), RZTS);
    RZEditBtn->setToolTip(QStringLiteral("Редактировать текущую запись"));
    RZDelBtn = new QPushButton(QStringLiteral("Удалить"), RZTS);
    RZDelBtn->setToolTip(QStringLiteral("Удалить текущую запись"));
    auto *v = new QVBoxLayout(RZTS);
    v->addWidget(RZVST, 1);
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {RZAddBtn, RZEditBtn, RZDelBtn}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch();
    v->addLayout(row);
    connect(RZAddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RZAddBtnClick(); }); });
    connect(RZEditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RZEditBtnClick(); }); });
    connect(RZDelBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RZDelBtnClick(); }); });
}

TEL_ComAppDatForm::~TEL_ComAppDatForm()
{
    // Runs before the base destructors destroy the child widgets, so the grid that fRZRows was
    // built on still exists at this point.
    delete fRZRows;
}

void TEL_ComAppDatForm::LoadOwn()
{
    TEL_ElemDatForm::LoadOwn();
    LoadRZList();
}

void TEL_ComAppDatForm::LoadRZList()
{
    TClientDataSet &set = DM->cdsSpisok;
    set.Close();
    TCloseOnExit closer{set};
    // A last argument of 0 reads the records of this device; RZDelBtnClick passes 3 to delete one.
    DM->AppServer(QStringLiteral("ReleZazhita"), {0, Id(), IdObject, 0, 0});
    set.Open();
    fRZRows->Fill(set);
}

void TEL_ComAppDatForm::RunRZDialog(int RecId)
{
    TEl_EditRZForm d(this);
    d.Id = RecId;
    d.IdParent = Id();
    d.IdObject = IdObject;
    d.IdSchem = 0;
    // Any result but 6 leaves the grid as it was, without a server call.
    if (d.exec() == 6)
        LoadRZList();
}

void TEL_ComAppDatForm::RZAddBtnClick()
{
    // Record id 0 stands for a new record; the edit button passes the focused row's id instead.
    RunRZDialog(0);
}

void TEL_ComAppDatForm::RZEditBtnClick()
{
    if (TTreeNode *n = RZVST->FocusedNode())
        RunRZDialog(n->Id);
}

void TEL_ComAppDatForm::RZDelBtnClick()
{
    // Nothing to ask about without a focused row.
    TTreeNode *n = RZVST->FocusedNode();
    if (!n || !ShowRequest(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    DM->AppServer(QStringLiteral("ReleZazhita"), {n->Id, Id(), IdObject, 0, 3});
    LoadRZList();
}

void TEL_ComAppDatForm::ApplyAccessOwn()
{
    TEL_ElemDatForm::ApplyAccessOwn();
    // Below level 2 the device's own tabs are closed as wholes.
    const bool editable = GetAccType(Options.AccessKey, IdKontur) >= 2;
    // Disabling a page disables every control on it, whatever access the base has just set for the
    // single controls.
    for (QWidget *w : {MainPage, Page(QStringLiteral("Доп. инфо")), RZTS})
        w->setEnabled(editable);
}

QList<QStringList> TEL_ComAppDatForm::RZPrintRows() const
{
    return ElPrintRows(RZVST);
}

QMap<QString, std::shared_ptr<TReportRowFeed>> TEL_ComAppDatForm::ReportFeeds()
{
    auto feeds = TEL_ElemDatForm::ReportFeeds();
    // The three column names go with the three texts of each row by position, so they must keep
    // the order of the grid's columns.
    feeds.insert(QStringLiteral("РЗиА"), ReportTableFeed({QStringLiteral("Tip"), QStringLiteral("UstTok"), QStringLiteral("UstTime")}, RZPrintRows()));
    return feeds;
}
