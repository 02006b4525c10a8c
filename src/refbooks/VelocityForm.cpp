/*
 * Edits the minimum and maximum flow velocity per inner diameter for one pair of pipe material and
 * drain type. Choosing a pair reads its rows with PipesVelocity mode 0; typing changes only the
 * grid and sets Edited; saving sends the whole grid as JSON with mode 1. LastMater and LastType
 * remember the pair the rows were read for, because the boxes already show the new pair when
 * unsaved edits are stored before a switch.
 */
#include "refbooks/VelocityForm.h"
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
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The positions matter beyond the display: 1 is the minimum and 2 the maximum in the editing
// rules, the key handling and ValuesJson.
const QVector<TRefColumn> &VelocityColumns()
{
    static const QVector<TRefColumn> c = [] {
        QVector<TRefColumn> out{{QStringLiteral("Диаметр (внутренний), мм"), 150, QStringLiteral("DiamV")},
                                {QStringLiteral("Скорость (мин.), м/с"), 130, QStringLiteral("VelocityMin"), TRefColKind::Float},
                                {QStringLiteral("Скорость (макс.), м/с"), 130, QStringLiteral("VelocityMax"), TRefColKind::Float}};
        out[1].Align = out[2].Align = Qt::AlignRight | Qt::AlignVCenter;
        return out;
    }();
    return c;
}

void CallPipesVelocity(int Mater, int Type, const QString &Text, int Mode)
{
    DM->cdsSpisok.Close();
    // VarRef is given local variables, so whatever the call may write back stays in this function
    // and does not reach the caller.
    QString text = Text;
    DM->AppServer(QStringLiteral("PipesVelocity"), {VarRef(Mater), VarRef(Type), VarRef(text), Mode});
}
} // namespace

TVelocityForm::TVelocityForm(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("TVelocityForm"));
    setWindowTitle(QStringLiteral("Скорости"));
    MaterialsCB = new QComboBox(this);
    MaterialsCB->setObjectName(QStringLiteral("MaterialsCB"));
    TypesCB = new QComboBox(this);
    TypesCB->setObjectName(QStringLiteral("TypesCB"));
    ValuesVST = new TTreeGrid(this);
    ValuesVST->setObjectName(QStringLiteral("ValuesVST"));
    SetUpRefBookGrid(ValuesVST, VelocityColumns());
    SetRefBookEditableColumns(ValuesVST, {1, 2});
    ValuesVST->OnGetHint = nullptr;
    // Asks for the access level at every attempt to edit, while the save button uses the Acc value
    // stored once below.
    ValuesVST->OnEditing = [this](TTreeNode *, int) { return GetAccType(QStringLiteral("Spravochnik_Velocity"), 0) == 2; };
    ValuesVST->OnNewText = [this](TTreeNode *n, int c, const QString &t) { ValuesVSTNewText(n, c, t); };
    ValuesVST->installEventFilter(this);
    SaveBtn = new QPushButton(QStringLiteral("Сохранить"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    SaveBtn->setToolTip(QStringLiteral("Сохранить указанные значения"));
    // In a QDialog, Enter presses an auto-default button, whereas here Enter on the grid opens a
    // cell.
    SaveBtn->setAutoDefault(false);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Материал труб"), MaterialsCB);
    form->addRow(QStringLiteral("Назначение канализации"), TypesCB);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(ValuesVST, 1);
    lay->addWidget(SaveBtn, 0, Qt::AlignRight);
    resize(480, 420);
    Acc = GetAccType(QStringLiteral("Spravochnik_Velocity"), 0) == 2;
    SaveBtn->setEnabled(Acc);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { SaveBtnClick(); }); });
    for (QComboBox *b : {MaterialsCB, TypesCB})
        connect(b, &QComboBox::currentIndexChanged, this, [this] {
            // Clearing and filling a box also emits this signal; the flag keeps those changes from
            // reading the grid.
            if (!fFilling)
                RunShowingErrors([this] { FillValuesGrid(); });
        });
}

void TVelocityForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    RunShowingErrors([this] { FormShow(); });
}

// The grid comes last because it needs a selection in both boxes.
void TVelocityForm::FormShow()
{
    FillMaterials();
    FillDrainTypes();
    FillValuesGrid();
}

void TVelocityForm::FillMaterials()
{
    FillPipeMaterials(MaterialsCB);
}

// Each item carries its type number as data, starting at 1, so row 0 holds type 1; FillValuesGrid
// reads the data and not the row number.
void TVelocityForm::FillDrainTypes()
{
    fFilling = true;
    TypesCB->clear();
    for (int t = 1; t <= DrainTypeCount; ++t)
        TypesCB->addItem(DrainTypeCaption(t), t);
    TypesCB->setCurrentIndex(0);
    fFilling = false;
}

