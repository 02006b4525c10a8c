/*
 * Lists the pipe sections of an area, or only those on a picked route, and saves their cells
 * singly or in batches. FillGrid sets the route state and the caption, then runs FillArea, which
 * reads the entries through ReadArea. AddDataSetRows consults fRoute and fRouteMode during that
 * run, so both have to be set beforehand. SaveRows either hands the rows to the base or converts
 * the value once through the first row's record and sends the rows to the server in parts.
 */
#include "calc/SourceUch.h"
#include "model/Konturs.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

TSourceUchForm::TSourceUchForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    fParIdField = QStringLiteral("Id");
    fTipField = QStringLiteral("Tip");
    // Without this the initial sort would undo the order in which AddDataSetRows puts the route's
    // sections.
    fKeepReadOrder = true;
    resize(862, 402);
    setWindowTitle(QStringLiteral("Исходные данные - Трубопроводы"));
    Panel1->setObjectName(QStringLiteral("FuncPanel"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий участок"));
    ShowByMarshrutBtn = new QToolButton(Panel1);
    ShowByMarshrutBtn->setObjectName(QStringLiteral("ShowByMarshrutBtn"));
    ShowByMarshrutBtn->setText(QStringLiteral("маршрут"));
    ShowByMarshrutBtn->setToolTip(QStringLiteral("Выводить в таблицу данные, согласно заданному маршруту"));
    ShowByMarshrutBtn->setCheckable(true);
    // The button goes right after ShowSelBtn; if that one weren't in the layout, indexOf would
    // give -1 and the button would come first.
    if (auto *row = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        row->insertWidget(row->indexOf(ShowSelBtn) + 1, ShowByMarshrutBtn);
    // clicked comes after the check state has changed, so FillGrid already reads the new mode.
    connect(ShowByMarshrutBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    SBarPanel0->setMinimumWidth(120);
    SBarPanel1->setText(QStringLiteral("Тип участка"));
}



void TSourceUchForm::FillGrid()
{
    // Leaving here keeps the old rows, route and caption, since none of them has been touched yet.
    if (!AreaReadable())
        return;
    TObjectsManadger &om = *ObjectsManadger;
    TWaitScope wait;
    fRoute.clear();
    fRouteMode = ShowByMarshrutBtn->isChecked();
    if (fRouteMode && om.ActiveNetwork.Id > 0) {
        fRoute = om.GetMarshrut(2);
        if (fRoute.isEmpty()) {
            ShowMessage(QStringLiteral("Маршрут не обнаружен!"));
            // FillArea isn't reached on this path, so the grid, the counters and the status texts
            // are reset by hand.
            IshVST->ClearRows();
            Sel_Row = 0;
            fElements = 0;
            SBarPanel0->setText(QStringLiteral("Элементов: 0"));
            SBarPanel2->setText(QStringLiteral("Выделено: 0"));
            return;
        }
    }
    const bool sub = SubKontursCBox->isChecked();
    if (AreaIndex() == 0) {
        QString name;
        GetKonturFullName(om.ActiveKontur.Id, name);
        Kontur_Name = (sub ? QStringLiteral(" Вложенные от: ") : QStringLiteral(" Контур: ")) + name;
    } else {
        Kontur_Name = (sub ? QStringLiteral(" Питаемые от: ") : QStringLiteral(" Источник: ")) + om.ActiveIstok.Caption;
    }
    setWindowTitle(fCaptionHead + Kontur_Name);
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) { ReadArea(entry, ds); });
}

void TSourceUchForm::ReadArea(const TIstokRec &Entry, TClientDataSet &ds)
{
    const TObjectsManadger &om = *ObjectsManadger;
    DM->AppServerThenOpen(QStringLiteral("SourceUchDat"),
                          {om.ActiveNetwork.Id, Entry.Id, AreaIndex(), 1, om.ActiveNetwork.Base, QString(), ParamSet.Tables.IspDiam}, {&ds});
}

void TSourceUchForm::AddDataSetRows(TClientDataSet &ds, TTreeNode *Group)
{
    if (!fRouteMode) {
        TSourceDatForm::AddDataSetRows(ds, Group);
        return;
    }
    // the route's sections of this area, from the route's end to its start
    const TRecordFields f = RecordFields(ds);
    // A route of 5, 8, 12 is tried as 12, 8, 5. Ids not found in this entry's dataset are skipped,
    // and an id that stands twice in the route is added twice.
    for (int i = int(fRoute.size()) - 1; i >= 0; --i)
        if (ds.Locate(QStringLiteral("Id"), fRoute[i]))
            AddRecordRow(ds, f, Group);
}

QString TSourceUchForm::OwnCellText(int Column, TClientDataSet &ds) const { return SectionNodeCellText(Column, ds); }

QString SectionNodeCellText(int Column, TClientDataSet &ds)
{
    QString caption;
    if (Column == 0)
        GetNuselCaption(ds, caption);
    else if (Column == 1)
        GetKuselCaption(ds, caption);
    return caption;
}

void TSourceUchForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds)
{
    DM->AppServerThenOpen(QStringLiteral("SourceUchDat"),
                          {CurrObjectId, GroupIdOf(Row), Row.ParId, 2, 0, ColArray[Column].GetFieldForQuery(), 0}, {&ds});
}

