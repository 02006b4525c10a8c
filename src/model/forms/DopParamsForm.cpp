/*
 * Lets the user list, add, edit and delete parameters of an element type, all through the server
 * command "DopParams" and the shared dataset DM->cdsDop. The command's last argument picks the
 * action: 0 lists, 1 creates, 2 fetches one and 3 deletes. The first argument is the type's code
 * for 0 and 1, but the parameter's id for 2 and 3. The list window passes type and id to the modal
 * dialog, which stores the row itself; the window then reloads its list and the metadata.
 */
#include "model/forms/DopParamsForm.h"
#include "model/MetaElements.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The position in this list is the number stored in "aType", so "дата" is 2. Reordering would
// change the meaning of stored parameters, and a sixth kind also needs a wider limit in FormShow.
QStringList DopParamTypeCaptions()
{
    return {QStringLiteral("строковый"), QStringLiteral("числовой"), QStringLiteral("дата"), QStringLiteral("логическое"),
            QStringLiteral("список")};
}

// The lines "Red", "A|B" and a blank one give |Red|#|A||B|. Inner bars are doubled before the
// enclosing ones are added, so the two can be told apart. Only blank lines give an empty text.
QString DopParamListText(const QStringList &Lines)
{
    QStringList values;
    for (const QString &l : Lines)
        if (!l.trimmed().isEmpty())
            values << QLatin1Char('|') + QString(l).replace(QLatin1Char('|'), QStringLiteral("||")) + QLatin1Char('|');
    return values.join(QLatin1Char('#'));
}

// ---------------------------------------------------------------------------------------------
// TEditDopParamForm
// ---------------------------------------------------------------------------------------------

