/*
 * Lets the user pick a table, its kind and a region, and runs TFiasImport over it on the window's
 * own thread. Choosing a file fills the region list, and the import button hands file, kind and
 * region to Run with callbacks for sending, reporting and progress. The progress callback
 * processes events, so clicks and close requests arrive in the middle of an import; fRunning is
 * what holds them off, and it must be reset on every way out.
 */
#include "addresses/FIAS_Import.h"
#include "addresses/FiasTable.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "schemcore/ModelMessages.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// An empty result means that nothing was chosen, and OpenFileBtnClick then keeps the previous file
// and regions.
std::function<QString(QWidget *Owner)> TFIAS_ImportForm::ChooseTable = [](QWidget *Owner) {
    return QFileDialog::getOpenFileName(Owner, QStringLiteral("Таблица ФИАС"), QString(), QStringLiteral("DBF files only (*.dbf *.DBF)"));
};

TFIAS_ImportForm::TFIAS_ImportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FIAS_ImportForm"));
    setWindowTitle(QStringLiteral("Импорт таблиц ФИАС"));
    auto *v = new QVBoxLayout(this);
    auto *fileRow = new QHBoxLayout;
    OpenFileBtn = new QToolButton(this);
    OpenFileBtn->setObjectName(QStringLiteral("OpenFileBtn"));
    OpenFileBtn->setText(QStringLiteral("…"));
    OpenFileBtn->setToolTip(QStringLiteral("Выбрать файл"));
    OpenFileBtn->setAutoRaise(true);
    FileNameLab = new QLabel(QStringLiteral("Наименование файла"), this);
    FileNameLab->setObjectName(QStringLiteral("FileNameLab"));
    fileRow->addWidget(OpenFileBtn);
    fileRow->addWidget(FileNameLab, 1);
    v->addLayout(fileRow);
    auto *progressRow = new QHBoxLayout;
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(false);
    // The maximum is 1 and not 0, because Qt draws a bar with the range 0 to 0 as a moving busy
    // indicator.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProcLab = new QLabel(QStringLiteral("0%"), this);
    ProcLab->setObjectName(QStringLiteral("ProcLab"));
    ProcLab->setMinimumWidth(50);
    progressRow->addWidget(ProgressBar, 1);
    progressRow->addWidget(ProcLab);
    v->addLayout(progressRow);
    auto *kind = new QGroupBox(QStringLiteral("Таблица"), this);
    kind->setObjectName(QStringLiteral("TableTypeRG"));
    auto *kv = new QHBoxLayout(kind);
    TableTypeRG = new QButtonGroup(kind);
    const QString kinds[] = {QStringLiteral("Адреса"), QStringLiteral("Дома")};
    for (int i = 0; i < 2; ++i) {
        auto *r = new QRadioButton(kinds[i], kind);
        // The button ids are the positions in kinds, and the rest of the dialog tests for 0 to
        // recognise address objects.
        TableTypeRG->addButton(r, i);
        kv->addWidget(r);
    }
    TableTypeRG->button(0)->setChecked(true);
    v->addWidget(kind);
    RegionPanel = new QWidget(this);
    RegionPanel->setObjectName(QStringLiteral("RegionPanel"));
    auto *rp = new QHBoxLayout(RegionPanel);
    rp->setContentsMargins(0, 0, 0, 0);
    auto *regionLabel = new QLabel(QStringLiteral("номер региона"), RegionPanel);
    RegionsCB = new QComboBox(RegionPanel);
    RegionsCB->setObjectName(QStringLiteral("RegionsCB"));
    regionLabel->setBuddy(RegionsCB);
    rp->addWidget(regionLabel);
    rp->addWidget(RegionsCB, 1);
    v->addWidget(RegionPanel);
    ImportDBFBtn = new QPushButton(QStringLiteral("Импорт"), this);
    ImportDBFBtn->setObjectName(QStringLiteral("ImportDBFBtn"));
    // Keeps Enter in the dialog from starting an import.
    ImportDBFBtn->setAutoDefault(false);
    ImportDBFBtn->setEnabled(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ImportDBFBtn);
    v->addLayout(bottom);
    RegionsCB->addItem(QStringLiteral("Все"));
    // The size is fixed from the layout's hint, at least 420 wide, so this has to follow the
    // creation of all the widgets.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    CenterOnScreen(this);
    // Both handlers run inside RunShowingErrors, which matters for the import: ImportDBFBtnClick
    // rethrows what Run throws.
    connect(OpenFileBtn, &QToolButton::clicked, this, [this] { RunShowingErrors([this] { OpenFileBtnClick(); }); });
    connect(ImportDBFBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { ImportDBFBtnClick(); }); });
    connect(TableTypeRG, &QButtonGroup::idClicked, this, [this] { TableTypeRGClick(); });
}

