/*
 * Runs the period list of a source in a network and decides which period's record the owner's
 * controls hold. The owner sets IdIstok and IdNetwork, then calls FillPeriods, which reads the
 * list, selects a row and passes its id to LoadShown. A user's choice goes through PeriodCBChange,
 * where SaveShown must succeed before LoadShown runs. A period that was added, dated or deleted
 * leads back to FillPeriods, so the list mirrors the server. These steps share the data set
 * DM->cdsDop, which is closed before each request.
 */
#include "cards/heat/SourcePeriods.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/SetPeriodForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFont>
#include <QHBoxLayout>
#include <QToolButton>

// Id 0 is the current record and ignores both dates. Otherwise the first ten characters are read
// as the date, which drops a time part: "2020-01-05T00:00:00" gives 05.01.2020. A date that cannot
// be read becomes empty text beside the dash.
QString SourcePeriodText(int IdPeriod, const QString &DateB, const QString &DateE)
{
    if (IdPeriod == 0)
        return QStringLiteral("Настоящее время");
    const auto shown = [](const QString &Iso) { return QDate::fromString(Iso.left(10), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy")); };
    return shown(DateB) + QStringLiteral(" - ") + shown(DateE);
}

TSourcePeriodsBox::TSourcePeriodsBox(QWidget *Parent, TSourcePeriodModes Modes)
    : QGroupBox(QStringLiteral("Период работы"), Parent), fModes(Modes)
{
    setObjectName(QStringLiteral("PeriodGB"));
    auto *periods = new QHBoxLayout(this);
    PeriodCB = new QComboBox(this);
    PeriodCB->setObjectName(QStringLiteral("PeriodCB"));
    QFont bold = PeriodCB->font();
    bold.setBold(true);
    PeriodCB->setFont(bold);
    periods->addWidget(PeriodCB, 1);
    const auto periodButton = [&](const char *Name, const char *Text, const char *Hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(QString::fromUtf8(Text));
        b->setToolTip(QString::fromUtf8(Hint));
        periods->addWidget(b);
        return b;
    };
    AddPeriodBtn = periodButton("AddPeriodBtn", "+", "Добавить новый период");
    EditPeriodBtn = periodButton("EditPeriodBtn", "...", "Редактировать текущий период");
    DelPeriodBtn = periodButton("DelPeriodBtn", "−", "Удалить текущий период");
    connect(PeriodCB, &QComboBox::currentIndexChanged, this, [this] { PeriodCBChange(); });
    connect(AddPeriodBtn, &QToolButton::clicked, this, [this] { AddPeriodBtnClick(); });
    connect(EditPeriodBtn, &QToolButton::clicked, this, [this] { EditPeriodBtnClick(); });
    connect(DelPeriodBtn, &QToolButton::clicked, this, [this] { DelPeriodBtnClick(); });
}

int TSourcePeriodsBox::SelectedPeriod() const
{
    // -1 stands for no selection, because 0 is already the id of the current record.
    return PeriodCB->currentIndex() < 0 ? -1 : PeriodCB->currentData().toInt();
}

void TSourcePeriodsBox::SelectShown()
{
    // The flag makes PeriodCBChange ignore this selection. Without it, putting the old row back
    // would try to save and load again.
    fSwitching = true;
    PeriodCB->setCurrentIndex(PeriodCB->findData(Shown));
    fSwitching = false;
}

int TSourcePeriodsBox::FillPeriods(int IdPeriod, QDate Inside)
{
    fSwitching = true;
    PeriodCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, 0, fModes.List});
    ds.Open();
    // Row 0 stays selected when neither the id nor the date finds a match.
    int select = 0;
    {
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const int id = ds.FieldByName("IdPeriod").AsInteger();
            const QString b = ds.FieldByName("DateB").AsString(), e = ds.FieldByName("DateE").AsString();
            PeriodCB->addItem(SourcePeriodText(id, b, e), id);
            if (Inside.isValid()) {
                // The date strictly inside the period; the last such one wins.
                const QDate db = QDate::fromString(b.left(10), Qt::ISODate), de = QDate::fromString(e.left(10), Qt::ISODate);
                // Both bounds are excluded: for 01.01.2020 - 31.12.2020 the date 02.01.2020
                // matches, 01.01.2020 does not. The current record (id 0) never matches by date.
                if (id > 0 && db.isValid() && de.isValid() && db < Inside && Inside < de)
                    select = PeriodCB->count() - 1;
            } else if (id == IdPeriod) {
                select = PeriodCB->count() - 1;
            }
        }
    }
    PeriodCB->setCurrentIndex(PeriodCB->count() > 0 ? select : -1);
    fSwitching = false;
    // Called directly, since the flag kept the selection change from doing it; an empty list
    // passes -1. Nothing is saved here, so callers store the shown record beforehand.
    if (LoadShown)
        LoadShown(SelectedPeriod());
    return PeriodCB->count();
}