void TVelocityForm::FillValuesGrid()
{
    // The values on screen belong to the pair they were read for: stored there first.
    if (LastMater > 0 && LastType > 0 && Edited && Acc)
        SaveValues();
    // The boxes are read after the possible save, which works with the remembered pair and not
    // with these values.
    const int mater = MaterialsCB->currentData().toInt(), type = TypesCB->currentData().toInt();
    // An empty box has index -1. This is the case for the types while FillMaterials runs on the
    // first show, so a change signalled then ends here without a server call.
    if (MaterialsCB->currentIndex() < 0 || TypesCB->currentIndex() < 0) {
        ValuesVST->Clear();
        return;
    }
    LastMater = mater;
    LastType = type;
    Edited = false;
    FillRefBookGrid(ValuesVST, VelocityColumns(), DM->cdsSpisok, [mater, type] { CallPipesVelocity(mater, type, QString(), 0); });
}

// Accepts a comma or a point as the decimal mark: " 1,5 " is trimmed, becomes 1.5 and is stored as
// a number. The comma is never a thousands separator, so 1,000 means 1. Blank text leaves the old
// value in place.
void TVelocityForm::ValuesVSTNewText(TTreeNode *Node, int Column, const QString &Text)
{
    if (!Node || (Column != 1 && Column != 2) || Text.trimmed().isEmpty())
        return;
    QString t = Text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The finiteness test is needed because Qt also parses inf and nan as valid doubles.
    if (!ok || !std::isfinite(v)) {
        ShowMessage(QStringLiteral("Указано некорректное значение скорости!"));
        return;
    }
    ValuesVST->SetValue(Node, Column, v);
    Edited = true;
}

// Sends every top-level row, changed or not. One row with Id 4, minimum 0.7 and maximum 3 gives
// {"Diams":[{"Id":4,"VMax":3,"VMin":0.7}]}, with the keys sorted by QJsonObject; an empty grid
// gives {}.
QString TVelocityForm::ValuesJson() const
{
    QJsonArray rows;
    for (int i = 0; i < ValuesVST->TopCount(); ++i) {
        TTreeNode *n = ValuesVST->TopNode(i);
        rows.append(QJsonObject{{QStringLiteral("Id"), n->Id}, {QStringLiteral("VMin"), n->Value(1).toDouble()},
                                {QStringLiteral("VMax"), n->Value(2).toDouble()}});
    }
    QJsonObject o;
    if (!rows.isEmpty())
        o.insert(QStringLiteral("Diams"), rows);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Stores the grid for the remembered pair. After an ETextError the message is shown and Edited
// stays set, so the rows still count as unsaved; other exceptions pass on to the caller.
bool TVelocityForm::SaveValues()
{
    try {
        CallPipesVelocity(LastMater, LastType, ValuesJson(), 1);
    } catch (const ETextError &e) {
        ShowMessage(QStringLiteral("Проблемы при сохранении!\n") + e.Text());
        return false;
    }
    Edited = false;
    return true;
}

void TVelocityForm::SaveBtnClick()
{
    if (!SaveBtn->isEnabled())
        return;
    if (ShowRequest(QStringLiteral("Сохранить указанные значения?"), true, true))
        SaveValues();
}

// Lets the user start editing from the keyboard. Returning true consumes the key; whatever is not
// handled goes on to QDialog, and so to the grid.
bool TVelocityForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // While a cell is edited the keys go to its editor, not to the grid.
    if (Watched != ValuesVST || Event->type() != QEvent::KeyPress ||
        GetAccType(QStringLiteral("Spravochnik_Velocity"), 0) != 2)
        return QDialog::eventFilter(Watched, Event);
    auto *k = static_cast<QKeyEvent *>(Event);
    TTreeNode *n = ValuesVST->FocusedNode();
    if (!n)
        return QDialog::eventFilter(Watched, Event);
    // The diameter column is not editable, so from there the minimum is edited: typing 5 on a
    // diameter opens column 1 with the text 5.
    int column = ValuesVST->currentIndex().column();
    if (column != 1 && column != 2)
        column = 1;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        ValuesVST->EditNode(n, column);
        return true;
    }
    const QString t = k->text();
    // Only a single character that can begin a number opens the editor; arrows and letters keep
    // their usual effect in the grid.
    const bool starts = t.size() == 1 && (t[0].isDigit() || t[0] == u'-' || t[0] == u'.' || t[0] == u',');
    if (!starts)
        return QDialog::eventFilter(Watched, Event);
    // Typing over the cell replaces its value.
    ValuesVST->EditNodeWithText(n, column, t);
    return true;
}
