/*
 * Defines the masters' list window with its branch and department filter, and the matching edit
 * dialog. MastersBookDef describes columns, fields and server calls for both; its custom place
 * field puts a similar pair of boxes into the dialog. The boxes are filled through FillZOZU over
 * the shared dataset DM->cdsDop, and a department list depends on the branch selected, so branches
 * are filled first. Entry 0 stands for no choice, which SelectedKey turns into key 0. Changing a
 * filter box does not reload the grid by itself; RefreshBtn does.
 */
#include "refbooks/MastersForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/RefBookBooks.h"
#include "refbooks/RefBooks.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kNotSet = QStringLiteral("Не задано");

// Refills Box from ZOZU(Key, "", Mode) after "Не задано"; selects Wanted, else the old index.
void FillZOZU(QComboBox *Box, const QVariant &Key, int Mode, bool Ask, qint64 Wanted)
{
    const int before = Box->currentIndex();
    // Clearing and refilling would otherwise emit currentIndexChanged and run BranchCBChange, with
    // a department query for a half-filled branch box.
    QSignalBlocker block(Box);
    Box->clear();
    Box->addItem(kNotSet, QVariant::fromValue<qint64>(0));
    if (Ask) {
        // The dataset is shared, so it is closed before the request and again by the guard below,
        // which also runs when reading a row throws.
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("ZOZU"), {TServerArg(Key), TServerArg(QString()), TServerArg(Mode)});
        ds.Open();
        struct TClose
        {
            TClientDataSet &ds;
            ~TClose() { ds.Close(); }
        } close{ds};
        for (ds.First(); !ds.Eof(); ds.Next())
            Box->addItem(ds.FieldByName(QStringLiteral("Name")).AsString(),
                         QVariant::fromValue<qint64>(ds.FieldByName(QStringLiteral("MUID")).AsLargeInt()));
    }
    // Keys are stored and sought as qint64, so findData compares like with like. A wanted key that
    // is found wins; otherwise the old index stays if it still fits, else "Не задано" is selected:
    // old index 3 in a box refilled with 2 entries falls to 0.
    const int found = Wanted != 0 ? Box->findData(QVariant::fromValue<qint64>(Wanted)) : -1;
    Box->setCurrentIndex(found >= 0 ? found : before >= 0 && before < Box->count() ? before : 0);
}

// The masters' place: the branch and department boxes.
QWidget *MakeMastersPlace(QWidget *Parent)
{
    // The object names set here are the link to PlaceBox and TEditMastersForm, which find the
    // boxes by them. The boxes stay empty until InitNew or Load fills them.
    auto *panel = new QWidget(Parent);
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    auto *branch = new QComboBox(panel);
    branch->setObjectName(QStringLiteral("BranchCB"));
    auto *department = new QComboBox(panel);
    department->setObjectName(QStringLiteral("DepartmentCB"));
    form->addRow(QStringLiteral("Филиал"), branch);
    form->addRow(QStringLiteral("Предприятие"), department);
    return panel;
}

QComboBox *PlaceBox(QWidget *Panel, const char *Name)
{
    return Panel->findChild<QComboBox *>(QString::fromLatin1(Name));
}
} // namespace

qint64 SelectedKey(const QComboBox *Box)
{
    // Covers both index 0, the unset entry, and -1, a box with nothing selected.
    return Box->currentIndex() > 0 ? Box->currentData().value<qint64>() : 0;
}

void FillBranches(QComboBox *Box, qint64 Key)
{
    FillZOZU(Box, 0, 1, true, Key);
}

void FillDepartments(QComboBox *Box, const QComboBox *Branches, qint64 Key)
{
    // A key goes to the server as its full decimal text.
    const qint64 branch = SelectedKey(Branches);
    // With no branch chosen the server is not asked and the box holds "Не задано" alone.
    FillZOZU(Box, QString::number(branch), 2, branch != 0, Key);
}