TEditDopParamForm::TEditDopParamForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("EditDopParamForm"));
    setWindowTitle(QStringLiteral("Пользовательский параметр"));
    CapEdit = new QLineEdit(this);
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    ParamTypeCB = new QComboBox(this);
    ParamTypeCB->setObjectName(QStringLiteral("ParamTypeCB"));
    // The starting "0" lets a new parameter pass the number check in OkBtnClick without the user
    // typing an order.
    OrderEdit = new QLineEdit(QStringLiteral("0"), this);
    OrderEdit->setObjectName(QStringLiteral("OrderEdit"));
    MakeDigitsField(OrderEdit);
    ListValuesMemo = new QPlainTextEdit(this);
    ListValuesMemo->setObjectName(QStringLiteral("ListValuesMemo"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    form->addRow(QStringLiteral("Тип параметра"), ParamTypeCB);
    form->addRow(QStringLiteral("Порядковый номер"), OrderEdit);
    form->addRow(QStringLiteral("Значения для списка"), ListValuesMemo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    // Slots run inside RunShowingErrors because an exception must not escape into Qt's event loop.
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The stored values are read here and not in the constructor, since the caller sets Id only after
// the dialog is built.
void TEditDopParamForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    RunShowingErrors([this] { FormShow(); });
}

// The kinds are filled anew each time, so a repeated show does not double them. With Id 0 the
// server is not asked, and the fields keep what they hold.
void TEditDopParamForm::FormShow()
{
    ParamTypeCB->clear();
    ParamTypeCB->addItems(DopParamTypeCaptions());
    ParamTypeCB->setCurrentIndex(0);
    if (Id != 0) {
        // The dataset is shared with the list window, so it is closed before the command sets up
        // another request.
        TClientDataSet &ds = DM->cdsDop;
        TCloseOnExit closing{ds};
        ds.Close();
        DM->AppServer(QStringLiteral("DopParams"), {Id, CurrObjectId, 0, 2});
        ds.Open();
        if (!ds.IsEmpty()) {
            CapEdit->setText(ds.FieldByName(u"Cap").AsString());
            // A stored kind outside 0 to 4 is pulled to the nearest end, 7 to 4 and -1 to 0, so
            // the box always has a selection; OK would then store that shown kind.
            ParamTypeCB->setCurrentIndex(std::clamp(ds.FieldByName(u"aType").AsInteger(), 0, 4));
            OrderEdit->setText(QString::number(ds.FieldByName(u"OrderNum").AsInteger()));
            ListValuesMemo->setPlainText(ListValuesFromText(ds.FieldByName(u"ListValues").AsString()).join(QLatin1Char('\n')));
        }
    }
    CapEdit->setFocus();
}

// Both checks come before the first server call, so a rejected input leaves the server untouched
// and the dialog open with the faulty field focused.
void TEditDopParamForm::OkBtnClick()
{
    if (CapEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование параметра"));
        CapEdit->setFocus();
        return;
    }
    bool ok = false;
    // An empty field, or a number too large for int such as 3000000000, fails here just as text
    // would.
    const int order = OrderEdit->text().trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Порядковый номер должен быть целым числом"));
        OrderEdit->setFocus();
        return;
    }
    TClientDataSet &ds = DM->cdsDop;
    {
        TCloseOnExit closing{ds};
        ds.Close();
        // A new parameter is requested by type and an existing one by its own id. Either way the
        // answer is opened as a row to edit, so the code below serves both cases.
        if (Id == 0)
            DM->AppServer(QStringLiteral("DopParams"), {ElemType, CurrObjectId, 0, 1});
        else
            DM->AppServer(QStringLiteral("DopParams"), {Id, CurrObjectId, 0, 2});
        ds.Open();
        ds.Edit();
        // For a new parameter this is where the dialog learns the id, from the row the server
        // returned.
        Id = ds.FieldByName(u"Id").AsInteger();
        // The caption is stored as typed; trimming served only the check for blank text.
        ds.FieldByName(u"Cap").SetAsString(CapEdit->text());
        ds.FieldByName(u"aType").SetAsInteger(ParamTypeCB->currentIndex());
        ds.FieldByName(u"OrderNum").SetAsInteger(order);
        ds.FieldByName(u"ListValues").SetAsString(DopParamListText(ListValuesMemo->toPlainText().split(QLatin1Char('\n'))));
        ds.Post();
        ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"));
    }
    // An exception above skips this and keeps the dialog open. A refused update does not, and the
    // list that the caller reloads then shows what the server really holds.
    accept();
}

// ---------------------------------------------------------------------------------------------
// TDopParamsForm
// ---------------------------------------------------------------------------------------------

TDopParamsForm::TDopParamsForm(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("DopParamsForm"));
    setWindowTitle(QStringLiteral("Пользовательские параметры"));
    ElemTypeCB = new QComboBox(this);
    ElemTypeCB->setObjectName(QStringLiteral("ElemTypeCB"));
    ParamsLB = new QListWidget(this);
    ParamsLB->setObjectName(QStringLiteral("ParamsLB"));
    auto button = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        return b;
    };
    AddBtn = button("AddBtn", QStringLiteral("Добавить"), QStringLiteral("Добавить новый параметр"));
    EditBtn = button("EditBtn", QStringLiteral("Изменить"), QStringLiteral("Редактировать выбранный параметр"));
    DeleteBtn = button("DeleteBtn", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранный параметр"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Тип элемента"), this));
    top->addWidget(ElemTypeCB, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(EditBtn);
    buttons->addWidget(DeleteBtn);
    buttons->addStretch();
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    all->addWidget(ParamsLB, 1);
    resize(460, 420);
    // Type 0 is left out. Each entry carries the type's TypeInd as data, since that code and not
    // the position in the box goes to the server.
    for (int t = 1; t < ObjTypesCount; ++t) {
        const TObjTypeParams &p = ObjTypes()[TObjType(t)];
        ElemTypeCB->addItem(p.Cap, p.TypeInd);
    }
    connect(ElemTypeCB, &QComboBox::currentIndexChanged, this, [this] { RunShowingErrors([this] { LoadList(); }); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { AddBtnClick(); }); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { DeleteBtnClick(); }); });
    connect(ParamsLB, &QListWidget::itemDoubleClicked, this, [this] { RunShowingErrors([this] { EditBtnClick(); }); });
    // The signal is blocked so that setting the index starts no load of its own; the explicit
    // LoadList below does the single first load.
    ElemTypeCB->blockSignals(true);
    ElemTypeCB->setCurrentIndex(0);
    ElemTypeCB->blockSignals(false);
    RunShowingErrors([this] { LoadList(); });
}

