/*
 * A common dialog for exporting element types to files, with the format left to derived classes.
 * On first show it lists the types that OffersType and the network both allow; the export then
 * calls ExportType for each ticked row, with a path, an area and a contour. List rows and fTypes
 * run in parallel, so a row number is enough to find its type.
 */
#include "exchange/forms/ExportTypesForm.h"
#include "exchange/ExchangeIO.h"
#include "exchange/ExchangeWidgets.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Empty by default, in which case the system's folder dialog is used; a function set here replaces
// it.
std::function<QString(QWidget *Owner)> TExportTypesForm::ChooseFolder;

TExportTypesForm::TExportTypesForm(const QString &Caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(Caption);
    // The dialog deletes itself on closing, so it must be created with new and not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    // The network is fixed when the dialog is created, so a later change of the active one does
    // not alter the list or the export. The contour, by contrast, is read at the moment of export.
    if (ObjectsManadger)
        fNetwork = ObjectsManadger->ActiveNetwork;

    FolderEdit = new QLineEdit(this);
    FolderEdit->setObjectName(QStringLiteral("FolderEdit"));
    FolderEdit->setReadOnly(true);
    FolderSB = ListButton(this, "FolderSB", "Выбор папки для сохранения файлов экспорта", QStyle::SP_DirOpenIcon);

    auto *layersGB = new QGroupBox(QStringLiteral("Слои"), this);
    LayersCLB = new QListWidget(layersGB);
    LayersCLB->setObjectName(QStringLiteral("LayersCLB"));
    CheckAllSB = ListButton(layersGB, "CheckAllSB", "Отметить все элементы в списке", QStyle::SP_DialogApplyButton);
    UnCheckAllSB = ListButton(layersGB, "UnCheckAllSB", "Снять отметку со всех элементов в списке", QStyle::SP_DialogResetButton);
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(CheckAllSB);
    listButtons->addWidget(UnCheckAllSB);
    listButtons->addStretch();
    auto *layersLay = new QHBoxLayout(layersGB);
    layersLay->addWidget(LayersCLB, 1);
    layersLay->addLayout(listButtons);

    auto *areaGB = new QGroupBox(QStringLiteral("Область экспорта"), this);
    AreaRG = new QButtonGroup(this);
    AreaAllRB = new QRadioButton(QStringLiteral("Вся схема"), areaGB);
    AreaKonturRB = new QRadioButton(QStringLiteral("Текущий контур"), areaGB);
    AreaSelectedRB = new QRadioButton(QStringLiteral("Выделенное"), areaGB);
    auto *areaLay = new QVBoxLayout(areaGB);
    // The ids follow the order of the buttons: 0 for the whole scheme, 1 for the current contour,
    // 2 for the selection. ExportType receives this number as its area, so reordering the buttons
    // changes what is exported.
    int id = 0;
    for (QRadioButton *b : {AreaAllRB, AreaKonturRB, AreaSelectedRB}) {
        AreaRG->addButton(b, id++);
        areaLay->addWidget(b);
    }
    AreaAllRB->setChecked(true);

    ExportBtn = new QPushButton(QStringLiteral("Экспорт"), this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    ExportBtn->setEnabled(false);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Папка"), this));
    folderRow->addWidget(FolderEdit, 1);
    folderRow->addWidget(FolderSB);
    fOptionsRow = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ExportBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(folderRow);
    lay->addWidget(layersGB, 1);
    lay->addWidget(areaGB);
    lay->addLayout(fOptionsRow);
    lay->addLayout(bottom);
    resize(420, 520);

    connect(FolderSB, &QToolButton::clicked, this, [this] { FolderSBClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(CheckAllSB, &QToolButton::clicked, this, [this] { CheckAllSBClick(); });
    connect(UnCheckAllSB, &QToolButton::clicked, this, [this] { UnCheckAllSBClick(); });
}

// The list is filled on first show rather than in the constructor, where a virtual OffersType call
// would not yet reach the derived class. The flag keeps the user's ticks when the dialog is hidden
// and shown again.
void TExportTypesForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TExportTypesForm::FormShow()
{
    LayersCLB->clear();
    fTypes.clear();
    for (const TSelObjects &s : std::as_const(SelObjects)) {
        if (!OffersType(s.ObjType) || !ObjTypes()[s.ObjType].AllowInNet(fNetwork.Base))
            continue;
        auto *it = new QListWidgetItem(s.ObjCap, LayersCLB);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Checked);
        // Added together with the list item, under the same conditions, so that fTypes[row]
        // matches the row.
        fTypes.push_back(s.ObjType);
    }
}

void TExportTypesForm::FolderSBClick()
{
    const QString dir = ChooseFolder ? ChooseFolder(this)
                                     : QFileDialog::getExistingDirectory(this, QStringLiteral("Выберите каталог"), FolderEdit->text());
    if (dir.isEmpty())
        return;
    // The path is cleaned before the separator is added, so it ends in exactly one: "/tmp/out/"
    // and "/tmp/out" both give "/tmp/out/".
    FolderEdit->setText(QDir::toNativeSeparators(QDir::cleanPath(dir)) + QDir::separator());
    ExportBtn->setEnabled(!FolderEdit->text().isEmpty());
}

// Exports the ticked types one after another. Nothing is written without an active network. An
// exception ends the loop, so later types are not exported, while files already written remain.
void TExportTypesForm::ExportBtnClick()
{
    if (fNetwork.Id <= 0) {
        ShowMessage(QStringLiteral("Не выбран активный слой сетей!"));
        return;
    }
    const QString folder = QDir::fromNativeSeparators(FolderEdit->text());
    const int area = AreaRG->checkedId();
    const int kontur = ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
    QString error;
    {
        TWaitScope wait;
        try {
            for (int row = 0; row < LayersCLB->count(); ++row) {
                if (LayersCLB->item(row)->checkState() != Qt::Checked)
                    continue;
                const TObjTypeParams &type = ObjTypes()[fTypes[row]];
                // A type without an object array is passed over silently.
                if (TSchemObjectsArr *arr = type.ObjectsArr.get())
                    ExportType(*arr, FileInFolder(folder, type.Cap), area, kontur);
            }
        } catch (const std::exception &e) {
            // The text is kept and shown after the wait scope has ended.
            error = ErrorTextOf(e);
        }
    }
    ShowMessage(QStringLiteral("Экспорт данных закончен!"));
    if (!error.isEmpty())
        ShowMessage(error);
}

void TExportTypesForm::CheckAllSBClick()
{
    SetListChecked(LayersCLB, true);
}

void TExportTypesForm::UnCheckAllSBClick()
{
    SetListChecked(LayersCLB, false);
}