TRefBookDef MastersBookDef()
{
    TRefBookDef d;
    d.Name = QStringLiteral("TMastersForm");
    d.ListCaption = QStringLiteral("Мастера");
    d.DialogCaption = QStringLiteral("Редактирование текущей записи");
    d.Method = QStringLiteral("Masters");
    d.Args = [](int Id, int Mode) { return QVariantList{Id, 0, Mode}; };
    d.Modes = {0, 1, 2, 4, QStringLiteral("cdsSpisok")};
    d.AccessKey = QStringLiteral("Spravochnik_Masters");
    d.SearchKey = TSearchKey::NoPreview;
    d.DeleteButton = QStringLiteral("Удаление");
    d.Columns = {{QStringLiteral("Фамилия, имя, отчество"), 180, QStringLiteral("FIO")},
                 {QStringLiteral("Должность"), 160, QStringLiteral("Dolgnost")},
                 {QStringLiteral("Филиал"), 160, QStringLiteral("BranchCap")},
                 {QStringLiteral("Предприятие"), 160, QStringLiteral("DepartmentCap")},
                 {QStringLiteral("Сокращенно ФП"), 100, QStringLiteral("Short")}};
    // One custom field stands for two values of the row, Branch and Department, so it brings its
    // own fill, load and save functions.
    TRefField place;
    place.Caption = QStringLiteral("Подразделение");
    place.Kind = TRefFieldKind::Custom;
    place.Create = MakeMastersPlace;
    place.InitNew = [](QWidget *w) {
        FillBranches(PlaceBox(w, "BranchCB"), 0);
        FillDepartments(PlaceBox(w, "DepartmentCB"), PlaceBox(w, "BranchCB"), 0);
    };
    place.Load = [](QWidget *w, TClientDataSet &Row) {
        const qint64 branch = Row.FieldByName(QStringLiteral("Branch")).AsLargeInt();
        const qint64 department = Row.FieldByName(QStringLiteral("Department")).AsLargeInt();
        // The branch goes first, because FillDepartments reads the selection just made; in the
        // reverse order the department would be sought in the list of the branch selected before.
        FillBranches(PlaceBox(w, "BranchCB"), branch);
        FillDepartments(PlaceBox(w, "DepartmentCB"), PlaceBox(w, "BranchCB"), department);
    };
    place.Save = [](QWidget *w, TClientDataSet &Row) {
        Row.FieldByName(QStringLiteral("Branch")).SetAsLargeInt(SelectedKey(PlaceBox(w, "BranchCB")));
        Row.FieldByName(QStringLiteral("Department")).SetAsLargeInt(SelectedKey(PlaceBox(w, "DepartmentCB")));
    };
    d.Fields = {{QStringLiteral("Фамилия, имя, отчество"), QStringLiteral("FIO")},
                {QStringLiteral("Должность"), QStringLiteral("Dolgnost")},
                place,
                {QStringLiteral("Сокращение"), QStringLiteral("Short")}};
    return d;
}

TMastersForm::TMastersForm(QWidget *Owner) : TRefBookForm(MastersBookDef(), Owner)
{
    BranchCB = new QComboBox(this);
    BranchCB->setObjectName(QStringLiteral("BranchCB"));
    DepartmentCB = new QComboBox(this);
    DepartmentCB->setObjectName(QStringLiteral("DepartmentCB"));
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), this);
    RefreshBtn->setToolTip(QStringLiteral("Обновить данные"));
    RefreshBtn->setAutoDefault(false);
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Филиал"), this));
    filter->addWidget(BranchCB, 1);
    filter->addWidget(new QLabel(QStringLiteral("Предприятие"), this));
    filter->addWidget(DepartmentCB, 1);
    filter->addWidget(RefreshBtn);
    // The cast holds only while the base form's layout is a QVBoxLayout; index 0 puts the filter
    // above what the base has laid out.
    static_cast<QVBoxLayout *>(layout())->insertLayout(0, filter);
    connect(BranchCB, &QComboBox::currentIndexChanged, this, [this] { RunShowingErrors([this] { BranchCBChange(); }); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshBtnClick(); }); });
}

void TMastersForm::showEvent(QShowEvent *event)
{
    if (!fFilled) {
        // Set before the queries, so a failed fill is not repeated on a later show.
        fFilled = true;
        RunShowingErrors([this] {
            FillBranches(BranchCB, 0);
            FillDepartments(DepartmentCB, BranchCB, 0);
        });
    }
    TRefBookForm::showEvent(event);
}

void TMastersForm::BranchCBChange()
{
    // Reset first, because FillZOZU keeps the old index when no key is wanted: entry 2 of the
    // former branch would otherwise turn into whatever stands at 2 in the new list.
    DepartmentCB->setCurrentIndex(0);
    FillDepartments(DepartmentCB, BranchCB, 0);
}

void TMastersForm::RefreshBtnClick()
{
    FillGrid();
}

bool TMastersForm::TakeRow(TClientDataSet &Row)
{
    // A chosen department decides alone, without a look at the branch; with neither chosen every
    // row passes.
    const qint64 branch = SelectedKey(BranchCB), department = SelectedKey(DepartmentCB);
    if (department != 0)
        return Row.FieldByName(QStringLiteral("Department")).AsLargeInt() == department;
    return branch == 0 || Row.FieldByName(QStringLiteral("Branch")).AsLargeInt() == branch;
}

std::unique_ptr<TRefBookDialog> TMastersForm::MakeDialog(int Id)
{
    return std::make_unique<TEditMastersForm>(this, Id);
}

TEditMastersForm::TEditMastersForm(QWidget *Owner, int Id) : TRefBookDialog(MastersBookDef(), Owner, Id, 0)
{
    setObjectName(QStringLiteral("TEditMastersForm"));
    // The boxes come from the definition's Create function, so the base constructor must already
    // have built them. The blocker in FillZOZU keeps a later Load from setting off the handler
    // connected here.
    BranchCB = findChild<QComboBox *>(QStringLiteral("BranchCB"));
    DepartmentCB = findChild<QComboBox *>(QStringLiteral("DepartmentCB"));
    connect(BranchCB, &QComboBox::currentIndexChanged, this, [this] { RunShowingErrors([this] { BranchCBChange(); }); });
}

void TEditMastersForm::BranchCBChange()
{
    // As in the list window, the old position must not carry over into another branch's
    // departments.
    DepartmentCB->setCurrentIndex(0);
    FillDepartments(DepartmentCB, BranchCB, 0);
}

void RegisterMastersBook()
{
    // The factory's second argument is not used by this window.
    RegisterRefBookWindow(QStringLiteral("TMastersForm"), [](QWidget *Owner, int) -> QDialog * { return new TMastersForm(Owner); });
}
