/*
 * Edits the eight numbers of one diameter row through the shared dataset DM->cdsSpisok. LoadData
 * reads the row with server mode 14; SaveData checks the texts, opens either that row (mode 14) or
 * a freshly created one (mode 13), writes the numbers into it and applies the updates. Edits,
 * captions and dataset fields are tied together by position alone. Id and IdTab have to be set
 * before FormShow and before OK.
 */
#include "refbooks/DiamValuesEditForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/PipeBookCalls.h"
#include "shell/server/ClientDataModul.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace {
// The dataset field of each edit, in the edits' order.
const char *const kDiamFields[] = {"DiamU", "DiamIsol", "DiamN", "DiamV", "DiamE", "Stenka", "Sechenie", "HD"};
} // namespace

TDiamValuesEditForm::TDiamValuesEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("DiamValuesEditForm"));
    // Addresses of the members, because the edits do not exist until the loop makes them. All the
    // arrays go by one order: index 5 is TolStenkaEdit here, the wall thickness caption below and
    // the field Stenka in kDiamFields.
    QLineEdit **edits[] = {&DiamUEdit, &DiamIsolEdit, &DiamNEdit, &DiamVEdit, &DiamEEdit, &TolStenkaEdit, &AreaEdit, &HDEdit};
    const char *const names[] = {"DiamUEdit", "DiamIsolEdit", "DiamNEdit", "DiamVEdit", "DiamEEdit", "TolStenkaEdit", "AreaEdit", "HDEdit"};
    const QString captions[] = {QStringLiteral("Условный проход, мм"),
                                QStringLiteral("Диаметр наружный по изоляции, мм"),
                                QStringLiteral("Диаметр наружный, мм"),
                                QStringLiteral("Диаметр внутренний, мм"),
                                QStringLiteral("Эквивалентный диаметр, мм"),
                                QStringLiteral("Толщина стенки, мм"),
                                QStringLiteral("Площадь попер. сечения в свету, м2"),
                                QStringLiteral("H/D")};
    auto *form = new QFormLayout;
    for (int i = 0; i < 8; ++i) {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(names[i]));
        e->setAlignment(Qt::AlignRight);
        MakeFloatField(e);
        *edits[i] = e;
        form->addRow(captions[i], e);
    }
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(400, sizeHint().height());
}

void TDiamValuesEditForm::FormShow()
{
    RunShowingErrors([this] { LoadData(); });
}

void TDiamValuesEditForm::LoadData()
{
    // A new row has nothing to read, so its edits keep the "0" they were made with.
    if (Id <= 0)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    CallUchDiametrs(Id, IdTab, 14);
    ds.Open();
    TCloseOnExit close{ds};
    QLineEdit *const edits[] = {DiamUEdit, DiamIsolEdit, DiamNEdit, DiamVEdit, DiamEEdit, TolStenkaEdit, AreaEdit, HDEdit};
    for (int i = 0; i < 8; ++i)
        edits[i]->setText(FloatFieldText(ds.FieldByName(QString::fromLatin1(kDiamFields[i])).AsFloat()));
}

bool TDiamValuesEditForm::SaveData()
{
    const QString inner = DiamVEdit->text().trimmed();
    if (inner.isEmpty() || inner == QLatin1String("0")) {
        ShowMessage(QStringLiteral("Необходимо указать внутренний диаметр!"));
        return false;
    }
    QLineEdit *const edits[] = {DiamUEdit, DiamIsolEdit, DiamNEdit, DiamVEdit, DiamEEdit, TolStenkaEdit, AreaEdit, HDEdit};
    double values[8];
    // All eight texts are converted before the server is called, so a refused text creates no row.
    // An emptied edit does not convert and is refused too.
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        values[i] = QLocale().toDouble(edits[i]->text().trimmed(), &ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Не корректные данные"));
            edits[i]->setFocus();
            return false;
        }
    }
    TClientDataSet &ds = DM->cdsSpisok;
    int newId = 0;
    // Mode 13 creates the row on the server and gives its id in newId. For an existing row newId
    // stays 0, so a failed save below removes only a row made here.
    if (Id != 0)
        CallUchDiametrs(Id, IdTab, 14);
    else
        CallUchDiametrs(0, IdTab, 13, QString(), &newId);
    ds.Open();
    TCloseOnExit close{ds};
    if (ds.IsEmpty()) {
        ShowMessage(QStringLiteral("Ошибка сохранения!"));
        return false;
    }
    const int rowId = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    ds.Edit();
    for (int i = 0; i < 8; ++i)
        ds.FieldByName(QString::fromLatin1(kDiamFields[i])).SetAsFloat(values[i]);
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"))) {
        // A new row that could not be written is not left behind empty.
        if (newId > 0)
            CallUchDiametrs(newId, IdTab, 15);
        return false;
    }
    // Set only once the updates went through; after a failed save a new row still has Id 0.
    Id = rowId;
    return true;
}

void TDiamValuesEditForm::btnOkClick()
{
    bool ok = false;
    // An exception leaves ok false, so the dialog stays open with the typed texts.
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}
