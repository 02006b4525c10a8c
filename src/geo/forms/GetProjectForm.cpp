/*
 * Lets the user pick a coordinate system through two linked lists or by an EPSG code looked up on
 * the server. Choosing a category refills fEntries and cbProj together, row for row, so the combo
 * index doubles as the index into fEntries. The server queries share the DM data sets, so one
 * result must be read out before the next query starts. IdProj carries the wanted system in, is
 * replaced by a successful code search and ends as the choice made with OK.
 */
#include "geo/forms/GetProjectForm.h"
#include "shell/server/ClientDataModul.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

TGetProjectForm::TGetProjectForm(QWidget *parent) : TSCDialog(parent)
{
    setObjectName(QStringLiteral("GetProjectForm"));
    setWindowTitle(QStringLiteral("Проекции"));
    cbCategory = new QComboBox(this);
    cbProj = new QComboBox(this);
    cbProj->setEditable(true);
    // Typed text must not add rows of its own, because row i of cbProj has to stay fEntries[i].
    cbProj->setInsertPolicy(QComboBox::NoInsert);
    edProjText = new QLineEdit(this);
    edProjText->setReadOnly(true);
    edEPSG = new QLineEdit(this);
    // Nine digits at most keep the code within int: 999999999 is below 2147483647.
    edEPSG->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edEPSG));
    edEPSG->installEventFilter(this);
    btnSearch = SCToolButton(this, "Поиск проекции по коду EPSG", QStyle::SP_FileDialogContentsView);

    auto *epsgRow = new QHBoxLayout;
    epsgRow->addWidget(edEPSG);
    epsgRow->addWidget(btnSearch);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Категория"), cbCategory);
    form->addRow(QStringLiteral("Проекция"), cbProj);
    form->addRow(QString(), edProjText);
    form->addRow(QStringLiteral("EPSG"), epsgRow);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(520, 180);

    // fLoading mutes this handler while the code itself fills or moves the category list.
    connect(cbCategory, &QComboBox::currentIndexChanged, this, [this] {
        if (!fLoading)
            SCGuarded([this] { LoadSystems(); });
    });
    connect(cbProj, &QComboBox::currentIndexChanged, this, [this] { UpdateProjText(); });
    connect(cbProj, &QComboBox::editTextChanged, this, [this] { UpdateProjText(); });
    connect(btnSearch, &QToolButton::clicked, this, [this] { btnSearchClick(); });
}

TGetProjectForm::~TGetProjectForm() = default;

// Enter in the EPSG field starts the search and is swallowed here; passed on, it would reach the
// dialog, where Enter normally presses the default button.
bool TGetProjectForm::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == edEPSG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnSearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void TGetProjectForm::FormShow()
{
    SCGuarded([this] {
        ShowWait();
        // The first addItem makes row 0 current, which would run LoadSystems in the middle of the
        // loop and close the very cdsDop being read.
        fLoading = true;
        cbCategory->clear();
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {0, 0, 10});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            cbCategory->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(),
                                ds.FieldByName(QStringLiteral("Id")).AsInteger());
        if (cbCategory->count() > 0)
            cbCategory->setCurrentIndex(0);
        fLoading = false;
        // No category has the id -1, so Preselect sees a mismatch and loads the systems even if
        // the category row does not move.
        fLoadedCategory = -1;
        if (IdProj == 0)
            LoadSystems();
        HideWait();
        if (IdProj >= 0)
            Preselect();
    });
    // Repeated for the case where the guarded block failed before its own reset; otherwise
    // category changes would stay ignored.
    fLoading = false;
}

