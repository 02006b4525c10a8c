/*
 * Reads and writes single layer rows through the shared dataset DM->cdsDop and runs the
 * scale-limit dialog on top of that. OpenLayerRow fetches a row by id and leaves the dataset open;
 * the functions here then close it with TCloseOnExit. A save edits the row, posts it and applies
 * the updates, and when that fails the pending change is cancelled. The layer object in memory
 * takes the new limits only after the row is stored, so the two do not drift apart.
 */
#include "layers/EditElemsLayer.h"
#include "layers/VLLayers.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The result is the shared dataset itself, so another call closes and refills what an earlier
// caller still holds: finish with one row before opening the next. Throws when no row comes back.
TClientDataSet &OpenLayerRow(int Id)
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("SchemLayers"), {Id, 0, QString(), 3});
    ds.Open();
    if (ds.IsEmpty())
        throw EDatabaseError(QStringLiteral("Слой не найден на сервере!"));
    return ds;
}

bool StoreLayerParams(int Id, const QString &Params, const QString &FailMessage)
{
    TClientDataSet &ds = OpenLayerRow(Id);
    TCloseOnExit close{ds};
    ds.Edit();
    ds.FieldByName(QStringLiteral("Params")).SetAsString(Params);
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, FailMessage)) {
        ds.CancelUpdates();
        return false;
    }
    return true;
}

namespace {

// The limit typed in an edit; raises when it is not a whole number.
int LimitOf(const QLineEdit *Edit)
{
    bool ok = false;
    // The validator lets through an empty text and ten digits of any value, so both are caught
    // here: toInt fails on the empty text and above 2147483647, for example on 9999999999.
    const int v = Edit->text().trimmed().toInt(&ok);
    if (!ok || v < 0)
        throw ETextError(QStringLiteral("\"%1\" не является допустимым целым числом!").arg(Edit->text()));
    return v;
}

QLineEdit *LimitEdit(QWidget *Owner)
{
    auto *e = new QLineEdit(QStringLiteral("0"), Owner);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), e));
    return e;
}

} // namespace

TEditElemsLayerForm::TEditElemsLayerForm(QWidget *parent)
    : TLayerDialog(parent, QStringLiteral("EditElemsLayerForm"), QStringLiteral("Слой элементов"))
{
    auto *group = new QGroupBox(QStringLiteral("Пределы отображения (масштаб)"), this);
    MinScaleEdit = LimitEdit(group);
    MaxScaleEdit = LimitEdit(group);
    auto *limits = new QHBoxLayout(group);
    limits->addWidget(new QLabel(QStringLiteral("Мин"), group));
    limits->addWidget(MinScaleEdit);
    limits->addWidget(new QLabel(QStringLiteral("Макс"), group));
    limits->addWidget(MaxScaleEdit);
    auto *body = new QVBoxLayout;
    body->addWidget(group);
    SetBody(body);
}

void TEditElemsLayerForm::FormShow()
{
    if (!Layer)
        return;
    TClientDataSet &ds = OpenLayerRow(Layer->Id());
    TCloseOnExit close{ds};
    MinScaleEdit->setText(QString::number(ds.FieldByName(QStringLiteral("MinScale")).AsInteger()));
    MaxScaleEdit->setText(QString::number(ds.FieldByName(QStringLiteral("MaxScale")).AsInteger()));
}

void TEditElemsLayerForm::OkBtnClick()
{
    if (!Layer)
        return;
    // both limits are read before anything is stored
    const int minS = LimitOf(MinScaleEdit);
    const int maxS = LimitOf(MaxScaleEdit);
    TClientDataSet &ds = OpenLayerRow(Layer->Id());
    TCloseOnExit close{ds};
    ds.Edit();
    ds.FieldByName(QStringLiteral("MinScale")).SetAsInteger(minS);
    ds.FieldByName(QStringLiteral("MaxScale")).SetAsInteger(maxS);
    // The same limits replace the whole Params text as compact JSON; 500 and 10000 give
    // {"maxS":10000,"minS":500}, because QJsonObject keeps its keys sorted.
    ds.FieldByName(QStringLiteral("Params"))
        .SetAsString(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("minS"), minS}, {QStringLiteral("maxS"), maxS}})
                                           .toJson(QJsonDocument::Compact)));
    ds.Post();
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении!"))) {
        ds.CancelUpdates();
        return;
    }
    Layer->MinScale = minS;
    Layer->MaxScale = maxS;
    done(mrYes);
}
