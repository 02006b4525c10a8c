/*
 * Writes the parameters of one kind of heat consumer system from a workbook to the server, one
 * statement per row. The user picks a file, then a system kind, whose parameter list is loaded
 * into fSystems; the check boxes write their state back there, and the import reads it from the
 * same entry. Each step enables the controls of the next. A row that fails is counted and listed,
 * and the loop goes on with the next one.
 */
#include "exchange/forms/SysParamsImpForm.h"
#include "exchange/WorkbookReader.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QButtonGroup>
#include <algorithm>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSysParamsImp, "velmor.exchange.sysparams")

std::function<QString(QWidget *Owner)> TSysParamsImpForm::ChooseFile = [](QWidget *Owner) {
    return QFileDialog::getOpenFileName(Owner, QString(), QString(), QStringLiteral("MS Excel (*.xls *.xlsx)"));
};

namespace {
// The file chosen last, offered again while the program runs.
QString LastFileName;
} // namespace

TSysParamsImpForm::TSysParamsImpForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SysParamsImpForm"));
    setWindowTitle(QStringLiteral("Импорт параметров систем теплопотребления"));
    setFixedSize(311, 421);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Имя файла:"), this));
    auto *fileRow = new QHBoxLayout;
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    // Read-only because the import loads fFileName and not this text; the path changes only
    // through the file dialog.
    FileEdit->setReadOnly(true);
    FileEdit->setFrame(false);
    fileRow->addWidget(FileEdit, 1);
    OpenExcelSB = new QToolButton(this);
    OpenExcelSB->setObjectName(QStringLiteral("OpenExcelSB"));
    OpenExcelSB->setText(QStringLiteral("…"));
    OpenExcelSB->setToolTip(QStringLiteral("Выбор файла с данными"));
    fileRow->addWidget(OpenExcelSB);
    v->addLayout(fileRow);
    v->addWidget(new QLabel(QStringLiteral("Система теплопотребления:"), this));
    SystemsCB = new QComboBox(this);
    SystemsCB->setObjectName(QStringLiteral("SystemsCB"));
    SystemsCB->setToolTip(QStringLiteral("Выбор системы теплопотребления"));
    SystemsCB->addItems(SystemKindCaptions());
    // With no kind chosen at first, picking any entry, the first one included, fires the change
    // signal that fills the parameter list.
    SystemsCB->setCurrentIndex(-1);
    SystemsCB->setEnabled(false);
    v->addWidget(SystemsCB);
    v->addWidget(new QLabel(QStringLiteral("Импортируемые параметры:"), this));
    ParamsCLB = new QListWidget(this);
    ParamsCLB->setObjectName(QStringLiteral("ParamsCLB"));
    ParamsCLB->setToolTip(QStringLiteral("Чтобы отметить/снять параметр, щелкните на квадратике рядом с его названием"));
    ParamsCLB->setEnabled(false);
    v->addWidget(ParamsCLB, 1);
    auto *bottom = new QHBoxLayout;
    auto *krit = new QGroupBox(QStringLiteral("Критерий"), this);
    krit->setToolTip(QStringLiteral("По какому полю производиьт импортирование"));
    auto *kl = new QVBoxLayout(krit);
    KriteriiRG = new QButtonGroup(this);
    for (const QString &t : {QStringLiteral("Абонентский номер"), QStringLiteral("Идентификатор")}) {
        auto *b = new QRadioButton(t, krit);
        // The id is the number of buttons added so far, which gives 0 and 1 in list order;
        // ImportSBClick compares with these ids.
        KriteriiRG->addButton(b, KriteriiRG->buttons().size());
        kl->addWidget(b);
    }
    KriteriiRG->button(1)->setChecked(true);
    krit->setEnabled(false);
    bottom->addWidget(krit);
    ImportSB = new QToolButton(this);
    ImportSB->setObjectName(QStringLiteral("ImportSB"));
    ImportSB->setText(QStringLiteral("Импорт"));
    ImportSB->setToolTip(QStringLiteral("Произвести импорт данных"));
    ImportSB->setEnabled(false);
    bottom->addWidget(ImportSB);
    v->addLayout(bottom);
    auto *stat = new QGroupBox(QStringLiteral("Статистика"), this);
    auto *sl = new QFormLayout(stat);
    NumRowsLab = new QLabel(QStringLiteral("0"), stat);
    UpdateLab = new QLabel(QStringLiteral("0"), stat);
    DontUpdateLab = new QLabel(QStringLiteral("0"), stat);
    sl->addRow(QStringLiteral("Всего строк:"), NumRowsLab);
    sl->addRow(QStringLiteral("Обновлено:"), UpdateLab);
    sl->addRow(QStringLiteral("Не обновлено:"), DontUpdateLab);
    NotUpdRowsMemo = new QPlainTextEdit(stat);
    NotUpdRowsMemo->setObjectName(QStringLiteral("NotUpdRowsMemo"));
    NotUpdRowsMemo->setReadOnly(true);
    NotUpdRowsMemo->setMaximumHeight(50);
    sl->addRow(NotUpdRowsMemo);
    v->addWidget(stat);

    connect(OpenExcelSB, &QToolButton::clicked, this, &TSysParamsImpForm::OpenExcelSBClick);
    connect(SystemsCB, &QComboBox::currentIndexChanged, this, &TSysParamsImpForm::SystemsCBChange);
    connect(ImportSB, &QToolButton::clicked, this, &TSysParamsImpForm::ImportSBClick);
    // Ticks go straight into fSystems, so each kind keeps its own selection while the user
    // switches between kinds. The parameter's index is the one SystemsCBChange stored in the
    // item's UserRole data.
    connect(ParamsCLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int k = SystemsCB->currentIndex();
        const int p = item->data(Qt::UserRole).toInt();
        if (k >= 0 && p >= 0 && p < fSystems[size_t(k)].ParsArray.size())
            fSystems[size_t(k)].ParsArray[p].isCheck = item->checkState() == Qt::Checked;
    });
    // The remembered file is not opened here; if it has gone since, ImportSBClick reports it when
    // loading.
    if (!LastFileName.isEmpty()) {
        fFileName = LastFileName;
        FileEdit->setText(fFileName);
        SystemsCB->setEnabled(true);
    }
}