void TFIAS_ImportForm::SetFileName(const QString &Value)
{
    fFileName = Value;
    // A file name set during an import does not enable the button; SetControlsEnabled(true) looks
    // at the name again afterwards.
    ImportDBFBtn->setEnabled(!Value.isEmpty() && !fRunning);
    FileNameLab->setText(Value.isEmpty() ? QStringLiteral("Наименование файла") : QFileInfo(Value).fileName());
}

// Houses are imported without a region filter, so the choice is hidden for them.
void TFIAS_ImportForm::TableTypeRGClick() { RegionPanel->setVisible(TableTypeRG->checkedId() == 0); }

void TFIAS_ImportForm::OpenFileBtnClick()
{
    const QString file = ChooseTable ? ChooseTable(this) : QString();
    if (file.isEmpty())
        return;
    TWaitScope wait;
    // The old codes belong to the previous table and are dropped before the new one is read. "Все"
    // stays at index 0, so the codes begin at index 1.
    RegionsCB->clear();
    RegionsCB->addItem(QStringLiteral("Все"));
    SetFileName(file);
    ProcLab->setText(QStringLiteral("0%"));
    // Codes are read only if address objects are selected at this moment; changing the kind later
    // shows or hides the panel but does not read the file again.
    if (TableTypeRG->checkedId() != 0)
        return;
    QStringList codes;
    QString error;
    if (!TFiasImport::RegionCodes(file, codes, error)) {
        // A table whose codes can't be read is not kept as the chosen file, which also disables
        // the import button.
        SetFileName(QString());
        ShowMessage(error);
        return;
    }
    RegionsCB->addItems(codes);
    // No selection counts as no filter, the same as "Все": ImportDBFBtnClick takes a region from
    // index 1 upwards.
    RegionsCB->setCurrentIndex(-1);
}

void TFIAS_ImportForm::SetControlsEnabled(bool On)
{
    for (QWidget *w : {static_cast<QWidget *>(OpenFileBtn), static_cast<QWidget *>(ImportDBFBtn), static_cast<QWidget *>(RegionsCB)})
        w->setEnabled(On);
    for (QAbstractButton *b : TableTypeRG->buttons())
        b->setEnabled(On);
    // The loop has just enabled the import button regardless of the file, so its own condition is
    // applied last.
    if (On)
        ImportDBFBtn->setEnabled(!fFileName.isEmpty());
}

void TFIAS_ImportForm::ImportDBFBtnClick()
{
    // Guards against a second start while the first import is processing events.
    if (fRunning || fFileName.isEmpty())
        return;
    const bool objects = TableTypeRG->checkedId() == 0;
    const QString region = objects && RegionsCB->currentIndex() >= 1 ? RegionsCB->currentText() : QString();
    ProcLab->setText(QStringLiteral("0%"));
    ProgressBar->setMinimum(0);
    fRunning = true;
    SetControlsEnabled(false);
    TFiasImport imp;
    // An exception from the server call passes through to Flush, which counts the batch as refused
    // and lets the import continue.
    imp.Send = [](const QString &Batch) { DM->AppServer(QStringLiteral("ClientQuery"), {Batch}); };
    QStringList reports;
    // Each report goes to the message list at once and is also kept, so that the first ten can be
    // shown at the end.
    imp.Report = [&reports](const QString &Text) {
        reports << Text;
        AddMessageLine(Text);
    };
    QElapsedTimer shown;
    shown.start();
    imp.Progress = [this, &shown](int Done, int Total) {
        // The window shows the progress and stays responsive, a few times a second.
        if (Done < Total && shown.elapsed() < 100)
            return;
        shown.restart();
        ProgressBar->setMaximum(std::max(Total, 1));
        ProgressBar->setValue(Done);
        // Done 50 of Total 200 gives "25.0%", with the decimal sign of the user's locale. A total
        // of zero counts as 100 and avoids a division by zero.
        ProcLab->setText(QString::asprintf("%.1f", Total > 0 ? Done * 100.0 / Total : 100.0).replace(QLatin1Char('.'), QLocale().decimalPoint())
                         + QLatin1Char('%'));
        QCoreApplication::processEvents();
    };
    QString error;
    bool ok = false;
    try {
        ok = imp.Run(fFileName, objects ? TFiasImport::Kind::AddrObjs : TFiasImport::Kind::Houses, region, error);
    } catch (...) {
        // Without this reset the dialog would refuse to close and its controls would stay disabled
        // after an exception.
        fRunning = false;
        SetControlsEnabled(true);
        throw;
    }
    fRunning = false;
    SetControlsEnabled(true);
    if (!ok)
        ShowMessage(error);
    else if (imp.BatchesRefused > 0 || imp.RecordsSkipped > 0)
        ShowMessage(reports.mid(0, 10).join(QLatin1Char('\n')));
    ShowMessage(QStringLiteral("Импорт данных закончен!"));
}

// Closing the window comes through here and Esc through reject, so both test fRunning; the
// import's locals and callbacks use this dialog until Run returns.
void TFIAS_ImportForm::closeEvent(QCloseEvent *event)
{
    if (fRunning) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFIAS_ImportForm::reject()
{
    if (!fRunning)
        QDialog::reject();
}
