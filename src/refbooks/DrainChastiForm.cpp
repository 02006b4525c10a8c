/*
 * Shows one integer per drainage type in a grid and stores the whole grid at once. FillValuesGrid
 * reads the rows with server mode 20; typed texts pass through ValuesVSTNewText into the grid
 * nodes only. Nothing reaches the server until SaveBtnClick has asked and SaveValues sends
 * ValuesJson with mode 21, after which the grid is read again. The nodes are thus the only place
 * where unsaved values live.
 */
#include "refbooks/DrainChastiForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/TextError.h"
#include "refbooks/DrainTypes.h"
#include "refbooks/PipeBookCalls.h"
#include "refbooks/RefBookForm.h"
#include "refbooks/RefBookGridFill.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QVector<TRefColumn> &ChastiColumns()
{
    // Built once and used for both setting up and filling the grid. The value column must stay at
    // index 1: the editable column, ValuesVSTNewText and ValuesJson all use that number.
    static const QVector<TRefColumn> c = [] {
        TRefColumn type{QStringLiteral("Тип канализации"), 260};
        // The caption is worked out from the row's Id, so the type column names no dataset field.
        type.Value = [](TClientDataSet &Row) { return QVariant(DrainTypeCaption(Row.FieldByName(QStringLiteral("Id")).AsInteger())); };
        TRefColumn value{QStringLiteral("Значение"), 100, QStringLiteral("Value"), TRefColKind::Integer};
        value.Align = Qt::AlignRight | Qt::AlignVCenter;
        return QVector<TRefColumn>{type, value};
    }();
    return c;
}
} // namespace

TDrainChastiForm::TDrainChastiForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TDrainChastiForm"));
    setWindowTitle(QStringLiteral("Количество взвешенных частиц"));
    ValuesVST = new TTreeGrid(this);
    ValuesVST->setObjectName(QStringLiteral("ValuesVST"));
    SetUpRefBookGrid(ValuesVST, ChastiColumns());
    SetRefBookEditableColumns(ValuesVST, {1});
    // Has to follow SetUpRefBookGrid, so that no hint handler set there remains.
    ValuesVST->OnGetHint = nullptr;
    ValuesVST->OnNewText = [this](TTreeNode *n, int c, const QString &t) { ValuesVSTNewText(n, c, t); };
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setToolTip(QStringLiteral("Сохранить указанные значения"));
    // Without this, Enter pressed in the dialog could click the button, as Qt makes dialog buttons
    // auto-default.
    SaveBtn->setAutoDefault(false);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    OkBtn->setAutoDefault(false);
    auto *right = new QVBoxLayout;
    right->addWidget(SaveBtn);
    right->addStretch();
    right->addWidget(OkBtn);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(ValuesVST, 1);
    lay->addLayout(right);
    resize(480, 300);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { SaveBtnClick(); }); });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    SaveBtn->setEnabled(GetAccType(QStringLiteral("Spravochnik_DrainChasti"), 0) == 2);
}

void TDrainChastiForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The rows are read on the first show only; a later show of the same window would otherwise
    // overwrite values not yet stored.
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

void TDrainChastiForm::FormShow()
{
    FillValuesGrid();
}

void TDrainChastiForm::FillValuesGrid()
{
    FillRefBookGrid(ValuesVST, ChastiColumns(), DM->cdsSpisok, [] { CallUchDiametrs(0, 0, 20); });
}

void TDrainChastiForm::ValuesVSTNewText(TTreeNode *Node, int Column, const QString &Text)
{
    if (!Node || Column != 1 || Text.trimmed().isEmpty())
        return;
    bool ok = false;
    // Spaces around the number are dropped: " 15 " gives 15, while "1,5" is refused.
    const int v = Text.trimmed().toInt(&ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Значение должно быть целым числом!"));
        return;
    }
    ValuesVST->SetValue(Node, 1, v);
}

QString TDrainChastiForm::ValuesJson() const
{
    QJsonArray rows;
    for (int i = 0; i < ValuesVST->TopCount(); ++i) {
        TTreeNode *n = ValuesVST->TopNode(i);
        rows.append(QJsonObject{{QStringLiteral("Id"), n->Id}, {QStringLiteral("Value"), n->Value(1).toInt()}});
    }
    QJsonObject o;
    if (!rows.isEmpty())
        o.insert(QStringLiteral("Elems"), rows);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool TDrainChastiForm::SaveValues()
{
    try {
        // Only a text error is turned into false here; any other exception passes on to the
        // caller.
        CallUchDiametrs(0, 0, 21, ValuesJson());
    } catch (const ETextError &e) {
        // The edited values stay on screen.
        ShowMessage(QStringLiteral("Проблемы при сохранении!\n") + e.Text());
        return false;
    }
    // Read back, so the grid shows what the server now holds.
    FillValuesGrid();
    return true;
}

void TDrainChastiForm::SaveBtnClick()
{
    // Repeats the access check for calls that do not come from the button itself.
    if (!SaveBtn->isEnabled())
        return;
    if (ShowRequest(QStringLiteral("Сохранить указанные значения?"), true, true))
        SaveValues();
}