void TSysParamsImpForm::OpenExcelSBClick()
{
    // An unset ChooseFile counts as a cancelled dialog: the former file stays chosen.
    const QString file = ChooseFile ? ChooseFile(this) : QString();
    if (file.isEmpty())
        return;
    fFileName = LastFileName = file;
    FileEdit->setText(file);
    SystemsCB->setEnabled(true);
}

void TSysParamsImpForm::SystemsCBChange()
{
    const int k = SystemsCB->currentIndex();
    if (k < 0 || k >= int(fSystems.size()))
        return;
    ParamsCLB->setEnabled(true);
    TTeploSystems &s = fSystems[size_t(k)];
    // Filled once per dialog, so the ticks set earlier are still there when the kind is chosen
    // again.
    if (!s.IsLoad) {
        s.FillParams(k);
        s.IsLoad = true;
    }
    // An item belongs to the list from its construction, so each setter below would fire
    // itemChanged. Before UserRole is set the handler would read index 0 and clear the tick of the
    // first parameter; the blocker prevents that.
    const QSignalBlocker block(ParamsCLB);
    ParamsCLB->clear();
    for (int i = 0; i < s.ParsArray.size(); ++i) {
        auto *item = new QListWidgetItem(s.ParsArray[i].Name, ParamsCLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, i);
        item->setCheckState(s.ParsArray[i].isCheck ? Qt::Checked : Qt::Unchecked);
    }
    // The criterion box is reached as the parent of its first button, since no member keeps it.
    KriteriiRG->button(0)->parentWidget()->setEnabled(true);
    ImportSB->setEnabled(true);
}