// Returns -1 when nothing is selected, which LoadList and AddBtnClick test for before they go to
// the server.
int TDopParamsForm::SelectedType() const
{
    return ElemTypeCB->currentIndex() >= 0 ? ElemTypeCB->currentData().toInt() : -1;
}

// The list is emptied first, so without a selected type, or after a failed request, no parameters
// of the previous type stay visible.
void TDopParamsForm::LoadList()
{
    ParamsLB->clear();
    const int type = SelectedType();
    if (type < 0)
        return;
    ShowWait();
    // A destructor hides the wait window on an exception as well as on the normal way out.
    struct Hide
    {
        ~Hide() { HideWait(); }
    } hide;
    TClientDataSet &ds = DM->cdsDop;
    TCloseOnExit closing{ds};
    ds.Close();
    DM->AppServer(QStringLiteral("DopParams"), {type, CurrObjectId, 0, 0});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto *item = new QListWidgetItem(QStringLiteral("%1: %2").arg(ds.FieldByName(u"OrderNum").AsInteger()).arg(ds.FieldByName(u"Cap").AsString()));
        // The id travels with the entry because the text, such as "3: Diameter", holds only order
        // and caption; editing and deleting read it from here.
        item->setData(Qt::UserRole, ds.FieldByName(u"Id").AsInteger());
        ParamsLB->addItem(item);
    }
}

// Both fields must be set before exec, as showing the dialog already reads Id. On cancel neither
// the list nor the metadata is touched. The reload starts only after the dialog has finished with
// the shared dataset.
void TDopParamsForm::OpenParam(int ParamId)
{
    TEditDopParamForm f(this);
    f.ElemType = SelectedType();
    f.Id = ParamId;
    if (f.exec() != QDialog::Accepted)
        return;
    LoadList();
    MetaElements.UpdateUserParams(f.ElemType);
}

void TDopParamsForm::AddBtnClick()
{
    // The id 0 makes the dialog create a parameter instead of fetching one.
    if (SelectedType() >= 0)
        OpenParam(0);
}

// Also serves the double click on an entry; without a current entry nothing happens.
void TDopParamsForm::EditBtnClick()
{
    if (QListWidgetItem *item = ParamsLB->currentItem())
        OpenParam(item->data(Qt::UserRole).toInt());
}

// The missing entry is tested before the question, so the user is not asked about nothing.
void TDopParamsForm::DeleteBtnClick()
{
    QListWidgetItem *item = ParamsLB->currentItem();
    if (!item || !ShowRequest(QStringLiteral("Удаление текущего параметра. Продолжить?")))
        return;
    // The server comes first: if the call throws, the entry stays in the list and the metadata is
    // not refreshed.
    DM->AppServer(QStringLiteral("DopParams"), {item->data(Qt::UserRole).toInt(), CurrObjectId, 0, 3});
    // Deleting a QListWidgetItem also takes it out of its list, so no reload is needed.
    delete item;
    MetaElements.UpdateUserParams(SelectedType());
}

// The window is built anew on each call of the action and destroyed when it closes, so it always
// starts at the first type with a fresh list.
void InstallDopParams()
{
    MainHooks.Actions[QStringLiteral("acDopParams")] = [] {
        TDopParamsForm f(QApplication::activeWindow());
        f.exec();
    };
}
