/*
 * Drives an element import dialog whose file format is supplied by a subclass. The chosen element
 * type decides Fields, and each field holds a text template that the user edits or loads from a
 * parameter set file. LoadFile has the subclass read the file and fills Columns, which the
 * template editor then offers. ImportBtnClick takes a source from the subclass and passes it with
 * Fields to RunImport. Fields is the shared state: ShowFields redraws the tree from it, and the
 * row order must match it.
 */
#include "exchange/forms/ImportForm.h"
#include "exchange/ExchangeWidgets.h"
#include "exchange/forms/ImportTextEditForm.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "schemcore/ModelMessages.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kParamSetFilter = QStringLiteral("Набор параметров (*.json)");
}

std::function<QString(QWidget *Owner, bool Save, const QString &Filter)> TImportForm::ChooseFile;

TImportForm::TImportForm(const QString &Caption, const QString &OpenHint, const QString &Filter, QWidget *parent)
    : QDialog(parent), fFilter(Filter)
{
    // The window deletes itself on close, so it has to be created with new, and a caller's pointer
    // to it dies with the close.
    setWindowTitle(Caption);
    setAttribute(Qt::WA_DeleteOnClose);

    ObjTypeCB = new QComboBox(this);
    ObjTypeCB->setObjectName(QStringLiteral("ObjTypeCB"));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    OpenBtn = new QToolButton(this);
    OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
    OpenBtn->setText(QStringLiteral("Обзор"));
    OpenBtn->setToolTip(OpenHint);

    auto *paramsGB = new QGroupBox(QStringLiteral("Параметры"), this);
    ParamsVST = new TTreeGrid(paramsGB);
    ParamsVST->setObjectName(QStringLiteral("ParamsVST"));
    ParamsVST->SetColumns({{QStringLiteral("Параметр"), 220}, {QStringLiteral("Значение"), 220}});
    // Sorting stays off because a row's index is used as the index into Fields; a reordered tree
    // would make EditTemplate change the wrong field.
    ParamsVST->HeaderSorting = false;
    ParamsVST->OnGetHint = [](TTreeNode *Node, int Column) { return Node->Value(Column).toString(); };
    // Only the value column opens the editor. The index is passed on instead of the node because
    // ShowFields rebuilds the tree after an edit.
    ParamsVST->OnDblClick = [this](const TTreeHitInfo &Hit) {
        if (Hit.Node && Hit.Column == 1)
            EditTemplate(Hit.Node->Index());
    };
    SaveParamsBtn = ListButton(paramsGB, "SaveParamsBtn", "Сохранить набор параметров в файл", QStyle::SP_DialogSaveButton);
    LoadParamsBtn = ListButton(paramsGB, "LoadParamsBtn", "Загрузить набор параметров из файла", QStyle::SP_DialogOpenButton);
    auto *paramButtons = new QVBoxLayout;
    paramButtons->addWidget(SaveParamsBtn);
    paramButtons->addWidget(LoadParamsBtn);
    paramButtons->addStretch();
    auto *paramsLay = new QHBoxLayout(paramsGB);
    paramsLay->addWidget(ParamsVST, 1);
    paramsLay->addLayout(paramButtons);

    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    ImportBtn = new QPushButton(QStringLiteral("Импорт"), this);
    ImportBtn->setObjectName(QStringLiteral("ImportBtn"));
    // Stays disabled until LoadFile succeeds, and a later failed load disables it again.
    ImportBtn->setEnabled(false);
    auto *resultsGB = new QGroupBox(QStringLiteral("Результаты импорта"), this);
    ResultsLB = new QListWidget(resultsGB);
    ResultsLB->setObjectName(QStringLiteral("ResultsLB"));
    (new QVBoxLayout(resultsGB))->addWidget(ResultsLB);

    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Тип элемента"), this));
    typeRow->addWidget(ObjTypeCB, 1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл"), this));
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(OpenBtn);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(new QLabel(QStringLiteral("Состояние:"), this));
    stateRow->addWidget(StateLabel, 1);
    stateRow->addWidget(ImportBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(typeRow);
    lay->addLayout(fileRow);
    lay->addWidget(paramsGB, 2);
    lay->addLayout(stateRow);
    lay->addWidget(resultsGB, 1);
    resize(560, 600);

    // The combo box reports index -1 when it becomes empty, and there is no item data to read
    // then.
    connect(ObjTypeCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            SetActiveObj(ObjTypeCB->itemData(i).toInt());
    });
    connect(OpenBtn, &QToolButton::clicked, this, [this] { OpenBtnClick(); });
    connect(SaveParamsBtn, &QToolButton::clicked, this, [this] { SaveParamsBtnClick(); });
    connect(LoadParamsBtn, &QToolButton::clicked, this, [this] { LoadParamsBtnClick(); });
    connect(ImportBtn, &QPushButton::clicked, this, [this] { ImportBtnClick(); });
}

TImportForm::~TImportForm()
{
    // The destructor body runs while the members of this class still exist; the tree itself is
    // deleted later, with the other child widgets.
    ParamsVST->Clear();
}

void TImportForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog gets a show event each time it is shown again. Filling the list only once keeps the
    // chosen type and its templates.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TImportForm::FormShow()
{
    // Without an ObjectsManadger the base is -1, both here and in SetActiveObj.
    const int base = ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1;
    // Signals are blocked while the list is refilled, so the first type is activated by the direct
    // call below and the fields are built once. If no type is allowed, fObjType stays obNil and
    // ImportBtnClick does nothing.
    const QSignalBlocker block(ObjTypeCB);
    ObjTypeCB->clear();
    for (int t = 1; t <= 45; ++t) {
        const TObjTypeParams &p = ObjTypes()[TObjType(t)];
        if (p.AllowInNet(base))
            ObjTypeCB->addItem(p.Cap, p.TypeInd);
    }
    if (ObjTypeCB->count() > 0) {
        ObjTypeCB->setCurrentIndex(0);
        SetActiveObj(ObjTypeCB->itemData(0).toInt());
    }
}

void TImportForm::SetActiveObj(int Value)
{
    // Value is the TypeInd kept as item data, not the TObjType used to index ObjTypes(). The field
    // list is built anew with empty templates, so calling this even for the current type discards
    // what was entered.
    fActiveObj = Value;
    fObjType = GetObjTypeByTypeInd(Value);
    Fields = ImportFieldsOf(Value, ObjectsManadger ? ObjectsManadger->ActiveNetwork.Base : -1);
    ShowFields();
}

void TImportForm::ShowFields()
{
    ParamsVST->BeginUpdate();
    ParamsVST->Clear();
    // Rows are added in the order of Fields, which makes the node index equal the field index.
    // Each MetaField must be non-null here.
    for (int i = 0; i < int(Fields.size()); ++i) {
        TTreeNode *n = ParamsVST->AddChild(nullptr, i, nullptr);
        ParamsVST->SetValue(n, 0, Fields[size_t(i)].MetaField->Cap);
        ParamsVST->SetValue(n, 1, Fields[size_t(i)].Value);
    }
    ParamsVST->EndUpdate();
}

QString TImportForm::AskFile(bool Save, const QString &Filter)
{
    if (ChooseFile)
        return ChooseFile(this, Save, Filter);
    return Save ? QFileDialog::getSaveFileName(this, QString(), QString(), Filter) : QFileDialog::getOpenFileName(this, QString(), QString(), Filter);
}

void TImportForm::OpenBtnClick()
{
    const QString path = AskFile(false, fFilter);
    if (!path.isEmpty())
        LoadFile(path);
}

void TImportForm::LoadFile(const QString &Path)
{
    FileEdit->setText(Path);
    QString error;
    bool ok = false;
    try {
        // Drops the last four characters, so "plan.mif" is read as "plan"; the filter has to offer
        // extensions of three letters. The reader may return false or throw, and both end in the
        // same error state.
        ok = ReadFile(Path.left(Path.size() - 4), error);
    } catch (const std::exception &e) {
        error = ErrorTextOf(e);
    }
    // After a failure the names of the previous file are cleared too, so the template editor does
    // not offer them.
    Columns = ok ? FileColumns() : QStringList();
    ImportBtn->setEnabled(ok);
    StateLabel->setText(ok ? QStringLiteral("Файл загружен") : QStringLiteral("Ошибка загрузки файла!"));
    StateLabel->setToolTip(error);
    if (!ok)
        AddMessageLine(QStringLiteral("Ошибка загрузки файла %1: %2").arg(Path, error));
    // Rebuilds the fields of the current type, which empties the templates; a parameter set
    // therefore has to be loaded after the file.
    SetActiveObj(fActiveObj);
}

void TImportForm::EditTemplate(int Field)
{
    if (Field < 0 || Field >= int(Fields.size()))
        return;
    TImportTextEditForm editor(this);
    editor.params = Columns;
    editor.Settext(Fields[size_t(Field)].Value);
    // Any result other than 1 leaves the template unchanged.
    if (editor.exec() != 1)
        return;
    Fields[size_t(Field)].Value = editor.Gettext();
    ShowFields();
}

void TImportForm::SaveParamsBtnClick()
{
    const QString path = AskFile(true, kParamSetFilter);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write keeps an existing set intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ParamSetText(fActiveObj, Fields)) < 0 || !f.commit())
        ShowMessage(QStringLiteral("Не удалось записать файл набора параметров: %1").arg(path));
}