QString TSourceUchForm::PrintTitle() const { return QStringLiteral("Трубопроводы - гидравлика"); }

void TSourceUchForm::SaveRows(const QVector<TTreeNode *> &Rows, int Column, const TIshValue &NewVal,
                              const std::function<void(TIshNode &)> &Saved)
{
    const TColCapField &c = ColArray[Column];
    // The batch call carries one field and one value, so columns with an update trigger or bound
    // fields, as well as dates, go row by row; so does a single row.
    if (!fSavesPipeRecords || Rows.size() < 2 || c.AfterUpdateTrigger || !c.Binds.isEmpty() || c.fType == TFType::tpDate) {
        TSourceDatForm::SaveRows(Rows, Column, NewVal, Saved);
        return;
    }
    // the value as the stored record's field takes it, from the first row's record
    QVariant value;
    {
        TClientDataSet &ds = DM->cdsPotrInfo;
        ds.Close();
        TCloseOnExit closing{ds};
        fSaveNode = Rows.first();
        OpenSaveRecord(*TIshTree::Row(Rows.first()), Column, ds);
        if (ds.RecordCount() != 1)
            throw ETextError(QStringLiteral("Запись элемента не найдена."));
        ds.First();
        // The edit only lets NewVal be converted to the field's own type. Cancel drops it after
        // the value is read back, so nothing is stored here.
        ds.Edit();
        NewVal.Save(ds.FieldByName(c.Field));
        value = ds.FieldByName(c.Field).Value();
        ds.Cancel();
    }
    const QString field = c.GetFieldForQuery();
    constexpr int kRowsACall = 1000;
    // 2500 rows go out as 1000, 1000 and 500. Parts already sent stay saved when a later one
    // throws.
    for (qsizetype from = 0; from < Rows.size(); from += kRowsACall) {
        const QVector<TTreeNode *> part = Rows.mid(from, kRowsACall);
        QJsonArray list;
        for (TTreeNode *n : part) {
            // fSaveNode stands for the row being saved, so it is set before GroupIdOf is asked
            // about that row.
            fSaveNode = n;
            const TIshNode &r = *TIshTree::Row(n);
            list.append(QJsonArray{GroupIdOf(r), r.ParId});
        }
        const QJsonObject answer =
            QJsonDocument::fromJson(DM->AppServer(QStringLiteral("SourceUchDat"),
                                                  {CurrObjectId, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), 0, 3, 0,
                                                   field, value})
                                        .toString()
                                        .toUtf8())
                .object();
        QSet<int> refused;
        // The first item of each refusal is the row's position within this part, not an element
        // id, and it starts from 0 again in the next part.
        for (const QJsonValue &v : answer.value(QStringLiteral("Refused")).toArray())
            refused.insert(v.toArray().at(0).toInt());
        const int failed = answer.value(QStringLiteral("Failed")).toInt(-1);
        // A Failed of 3 means that rows 0 to 2 were dealt with: each is passed to Saved or
        // reported as refused, and then the server's text is thrown. A negative value lets the
        // loop cover the whole part.
        for (int i = 0; i < part.size() && (failed < 0 || i < failed); ++i)
            if (refused.contains(i))
                ShowMessage(QStringLiteral("Проблемы сохранения значения!"));
            else
                Saved(*TIshTree::Row(part[i]));
        if (failed >= 0 || !answer.contains(QStringLiteral("Failed")))
            throw ETextError(answer.value(QStringLiteral("Text")).toString());
    }
}