void TSysParamsImpForm::ImportSBClick()
{
    const int k = SystemsCB->currentIndex();
    if (k < 0)
        return;
    const TTeploSystems &s = fSystems[size_t(k)];
    // An empty parameter list ends here too, because none_of is true for it.
    if (std::none_of(s.ParsArray.begin(), s.ParsArray.end(), [](const TParOpt &p) { return p.isCheck; })) {
        ShowMessage(QStringLiteral("Не отмечен ни один параметр системы!"));
        return;
    }
    TWorkbookSheet sheet;
    QString error;
    if (!sheet.Load(fFileName, error)) {
        // The exact reason goes to the log only; the user gets a short message.
        qCWarning(lcSysParamsImp).noquote() << "workbook" << fFileName << "not read:" << error;
        ShowMessage(QStringLiteral("Не верный файл!"));
        return;
    }
    const QString abonCap = QStringLiteral("Абонентский номер");
    const bool byAbon = KriteriiRG->checkedId() == 0;
    // The identifier is read from the column headed so, wherever it stands.
    int idColumn = 0;
    // Row 1 holds the headings. The scan stops at the first blank one, so a column to the right of
    // a gap is not found; 0 means not found, as columns count from 1.
    for (int c = 1; c <= sheet.ColCount() && !sheet.Cell(1, c).isEmpty() && idColumn == 0; ++c)
        if (sheet.Cell(1, c) == QStringLiteral("Идентификатор"))
            idColumn = c;
    int rows = 0, failed = 0;
    // Subscriber numbers are accepted in column 2 only, unlike the identifier, which may stand
    // anywhere before the first blank heading.
    if (byAbon && sheet.Cell(1, 2) != abonCap) {
        ShowMessage(QStringLiteral("В таблице отсутствуют данные по абонентским номерам!"));
    } else if (!byAbon && idColumn == 0) {
        ShowMessage(QStringLiteral("В таблице отсутствуют данные по идентификаторам!"));
    } else {
        TWaitScope wait;
        NotUpdRowsMemo->clear();
        // Tells GenerateSQL whether column 2 holds subscriber numbers: 0 when it does, 1 when it
        // does not. It follows from the sheet and not from the chosen criterion.
        const int min = sheet.Cell(1, 2) == abonCap ? 0 : 1;
        QStringList failedRows;
        // Data starts in row 2 and ends at the first row whose first cell is empty; rows below
        // that are neither read nor counted.
        for (int r = 2; !sheet.Cell(r, 1).isEmpty(); ++r) {
            ++rows;
            QString sql;
            bool ok = s.GenerateSQL(sheet, r, min, byAbon, idColumn, sql);
            if (ok) {
                try {
                    // An answer of 0 or less counts as a failure, just like an exception, which is
                    // caught here so that the remaining rows are still sent. A row for which no
                    // statement could be built never reaches the server.
                    ok = DM->AppServer(QStringLiteral("ClientQuery"), {sql}).toInt() > 0;
                } catch (const std::exception &e) {
                    qCWarning(lcSysParamsImp).noquote() << "row" << r << "refused:" << e.what();
                    ok = false;
                }
            }
            if (!ok) {
                ++failed;
                // Sheet row numbers are listed, headings included, so the first data row appears
                // as 2.
                failedRows << QString::number(r) + QLatin1Char(',');
            }
        }
        NotUpdRowsMemo->setPlainText(failedRows.join(QLatin1Char('\n')));
    }
    // Also reached when the needed column is missing, and then all three show 0. With 10 rows read
    // and 3 failed they show 10, 7 and 3.
    NumRowsLab->setText(QString::number(rows));
    UpdateLab->setText(QString::number(rows - failed));
    DontUpdateLab->setText(QString::number(failed));
}