void TImportForm::LoadParamsBtnClick()
{
    const QString path = AskFile(false, kParamSetFilter);
    if (path.isEmpty())
        return;
    QFile f(path);
    TImportParamSet set;
    // The checks run from left to right: the size is limited to 16 MB before the whole file is
    // taken into memory, and parsing comes last.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024 || !ReadParamSet(f.readAll(), set)) {
        ShowMessage(QStringLiteral("Файл набора параметров не прочитан: %1").arg(path));
        return;
    }
    // Switching the type must come before ApplyParamSet, because the index change runs
    // SetActiveObj and replaces Fields. With an unlisted type the current one stays and only
    // matching field codes are filled; with the same type, fields the set does not name keep their
    // templates.
    const int row = ObjTypeCB->findData(set.ActObj);
    if (row >= 0 && row != ObjTypeCB->currentIndex())
        ObjTypeCB->setCurrentIndex(row);
    ApplyParamSet(set, Fields);
    ShowFields();
}

void TImportForm::ImportBtnClick()
{
    ResultsLB->clear();
    // The source reads from the file the subclass holds open and lives only for this call. It is
    // null when no file is open.
    std::unique_ptr<TImportSource> source = Source();
    if (!source || fObjType == obNil)
        return;
    const int object = ObjectsManadger ? ObjectsManadger->ActiveObject.Id : 0;
    QStringList lines;
    QString error;
    {
        // The scope ends before ShowMessage below, so the wait state is over when the message
        // appears.
        TWaitScope wait;
        try {
            // The lines are assigned only when the run returns; after an exception the list stays
            // empty and the message alone reports it.
            lines = RunImport(*source, fObjType, Fields, object, ServerImportCalls());
        } catch (const std::exception &e) {
            error = ErrorTextOf(e);
        }
    }
    ResultsLB->addItems(lines);
    // Called after a failure too, since elements made before the exception are already in the
    // loaded schematic.
    CallHook(MainServices.UpdateSchemWindows);
    if (!error.isEmpty())
        ShowMessage(error);
}
