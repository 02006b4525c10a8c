/*
 * Edits a test record held in two data sets: the base dialog's set carries the common fields and
 * the kind, and DM->cdsDop carries the measurements. The constructor turns the entries of
 * TestPages() into stack pages, and loading and saving later walk the entry of the current kind,
 * finding its edits by control name. fTip ties these together, since it chooses the page, goes
 * into the server arguments and is written to the record. SetObjType has to fill the kind list
 * before a new record loads, because that record takes its kind from the list's current item.
 */
#include "cards/electric/journals/EL_EditTest.h"
#include "cards/electric/journals/TestKinds.h"
#include "platform/ClientDataSet.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

TEl_EditTestForm::TEl_EditTestForm(QWidget *Parent)
    : TElRecordDialog(Parent, QStringLiteral("Паспорт: Испытание"),
                      {{"Дата", "DateOpenDTP", TElCtl::DateTime, "aDate"},
                       {"Исполнитель", "ExecutorEdit", TElCtl::Edit, "Executor"},
                       {"Заключение составил", "PrepareEdit", TElCtl::Edit, "Prepare"},
                       {"Заключение", "InfoMemo", TElCtl::Memo, "Info"},
                       {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditTestForm"));
    TipCB = new QComboBox(this);
    TipCB->setObjectName(QStringLiteral("TipCB"));
    fForm->insertRow(1, QStringLiteral("Тип"), TipCB);
    ParamsPC = new QStackedWidget(this);
    ParamsPC->setObjectName(QStringLiteral("ParamsPC"));
    fForm->insertRow(2, ParamsPC);
    for (const TTestPage &p : TestPages()) {
        auto *page = new QWidget(ParamsPC);
        page->setObjectName(QLatin1String(p.Page));
        auto *form = new QFormLayout(page);
        // Created at the first device field, so a page without such fields gets no empty box;
        // later device fields of the page join the same box.
        QFormLayout *device = nullptr;
        for (const TMeasureField &f : p.Fields) {
            auto *e = new QLineEdit(page);
            e->setObjectName(QLatin1String(f.Control));
            if (f.Kind == TMeasureKind::Number)
                MakeFloatField(e);
            else if (f.Kind == TMeasureKind::Digits)
                MakeDigitsField(e);
            // The key is the control name alone, across pages, so names must be unique over
            // TestPages(): a repeated name would replace the earlier edit.
            fMeasures.insert(QLatin1String(f.Control), e);
            if (f.Device) {
                if (!device) {
                    auto *box = new QGroupBox(QStringLiteral("Прибор"), page);
                    device = new QFormLayout(box);
                    form->addRow(box);
                }
                device->addRow(QString::fromUtf8(f.Label), e);
            } else {
                auto *label = new QLabel(QString::fromUtf8(f.Label), page);
                label->setWordWrap(true);
                form->addRow(label, e);
            }
        }
        fPageIndex.insert(p.Code, ParamsPC->addWidget(page));
    }
    // The item data is an index into TestKinds(), not a kind code. Clearing the list sends -1,
    // which is ignored like the changes made under fSettingTip.
    connect(TipCB, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (fSettingTip || i < 0)
            return;
        SetTip(TestKinds().at(TipCB->itemData(i).toInt()).Code);
    });
    resize(424, 643);
}

QLineEdit *TEl_EditTestForm::Measure(const QString &Control) const
{
    return fMeasures.value(Control);
}

// Choosing the first item under the guard leaves fTip and the page as they were; for a new record
// LoadOwn passes that choice to SetTip.
void TEl_EditTestForm::SetObjType(TObjType Value)
{
    fObjType = Value;
    fSettingTip = true;
    TipCB->clear();
    const QVector<TTestKind> &kinds = TestKinds();
    for (int i = 0; i < kinds.size(); ++i)
        if (kinds[i].ObjType == Value)
            TipCB->addItem(QString::fromUtf8(kinds[i].Caption), i);
    TipCB->setCurrentIndex(TipCB->count() > 0 ? 0 : -1);
    fSettingTip = false;
}

void TEl_EditTestForm::SetTip(int Value)
{
    if (Value == fTip)
        return;
    fTip = Value;
    fSettingTip = true;
    for (int i = 0; i < TipCB->count(); ++i)
        if (TestKinds().at(TipCB->itemData(i).toInt()).Code == Value) {
            TipCB->setCurrentIndex(i);
            break;
        }
    fSettingTip = false;
    if (fPageIndex.contains(Value))
        ParamsPC->setCurrentIndex(fPageIndex.value(Value));
}

QVector<TServerArg> TEl_EditTestForm::Args(int RecId, int Mode) const
{
    return {RecId, IdParent, IdSchem, ObjectArg(), fTip, Mode};
}

// Sends 0 as the kind, because the stored kind is known once LoadOwn has read Tip.
QVector<TServerArg> TEl_EditTestForm::ReadArgs() const
{
    return {Id, IdParent, IdSchem, ObjectArg(), 0, ReadMode()};
}

void TEl_EditTestForm::LoadOwn(TClientDataSet &Set)
{
    if (Id < 1) {
        const int i = TipCB->currentIndex();
        if (i >= 0)
            SetTip(TestKinds().at(TipCB->itemData(i).toInt()).Code);
        return;
    }
    SetTip(Set.FieldByName("Tip").AsInteger());
    TipCB->setEnabled(false);
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    dop.Open();
    if (const TTestPage *p = TestPageOf(fTip); p && !dop.IsEmpty())
        for (const TMeasureField &f : p->Fields) {
            QLineEdit *e = fMeasures.value(QLatin1String(f.Control));
            e->setText(dop.FieldByName(QLatin1String(f.Field)).AsString());
            // Remembers the text as the edit shows it, so reformatting by the edit does not count
            // as a change in SaveMore.
            fMeasuresLoaded.insert(QLatin1String(f.Control), e->text());
        }
}

void TEl_EditTestForm::WriteOwn(TClientDataSet &Set, bool New)
{
    if (New || Set.FieldByName("Tip").AsInteger() != fTip)
        Set.FieldByName("Tip").SetAsInteger(fTip);
}

bool TEl_EditTestForm::SaveMore(bool)
{
    const TTestPage *p = TestPageOf(fTip);
    if (!p)
        return true;
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    dop.Open();
    if (dop.IsEmpty())
        return true;
    dop.Edit();
    for (const TMeasureField &f : p->Fields) {
        const QString control = QLatin1String(f.Control);
        const QString text = fMeasures.value(control)->text();
        // A new record has no remembered texts, so its fields are all written, empty ones
        // included. For a stored one, "5" left as "5" is skipped and "5" changed to "7" is
        // written.
        if (fMeasuresLoaded.contains(control) && fMeasuresLoaded.value(control) == text)
            continue;
        dop.FieldByName(QLatin1String(f.Field)).SetAsString(text);
    }
    dop.Post();
    if (!ApplyUpdatesOrShow(dop, kElSaveError))
        return false;
    // Reached after a successful save; a failed one keeps the old texts, so the next attempt
    // writes the same changes again.
    for (const TMeasureField &f : p->Fields)
        fMeasuresLoaded.insert(QLatin1String(f.Control), fMeasures.value(QLatin1String(f.Control))->text());
    return true;
}
