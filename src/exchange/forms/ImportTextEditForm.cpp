/*
 * Edits one template text beside a tree of pieces that can be inserted into it. The caller sets
 * params before showing the dialog, because showEvent builds the tree from them; a double click or
 * the colour button then writes at the memo's caret. The tree nodes carry bare pointers to objects
 * owned by fNodes, so both are emptied and refilled together.
 */
#include "exchange/forms/ImportTextEditForm.h"
#include "formula/FormulaFunctions.h"
#include "platform/ColorPick.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

using importtext::TParamNode;
using importtext::TParamType;

TImportTextEditForm::TImportTextEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportTextEditForm"));
    setWindowTitle(QStringLiteral("Редактор текста"));
    auto *split = new QSplitter(this);
    Memo = new QPlainTextEdit(split);
    Memo->setObjectName(QStringLiteral("Memo"));
    ParamsVST = new TTreeGrid(split);
    ParamsVST->setObjectName(QStringLiteral("ParamsVST"));
    ParamsVST->SetColumns({{QStringLiteral("Наименование"), 228}});
    ParamsVST->header()->hide();
    ParamsVST->HeaderSorting = false;
    split->addWidget(Memo);
    split->addWidget(ParamsVST);
    split->setStretchFactor(0, 1);
    ParamsVST->OnGetCellStyle = [](TTreeNode *Node, int, TTreeCellStyle &Style) {
        if (const auto *p = Node->DataAs<TParamNode>())
            Style.Bold = p->isGroup;
    };
    ParamsVST->OnDblClick = [this](const TTreeHitInfo &Hit) { InsertNode(Hit.Node); };

    ColorBtn = new QToolButton(this);
    ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
    ColorBtn->setText(QStringLiteral("Цвет"));
    InsertColorBtn = new QToolButton(this);
    InsertColorBtn->setObjectName(QStringLiteral("InsertColorBtn"));
    InsertColorBtn->setText(QStringLiteral("Вставить"));
    InsertColorBtn->setToolTip(QStringLiteral("Вставить код выбранного цвета в текст"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Push buttons in a QDialog are auto-default, so Enter pressed outside the memo could close
    // the dialog; this turns that off.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ColorBtn);
    buttons->addWidget(InsertColorBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    connect(ColorBtn, &QToolButton::clicked, this, [this] { ColorBtnClick(); });
    connect(InsertColorBtn, &QToolButton::clicked, this, [this] { InsertColorBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
    // Cancel closes with 2, while Esc gives QDialog::Rejected, which is 0. A caller has to test
    // for 1, not for nonzero.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
    SetColor(0);
    resize(596, 300);
}

TImportTextEditForm::~TImportTextEditForm()
{
    // fNodes is destroyed before the child widgets are, so the tree drops its pointers while the
    // nodes still exist.
    ParamsVST->Clear();
}

QString TImportTextEditForm::Gettext() const
{
    return Memo->toPlainText();
}

void TImportTextEditForm::Settext(const QString &Value)
{
    Memo->setPlainText(Value);
}

void TImportTextEditForm::SetColor(int Value)
{
    fColor = Value;
    // The style sheet needs the #rrggbb form, so the value is converted first: 255, pure red here,
    // becomes #ff0000.
    ColorBtn->setStyleSheet(QStringLiteral("background-color: %1").arg(ColorToQColor(Value).name()));
}

void TImportTextEditForm::showEvent(QShowEvent *Event)
{
    FillParams();
    CenterOnScreen(this);
    QDialog::showEvent(Event);
}

TTreeNode *TImportTextEditForm::AddNode(TTreeNode *Parent, const TParamNode &Node)
{
    // Each node is a heap object of its own, so its address stays valid when fNodes grows.
    fNodes.push_back(std::make_unique<TParamNode>(Node));
    TParamNode *p = fNodes.back().get();
    TTreeNode *n = ParamsVST->AddChild(Parent, p->ind, p);
    ParamsVST->SetValue(n, 0, p->Caption);
    return n;
}

void TImportTextEditForm::FillParams()
{
    ParamsVST->BeginUpdate();
    // The tree lets go of its data pointers before fNodes frees what they point to.
    ParamsVST->Clear();
    fNodes.clear();
    TTreeNode *group = AddNode(nullptr, {true, TParamType::fnc, QStringLiteral("Функции"), {}, 0});
    int i = 0;
    for (const TFormulaFunction &f : FormulaFunctions())
        AddNode(group, {false, TParamType::fnc, QString::fromUtf8(f.Description), FormulaFunctionCall(f), i++});
    group = AddNode(nullptr, {true, TParamType::ds, QStringLiteral("Параметры"), {}, 1});
    // Indices count within one parent, so the columns start again from 0.
    i = 0;
    // The caption shows the bare name and the inserted text the bracketed one: column DIAM is
    // listed as DIAM and inserted as [#DIAM].
    for (const QString &column : std::as_const(params))
        AddNode(group, {false, TParamType::ds, column, QStringLiteral("[#") + column + QLatin1Char(']'), i++});
    ParamsVST->EndUpdate();
    ParamsVST->expandAll();
}

void TImportTextEditForm::InsertNode(TTreeNode *Node)
{
    const auto *p = Node ? Node->DataAs<TParamNode>() : nullptr;
    if (!p || p->isGroup)
        return;
    Memo->textCursor().insertText(p->Cod);
    Memo->setFocus();
}

void TImportTextEditForm::ColorBtnClick()
{
    // The picker works on a copy, so a cancelled dialog leaves the swatch as it was.
    int c = fColor;
    if (PickColorDialog(c, this))
        SetColor(c);
}

void TImportTextEditForm::InsertColorBtnClick()
{
    // The colour goes in as a decimal number with red in the low byte, so pure blue is inserted as
    // 16711680.
    Memo->textCursor().insertText(QString::number(fColor));
    Memo->setFocus();
}