void TGetProjectForm::LoadSystems()
{
    fEntries.clear();
    cbProj->clear();
    const int idCat = cbCategory->currentIndex() >= 0 ? cbCategory->currentData().toInt() : 0;
    fLoadedCategory = idCat;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("SysCoord"), {idCat, 0, 1});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto sc = std::make_unique<TSystemCoord>(ds.FieldByName(QStringLiteral("Id")).AsInteger(),
                                                 ds.FieldByName(QStringLiteral("Caption")).AsString(),
                                                 ds.FieldByName(QStringLiteral("Proj4")).AsString(),
                                                 ds.FieldByName(QStringLiteral("Code")).AsInteger(), 1.0);
        // Adding the first row already fires UpdateProjText while fEntries is still empty; the
        // size check in SelectedSystem covers that moment.
        cbProj->addItem(sc->Caption);
        fEntries.push_back(std::move(sc));
    }
    cbProj->setCurrentIndex(fEntries.empty() ? -1 : 0);
    // Called directly because row 0 is usually current by now, and setting the same index sends no
    // signal.
    UpdateProjText();
}

void TGetProjectForm::Preselect(int idCategory)
{
    if (IdProj < 0)
        return;
    if (idCategory < 0) {
        TClientDataSet &ds = DM->cdsSpisok;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {IdProj, 0, 2});
        ds.Open();
        idCategory = ds.IsEmpty() ? 0 : ds.FieldByName(QStringLiteral("IdCategory")).AsInteger();
    }
    const int idx = cbCategory->findData(idCategory);
    // The handler is muted so that the systems are loaded once, below, and only when the category
    // differs from the one already loaded. An unknown category leaves the current row in place.
    fLoading = true;
    if (idx >= 0)
        cbCategory->setCurrentIndex(idx);
    fLoading = false;
    const int current = cbCategory->currentIndex() >= 0 ? cbCategory->currentData().toInt() : 0;
    if (current != fLoadedCategory)
        LoadSystems();
    for (size_t i = 0; i < fEntries.size(); ++i)
        if (fEntries[i]->Id == IdProj) {
            cbProj->setCurrentIndex(int(i));
            break;
        }
    UpdateProjText();
}

const TSystemCoord *TGetProjectForm::SelectedSystem() const
{
    const int i = cbProj->currentIndex();
    // The combo is editable, so the index can still point at a row whose caption the user has
    // typed over; such text counts as no selection. The returned pointer lives only until the next
    // LoadSystems.
    if (i < 0 || i >= int(fEntries.size()) || cbProj->currentText() != cbProj->itemText(i))
        return nullptr;
    return fEntries[size_t(i)].get();
}

void TGetProjectForm::UpdateProjText()
{
    const TSystemCoord *sc = SelectedSystem();
    edProjText->setText(sc ? sc->ProjSTR : QString());
}

void TGetProjectForm::btnSearchClick()
{
    bool ok = false;
    const int code = edEPSG->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Проекция не найдена!"));
        return;
    }
    SCGuarded([this, code] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {code, 0, 5});
        ds.Open();
        if (ds.IsEmpty()) {
            ShowMessage(QStringLiteral("Проекция не найдена!"));
            return;
        }
        ds.First();
        IdProj = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        // Both fields are taken from cdsDop before Preselect runs, since LoadSystems reuses that
        // data set.
        Preselect(ds.FieldByName(QStringLiteral("IdCategory")).AsInteger());
    });
}

void TGetProjectForm::btnOkClick()
{
    if (const TSystemCoord *sc = SelectedSystem()) {
        IdProj = sc->Id;
        CapProj = sc->Caption;
    } else {
        // Without a matching entry, OK means the local system: id 0 with its fixed caption.
        IdProj = 0;
        CapProj = QStringLiteral("Локальная");
    }
    accept();
}

// The caller's variables are written only after OK, so a cancelled dialog leaves them untouched
// even if a search changed the form's IdProj.
bool ChooseProjection(QWidget *parent, int &IdProj, QString &CapProj)
{
    TGetProjectForm f(parent);
    f.IdProj = IdProj;
    if (f.exec() != QDialog::Accepted)
        return false;
    IdProj = f.IdProj;
    CapProj = f.CapProj;
    return true;
}