void TSourcePeriodsBox::PeriodCBChange()
{
    if (fSwitching)
        return;
    // A shown record that cannot be written stays shown.
    if (SaveShown && !SaveShown()) {
        // The list has already moved to the new row when the signal arrives, so it is moved back
        // to match the controls.
        SelectShown();
        return;
    }
    try {
        if (LoadShown)
            LoadShown(SelectedPeriod());
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

void TSourcePeriodsBox::AddPeriodBtnClick()
{
    // Saved first, because the refill after a successful creation loads another record into the
    // owner's controls.
    if (SaveShown && !SaveShown())
        return;
    TSetPeriodForm dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        DatePeriod(0, fModes.Create, &dialog);
}

void TSourcePeriodsBox::EditPeriodBtnClick()
{
    const int id = SelectedPeriod();
    // Excludes both the current record (0) and an empty selection (-1).
    if (id >= 1 && (!SaveShown || SaveShown()))
        DatePeriod(id, fModes.Dates, nullptr);
}

// With Dates given they are written straight into the row; with null the user is asked first.
void TSourcePeriodsBox::DatePeriod(int IdPeriod, int Mode, TSetPeriodForm *Dates)
{
    TClientDataSet &ds = DM->cdsDop;
    try {
        ds.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, IdPeriod, Mode});
        ds.Open();
        {
            TCloseOnExit closer{ds};
            ds.Edit();
            // A new period is requested with id 0, so its real id is taken from the row for
            // FillPeriods to select.
            IdPeriod = ds.FieldByName("IdPeriod").AsInteger();
            // A period's dates are asked for with the stored ones preset.
            TSetPeriodForm asked(this);
            if (!Dates) {
                asked.DateBDTP->setDate(QDate::fromString(ds.FieldByName("DateB").AsString().left(10), Qt::ISODate));
                asked.DateEDTP->setDate(QDate::fromString(ds.FieldByName("DateE").AsString().left(10), Qt::ISODate));
                if (asked.exec() != QDialog::Accepted) {
                    ds.Cancel();
                    return;
                }
                // The dialog asked is declared outside this branch, so the pointer is still valid
                // when the dates are read below.
                Dates = &asked;
            }
            ds.FieldByName("DateB").SetAsString(Dates->DateBDTP->date().toString(Qt::ISODate));
            ds.FieldByName("DateE").SetAsString(Dates->DateEDTP->date().toString(Qt::ISODate));
            ds.Post();
            if (ds.ApplyUpdates(-1) >= 1) {
                ShowMessage(QStringLiteral("Проблемы сохранения данных по периоду!"));
                return;
            }
        }
        // Stands after the inner block, so the closer has finished with cdsDop before the refill
        // opens it again.
        FillPeriods(IdPeriod);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

void TSourcePeriodsBox::DelPeriodBtnClick()
{
    const int id = SelectedPeriod();
    if (id < 1 || !ShowRequest(QStringLiteral("Удаление текущей записи по периоду. Продолжить?")))
        return;
    try {
        DM->cdsDop.Close();
        DM->AppServer(QStringLiteral("IstokNetworkParams"), {IdIstok, IdNetwork, id, fModes.Delete});
        // The controls now hold the record of a deleted period, so no period counts as shown until
        // LoadShown sets one.
        Shown = -1;
        FillPeriods(0);
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
}

// Server errors go to the log with the method's name and the user sees only Failed; an empty
// result ends in the same message. When a record exists, WriteFieldsOrShow alone decides the
// result.
bool WriteSourceRecord(TClientDataSet &Ds, const QString &Method, const QVector<TServerArg> &Args, const QMap<QString, QVariant> &Values,
                       const QString &Failed)
{
    try {
        Ds.Close();
        DM->AppServer(Method, Args);
        Ds.Open();
        TCloseOnExit closer{Ds};
        if (!Ds.IsEmpty())
            return WriteFieldsOrShow(Ds, Values, Failed);
    } catch (const ETextError &e) {
        qWarning("%s: %s", qUtf8Printable(Method), qUtf8Printable(e.Text()));
    }
    ShowMessage(Failed);
    return false;
}
