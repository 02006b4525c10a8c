/*
 * Shows, extends and shortens a waste element's list of classes or containers, both kinds sharing
 * one group and one dialog base. SetElement stores the element's id and reads its rows from the
 * server; adding runs the dialog, creates an entry, applies its value and reads the list again,
 * and deleting ends in the same reading. The grid nodes point into fRows, so the two are emptied
 * and filled together. The server answers pass through the shared dataset DM->cdsDop, which each
 * step closes when done.
 */
#include "cards/common/WasteList.h"
#include "cards/common/ElemCardForm.h"
#include "platform/ClientDataSet.h"
#include "platform/GridCompare.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/SocketConnection.h"
#include "platform/TreeGrid.h"
#include "print/report/VLReportDataSource.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

TWasteItemDialog::TWasteItemDialog(QWidget *Owner, const TTexts &Texts) : QDialog(Owner), fTexts(Texts)
{
    setWindowTitle(Texts.Caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *form = new QFormLayout(this);
    TypeCBox = new QComboBox(this);
    TypeCBox->setObjectName(QStringLiteral("TypeCBox"));
    QuantEdit = new QLineEdit(Texts.InitialQuant, this);
    QuantEdit->setObjectName(QStringLiteral("QuantEdit"));
    QuantEdit->setAlignment(Qt::AlignRight);
    // The field's kind follows the same flag that OkBtnClick parses by, so typing and checking
    // agree on whole or fractional values.
    if (Texts.WholeCount)
        MakeDigitsField(QuantEdit);
    else
        MakeFloatField(QuantEdit);
    form->addRow(Texts.TypeLabel, TypeCBox);
    form->addRow(Texts.QuantLabel, QuantEdit);
    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    for (QPushButton *b : {OkBtn, CancelBtn}) {
        // Without auto-default buttons QDialog presses none of them on Enter; the keys are handled
        // in eventFilter instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    form->addRow(buttons);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(TypeCBox), static_cast<QWidget *>(QuantEdit)})
        w->installEventFilter(this);
}

int TWasteItemDialog::exec()
{
    // The list is read here and not in the constructor because IdParent is assigned only after the
    // dialog has been made.
    FillClasses();
    return QDialog::exec();
}

bool TWasteItemDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    return RunCardKey(CardKeyOf(Watched, Event), [this] { OkBtnClick(); }, [this] { CancelBtnClick(); }, true);
}

void TWasteItemDialog::FillClasses()
{
    // Emptied first, so a second exec on the same dialog doesn't double the entries.
    TypeCBox->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(fTexts.Method, {0, IdParent, 9});
    ds.Open();
    // Closes the shared dataset on leaving, also when reading a row throws.
    TCloseOnExit closer{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        TypeCBox->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    // With nothing offered the index stays -1, and OkBtnClick then refuses with the NoType text.
    if (TypeCBox->count() > 0)
        TypeCBox->setCurrentIndex(0);
}

void TWasteItemDialog::OkBtnClick()
{
    const auto refuse = [](const QString &Text, QWidget *Focus) {
        ShowMessage(Text);
        Focus->setFocus();
    };
    if (TypeCBox->currentIndex() < 0)
        return refuse(fTexts.NoType, TypeCBox);
    const QString text = QuantEdit->text().trimmed();
    if (text.isEmpty())
        return refuse(fTexts.NoQuant, QuantEdit);
    bool ok = false;
    // Parsing follows the default locale, as the grid's display of volumes does: with a decimal
    // comma "2,5" is read as 2.5. For containers the same text fails toInt and is refused as no
    // whole number.
    const double value = fTexts.WholeCount ? double(QLocale().toInt(text, &ok)) : QLocale().toDouble(text, &ok);
    if (!ok)
        return refuse(fTexts.WholeCount ? QStringLiteral("\"%1\" не является целым числом").arg(text)
                                        : QStringLiteral("\"%1\" не является числом").arg(text),
                      QuantEdit);
    // Both results are stored before the check for a positive value, so they count only after exec
    // has returned 1.
    IdItem = TypeCBox->currentData().toInt();
    Quant = value;
    if (value <= 0)
        return refuse(QStringLiteral("Количество должно быть больше 0!"), QuantEdit);
    done(1);
}

void TWasteItemDialog::CancelBtnClick()
{
    // Neither 1 nor the 0 that QDialog gives when rejected; callers test for 1 and treat all else
    // as a cancel.
    done(2);
}

// The texts are given by position in the order of TTexts. The initial "0" is refused by the check
// for a value above zero, so a volume has to be typed.
TEditTKOTrashQuantForm::TEditTKOTrashQuantForm(QWidget *Owner)
    : TWasteItemDialog(Owner, {QStringLiteral("TKO_Types"), QStringLiteral("Объем отходов"), QStringLiteral("Класс отходов"),
                               QStringLiteral("Объем. м3"), QStringLiteral("0"), QStringLiteral("Не выбран класс отходов!"),
                               QStringLiteral("Не задан объем!"), false})
{
    setObjectName(QStringLiteral("TEditTKOTrashQuantForm"));
}

// The initial "1" is a valid count, so one container can be added by choosing its type alone; the
// final true asks for a whole number.
TEditTKOPlacedKonteinersForm::TEditTKOPlacedKonteinersForm(QWidget *Owner)
    : TWasteItemDialog(Owner, {QStringLiteral("TKO_KonteinerTypes"), QStringLiteral("Установленный контейнер"), QStringLiteral("Наименование"),
                               QStringLiteral("Количество"), QStringLiteral("1"), QStringLiteral("Не выбран тип контейнера!"),
                               QStringLiteral("Не задано количество!"), true})
{
    setObjectName(QStringLiteral("TEditTKOPlacedKonteinersForm"));
}

TWasteListGroup::TWasteListGroup(QWidget *Parent, TKind Kind, const QString &QuantCaption)
    : QGroupBox(Kind == TKind::Trash ? QStringLiteral("Отходы") : QStringLiteral("Контейнеры"), Parent), fKind(Kind)
{
    const bool trash = Kind == TKind::Trash;
    setObjectName(trash ? QStringLiteral("TrashGB") : QStringLiteral("KonteinersGB"));
    auto *v = new QVBoxLayout(this);
    TrashVST = new TTreeGrid(this);
    TrashVST->setObjectName(trash ? QStringLiteral("TrashVST") : QStringLiteral("KonteinersVST"));
    TrashVST->SetColumns({{trash ? QStringLiteral("Класс") : QStringLiteral("Наименование"), 200, TGridColumnType::Text},
                          {trash ? QuantCaption : QStringLiteral("Количество"), 110, trash ? TGridColumnType::Float : TGridColumnType::Integer,
                           Qt::AlignRight | Qt::AlignVCenter}});
    // The grid's own header sorting is off because HeaderClick sorts with a direction of its own;
    // the sections still have to be clickable for sectionClicked to arrive.
    TrashVST->HeaderSorting = false;
    TrashVST->OnGetText = [trash](TTreeNode *N, int Column) {
        const TTrashNode *r = N->DataAs<TTrashNode>();
        if (Column == 0)
            return r->Caption;
        // Fifteen significant digits show a volume such as 0.1 without the binary remainder; a
        // count is held as a double too but printed as a whole number.
        return trash ? QLocale().toString(r->Quant, 'g', 15) : QString::number(qint64(r->Quant));
    };
    TrashVST->OnCompareNodes = [](TTreeNode *A, TTreeNode *B, int Column) {
        const TTrashNode *a = A->DataAs<TTrashNode>(), *b = B->DataAs<TTrashNode>();
        return Column == 0 ? CompareStrValues(a->Caption, b->Caption) : CompareFloatValues(a->Quant, b->Quant);
    };
    TrashVST->header()->setSectionsClickable(true);
    connect(TrashVST->header(), &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
    v->addWidget(TrashVST, 1);
    auto *buttons = new QHBoxLayout;
    NewTrashBtn = new QPushButton(QStringLiteral("Добавить"), this);
    NewTrashBtn->setObjectName(trash ? QStringLiteral("NewTrashBtn") : QStringLiteral("NewKonteinerBtn"));
    NewTrashBtn->setToolTip(QStringLiteral("Добавить новый тип контейнера"));
    DelTrashBtn = new QPushButton(QStringLiteral("Удалить"), this);
    DelTrashBtn->setObjectName(trash ? QStringLiteral("DelTrashBtn") : QStringLiteral("DelKonteinerBtn"));
    DelTrashBtn->setToolTip(QStringLiteral("Удалить выбранный тип контейнеров"));
    for (QPushButton *b : {NewTrashBtn, DelTrashBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    connect(NewTrashBtn, &QPushButton::clicked, this, [this] { NewTrashBtnClick(); });
    connect(DelTrashBtn, &QPushButton::clicked, this, [this] { DelTrashBtnClick(); });
    // Returns a new dialog that the caller must delete; NewTrashBtnClick takes it into a
    // unique_ptr. The kind is captured by value, since the function is called long after the
    // constructor has ended.
    MakeDialog = [trash](QWidget *Owner) -> TWasteItemDialog * {
        if (trash)
            return new TEditTKOTrashQuantForm(Owner);
        return new TEditTKOPlacedKonteinersForm(Owner);
    };
}

QString TWasteListGroup::Method() const
{
    return fKind == TKind::Trash ? QStringLiteral("TKO_Types") : QStringLiteral("TKO_KonteinerTypes");
}

void TWasteListGroup::SetElement(int Id)
{
    fId = Id;
    LoadTrashList();
}

void TWasteListGroup::LoadTrashList()
{
    TWaitScope wait;
    TrashVST->BeginUpdate();
    // The grid goes before the rows, as its nodes hold pointers into fRows.
    TrashVST->Clear();
    fRows.clear();
    TClientDataSet &ds = DM->cdsDop;
    // Ends the grid update and closes the dataset on every way out, so an error during the reading
    // doesn't leave the grid locked in its update.
    struct TEnd
    {
        TTreeGrid *Grid;
        TClientDataSet &Ds;
        ~TEnd()
        {
            Grid->EndUpdate();
            Ds.Close();
        }
    } end{TrashVST, ds};
    ds.Close();
    DM->AppServer(Method(), {0, fId, 10});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        fRows.append(TTrashNode{ds.FieldByName(QStringLiteral("Id")).AsInteger(), ds.FieldByName(QStringLiteral("Caption")).AsString(),
                      ds.FieldByName(QStringLiteral("Quant")).AsFloat()});
    // Nodes are added only once fRows is complete: an append may move the vector's storage, and
    // pointers taken during the first loop would then dangle.
    for (TTrashNode &r : fRows)
        TrashVST->AddChild(nullptr, r.Id, &r);
    // A reading brings the rows in the server's order, so a sorting chosen earlier is applied
    // again.
    if (TrashVST->SortColumn() >= 0)
        TrashVST->SortTree(TrashVST->SortColumn(), TrashVST->SortDirection());
}

void TWasteListGroup::HeaderClick(int Column)
{
    // One direction serves both columns: from the initial ascending state a click on column 0
    // sorts descending, and a following click on column 1 sorts ascending.
    fSortOrder = fSortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    TrashVST->SortTree(Column, fSortOrder);
}

void TWasteListGroup::NewTrashBtnClick()
{
    std::unique_ptr<TWasteItemDialog> dialog(MakeDialog(window()));
    dialog->IdParent = fId;
    if (dialog->exec() != 1)
        return;
    const QString refused = QStringLiteral("Ошибка записи данных (Инфо)");
    TClientDataSet &ds = DM->cdsDop;
    bool stored = false;
    int created = 0;
    // Mode 11 makes the entry first and returns its id; the value then goes into the opened record
    // and is applied as an ordinary edit. A failure in between leaves created above 0 with stored
    // false, which is the case removed below.
    try {
        ds.Close();
        int elem = fId;
        created = DM->AppServer(Method(), {dialog->IdItem, VarRef(elem), 11}).toInt();
        ds.Open();
        ds.Edit();
        if (fKind == TKind::Trash)
            ds.FieldByName(QStringLiteral("Quant")).SetAsFloat(dialog->Quant);
        else
            ds.FieldByName(QStringLiteral("Quant")).SetAsInteger(int(dialog->Quant));
        ds.Post();
        stored = ApplyUpdatesOrShow(ds, refused);
        ds.Close();
    } catch (const ETextError &e) {
        ds.Close();
        qWarning("waste list entry not stored: %s", qPrintable(e.Text()));
        ShowMessage(refused);
    }
    // An entry made without its value goes again.
    if (!stored && created > 0) {
        // A failed removal is only logged, since the user has already been told that the entry was
        // not stored.
        try {
            DM->AppServer(Method(), {created, fId, 15});
        } catch (const ETextError &e) {
            qWarning("waste list entry not removed: %s", qPrintable(e.Text()));
        }
    }
    LoadTrashList();
}

void TWasteListGroup::DelTrashBtnClick()
{
    TTreeNode *n = TrashVST->FocusedNode();
    // Without a focused row, or with one lacking a server id, nothing is asked and nothing is
    // sent.
    if (!n || n->DataAs<TTrashNode>()->Id <= 0)
        return;
    const QString question = fKind == TKind::Trash ? QStringLiteral("Продолжить удаление записи?") : QStringLiteral("Продолжить удаление контейнера?");
    if (!ShowRequest(question))
        return;
    DM->AppServer(Method(), {n->DataAs<TTrashNode>()->Id, fId, 15});
    LoadTrashList();
}

void TWasteListGroup::SetLevel(int Level)
{
    setEnabled(Level > 0);
    NewTrashBtn->setEnabled(Level >= 2);
    DelTrashBtn->setEnabled(Level >= 2);
}

QVector<TTrashNode> TWasteListGroup::Rows() const
{
    // Taken from the grid's nodes because sorting moves those, while fRows keeps the order of the
    // last reading.
    QVector<TTrashNode> rows;
    for (int i = 0; i < TrashVST->TopCount(); ++i)
        rows << *TrashVST->TopNode(i)->DataAs<TTrashNode>();
    return rows;
}

std::shared_ptr<TReportRowFeed> TWasteListGroup::Feed() const
{
    QList<QStringList> rows;
    // Volumes are written with a decimal point here whatever the locale: 2.5 goes to the report as
    // "2.5" even where the grid shows "2,5".
    for (const TTrashNode &r : Rows())
        rows << QStringList{r.Caption, fKind == TKind::Trash ? QString::number(r.Quant, 'g', 15) : QString::number(qint64(r.Quant))};
    return ReportTableFeed({QStringLiteral("Class"), QStringLiteral("Volume")}, rows);
}
