/*
 * Fits an affine transform to control points and sends its coefficients to the server to
 * re-project the current object. On the first page each grid row pairs scheme x, y with Lon, Lat;
 * the geographic pair is projected into the chosen system and AffTr is fitted from the scheme
 * points to the projected ones. The six coefficients then go as text into the fields of the second
 * page, where they can be edited. ReprojectParams reads them back from those fields, so the server
 * gets what the fields show and not the contents of AffTr. Each page has its own projection id,
 * and its action button works only while that id is above 0.
 */
#include "geo/forms/SCTransformForm.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/TextHelpers.h"
#include "geo/forms/GetProjectForm.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"
#include "platform/core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString LocalCaption = QStringLiteral("Локальная");

// insertRow creates no items, so a cell nobody has filled has a null item and reads as 0. A blank
// row is therefore not skipped by btnCalcClick but read as zeros.
double CellNumber(const QTableWidget *grid, int row, int col)
{
    const QTableWidgetItem *it = grid->item(row, col);
    return it ? StrToFloatAnySep(it->text(), 0) : 0;
}
} // namespace

TSCTransformForm::TSCTransformForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SCTransformForm"));
    setWindowTitle(QStringLiteral("Перепроецирование"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    // The form deletes itself when closed, so it has to be created with new, and pointers to it
    // must not be used after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    pcPages = new QTabWidget(this);

    // The starting caption matches the starting ids: both are 0, the local system.
    auto projField = [](QWidget *owner) {
        auto *e = new QLineEdit(LocalCaption, owner);
        e->setReadOnly(true);
        return e;
    };

    auto *calc = new QWidget(pcPages);
    PointsGrid = new QTableWidget(1, 4, calc);
    PointsGrid->setObjectName(QStringLiteral("PointsGrid"));
    PointsGrid->setHorizontalHeaderLabels({QStringLiteral("x-схема"), QStringLiteral("y-схема"), QStringLiteral("Lon"), QStringLiteral("Lat")});
    PointsGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    btnAddRow = SCToolButton(calc, "Добавить точку", QStyle::SP_FileDialogNewFolder);
    btnDelRow = SCToolButton(calc, "Удалить точку", QStyle::SP_TrashIcon);
    edProjCalc = projField(calc);
    btnProjCalc = SCToolButton(calc, "Задать отображаемую проекцию для объекта", QStyle::SP_FileDialogContentsView);
    btnCalc = new QPushButton(QStringLiteral("Посчитать трансформацию"), calc);
    mmResult = new QPlainTextEdit(calc);
    mmResult->setReadOnly(true);
    auto *calcTop = new QHBoxLayout;
    calcTop->addWidget(btnAddRow);
    calcTop->addWidget(btnDelRow);
    calcTop->addWidget(new QLabel(QStringLiteral("Проекция"), calc));
    calcTop->addWidget(edProjCalc, 1);
    calcTop->addWidget(btnProjCalc);
    auto *calcLay = new QVBoxLayout(calc);
    calcLay->addLayout(calcTop);
    calcLay->addWidget(PointsGrid, 2);
    calcLay->addWidget(btnCalc);
    calcLay->addWidget(mmResult, 1);
    pcPages->addTab(calc, QStringLiteral("Расчет преобразования"));

    auto *rep = new QWidget(pcPages);
    auto field = [rep](const char *text) { return new QLineEdit(QString::fromLatin1(text), rep); };
    edM11 = field("0");
    edM12 = field("0");
    edM21 = field("0");
    edM22 = field("0");
    edDX = field("0");
    edDY = field("0");
    edMP = field("");
    edProjRep = projField(rep);
    btnProjRep = SCToolButton(rep, "Задать отображаемую проекцию для объекта", QStyle::SP_FileDialogContentsView);
    btnReproject = new QPushButton(QStringLiteral("Перепроецировать"), rep);
    auto *grid = new QGridLayout;
    const std::pair<const char *, QLineEdit *> cells[] = {{"M11", edM11}, {"M12", edM12}, {"M21", edM21},
                                                          {"M22", edM22}, {"dX", edDX},   {"dY", edDY}};
    int i = 0;
    for (const auto &[cap, edit] : cells) {
        // Two label and field pairs per row: M22 has i = 3, so its label goes to row 1, column 2
        // and its field to column 3; dX with i = 4 starts row 2.
        grid->addWidget(new QLabel(QString::fromLatin1(cap), rep), i / 2, (i % 2) * 2);
        grid->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto *repForm = new QFormLayout;
    repForm->addRow(QStringLiteral("Метров в пикселе"), edMP);
    auto *projRow = new QHBoxLayout;
    projRow->addWidget(edProjRep, 1);
    projRow->addWidget(btnProjRep);
    repForm->addRow(QStringLiteral("Проекция"), projRow);
    auto *repLay = new QVBoxLayout(rep);
    repLay->addLayout(grid);
    repLay->addLayout(repForm);
    repLay->addStretch();
    repLay->addWidget(btnReproject);
    pcPages->addTab(rep, QStringLiteral("Перепроецирование"));

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(pcPages);
    resize(560, 460);
    // Both ids are still 0 here, so the two action buttons start disabled.
    UpdateButtons();

    connect(btnAddRow, &QToolButton::clicked, this, [this] { btnAddRowClick(); });
    connect(btnDelRow, &QToolButton::clicked, this, [this] { btnDelRowClick(); });
    connect(btnProjCalc, &QToolButton::clicked, this, [this] { btnProjCalcClick(); });
    connect(btnProjRep, &QToolButton::clicked, this, [this] { btnProjRepClick(); });
    connect(btnCalc, &QPushButton::clicked, this, [this] { btnCalcClick(); });
    connect(btnReproject, &QPushButton::clicked, this, [this] { btnReprojectClick(); });
    // Page 1 is the second tab added, the re-projection page; the order of the addTab calls and
    // this number must agree.
    connect(pcPages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            ReprojectPageShow();
    });
}

void TSCTransformForm::UpdateButtons()
{
    btnCalc->setEnabled(fIdProjCalc > 0);
    btnReproject->setEnabled(fIdProjRep > 0);
}

// A choice on the calculation page also becomes the choice for the re-projection, while SetProjRep
// alone leaves the calculation page as it is. fIdProjCalc must be set before the call to
// SetProjRep, which ends in UpdateButtons and reads both ids.
void TSCTransformForm::SetProjCalc(int id, const QString &caption)
{
    fIdProjCalc = id;
    edProjCalc->setText(caption);
    SetProjRep(id, caption);
}

void TSCTransformForm::SetProjRep(int id, const QString &caption)
{
    fIdProjRep = id;
    edProjRep->setText(caption);
    UpdateButtons();
}

void TSCTransformForm::btnAddRowClick() { PointsGrid->insertRow(PointsGrid->rowCount()); }

void TSCTransformForm::btnDelRowClick()
{
    // currentRow is -1 when no cell is current, and then nothing is removed.
    const int row = PointsGrid->currentRow();
    if (row >= 0)
        PointsGrid->removeRow(row);
}

void TSCTransformForm::btnProjCalcClick()
{
    int id = fIdProjCalc;
    QString cap;
    if (ChooseProjection(this, id, cap))
        SetProjCalc(id, cap);
}

void TSCTransformForm::btnProjRepClick()
{
    int id = fIdProjCalc;
    QString cap;
    if (ChooseProjection(this, id, cap))
        SetProjRep(id, cap);
}

void TSCTransformForm::btnCalcClick()
{
    // The button is disabled in this state, but the method is public and can be called without it.
    if (fIdProjCalc <= 0)
        return;
    SCGuarded([this] {
        // The points are gathered completely before AffTr is touched. If one row fails, the
        // exception leaves the previous transform, the fields and the result text unchanged.
        TRealPointsArr src, dst;
        {
            TSystemCoord sc(0, LocalCaption, QString(), 0, 1.0);
            sc.SetById(fIdProjCalc);
            for (int r = 0; r < PointsGrid->rowCount(); ++r) {
                const double lon = CellNumber(PointsGrid, r, 2), lat = CellNumber(PointsGrid, r, 3);
                TRealPoint p;
                // a point without a position would pull the fit towards (0, 0)
                if (!sc.TryToXY(lon, lat, p))
                    throw ESCConvertError(QStringLiteral("Контрольная точка %1 (Lon %2, Lat %3) не имеет положения в выбранной проекции!")
                                              .arg(r + 1)
                                              .arg(SCFloatToStr(lon), SCFloatToStr(lat)));
                src.push_back(TRealPoint{CellNumber(PointsGrid, r, 0), CellNumber(PointsGrid, r, 1)});
                dst.push_back(p);
            }
        }
        // AffTr is a member that outlives the click, so it is reset before each new fit.
        AffTr.Reset();
        AffTr.MapPoly(src, dst);
        const TXForm &xf = AffTr.GetTransform();
        // One table drives both outputs, so the result text and the fields of the other page
        // cannot differ. The values travel as float and are printed with about 15 digits: a
        // coefficient of 0.1 appears as 0.100000001490116.
        const std::pair<const char *, std::pair<float, QLineEdit *>> rows[] = {
            {"M11:", {xf.eM11, edM11}}, {"M12:", {xf.eM12, edM12}}, {"M21:", {xf.eM21, edM21}},
            {"M22:", {xf.eM22, edM22}}, {"dX:", {xf.eDx, edDX}},    {"dY:", {xf.eDy, edDY}},
        };
        QStringList lines;
        for (const auto &[cap, v] : rows) {
            const QString text = SCFloatToStr(double(v.first));
            lines << QString::fromLatin1(cap) + QLatin1Char(' ') + text;
            v.second->setText(text);
        }
        mmResult->setPlainText(lines.join(QLatin1Char('\n')));
    });
}

// Runs on every switch to the page, so the scale from the settings file replaces whatever was
// typed into edMP before. Without a path in StartOptions the file beside the executable is read,
// and a missing Scale gives 0.23.
void TSCTransformForm::ReprojectPageShow()
{
    const QString iniPath = StartOptions.iniPath.isEmpty()
                                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VLclient.ini"))
                                : StartOptions.iniPath;
    const TIniFile ini(iniPath);
    edMP->setText(SCFloatToStr(ini.ReadFloat(QStringLiteral("Grid"), QStringLiteral("Scale"), 0.23)));
}

// The fields may hold numbers in the locale's notation, but JSON numbers are written with a point
// whatever the locale. A unit transform gives
// {"M11":1,"M12":0,"M21":0,"M22":1,"MP":0.23,"dX":0,"dY":0}; QJsonObject keeps its keys sorted, so
// the order of the table does not matter.
QString TSCTransformForm::ReprojectParams() const
{
    QJsonObject o;
    const std::pair<const char *, QLineEdit *> keys[] = {{"M11", edM11}, {"M12", edM12}, {"M21", edM21}, {"M22", edM22},
                                                         {"dX", edDX},   {"dY", edDY},   {"MP", edMP}};
    for (const auto &[key, edit] : keys)
        o.insert(QLatin1String(key), StrToFloatAnySep(edit->text(), 0));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TSCTransformForm::btnReprojectClick()
{
    if (fIdProjRep <= 0)
        return;
    // The question comes before anything is sent, because the server changes the whole object and
    // the prompt itself calls this irreversible.
    if (!ShowRequest(QStringLiteral("Данная функция является необратимой!\nВы уверены, что необходимо произвести "
                                    "перепроецирование текущего объекта по заданным параметрам?")))
        return;
    ShowWait();
    try {
        const QString params = ReprojectParams();
        DM->cdsDop.Close();
        // No Open follows, unlike the list queries: no rows are read back from this call.
        DM->AppServer(QStringLiteral("SysCoord"), {fIdProjRep, params, 30});
        HideWait();
    } catch (...) {
        CloseWait();
        ShowMessage(QStringLiteral("Во время перепроецирования объекта возникла ошибка! Необходимо перезагрузить программу!"));
    }
    ShowMessage(QStringLiteral("Необходимо перезагрузить текущий объект!"));
}
