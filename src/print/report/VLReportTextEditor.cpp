/*
 * Edits the text of a report text object in a memo, beside a tree of insertable entries. setObj
 * loads the text, each show event rebuilds the tree through FillParams, and a double click sends a
 * node through InsertNode and Placeholder into the memo. The edited text stays in the memo:
 * nothing here writes it to the object, and a caller fetches it with text(). Tree nodes point to
 * entries owned by fNodes, so the tree is cleared before those entries are. The report and the
 * object have to be set before the form is shown, or the data source fields are missing.
 */
#include "print/report/VLReportTextEditor.h"
#include "formula/FormulaFunctions.h"
#include "model/MetaElements.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

struct TStandardValue
{
    // Code goes between the brackets of the placeholder and Caption is shown in the tree;
    // FillParams converts both from UTF-8.
    const char *Code, *Caption;
};
const TStandardValue cStandardValues[] = {
    {"объект", "текущий объект"},
    {"контур", "текущий контур"},
    {"источник", "текущий активный источник"},
    {"сеть", "текущий тип сетей"},
    {"период", "текущий период"},
    {"дата", "текущая дата"},
    {"год", "текущий год"},
    {"месяц", "текущий месяц"},
    {"месяцимя", "наименование текущего месяца"},
    {"день", "текущий день"},
    {"деньимя", "наименование текущего дня недели"},
    {"время", "текущее время"},
    {"час", "текущий час"},
    {"мин", "текущая минута"},
    {"сек", "текущая секунда"},
    {"страница", "текущая страница"},
    {"колстраниц", "всего страниц"},
    {"строка", "текущая строка"},
    {"колстрок", "всего строк"},
};

} // namespace

TReportTextEditForm::TReportTextEditForm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("ReportTextEditForm"));
    setWindowTitle(QStringLiteral("Редактор текста"));
    auto *layout = new QVBoxLayout(this);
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
    split->setSizes({360, 228});
    layout->addWidget(split, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    ParamsVST->OnGetCellStyle = [](TTreeNode *Node, int, TTreeCellStyle &Style) {
        if (const auto *p = Node->DataAs<TParamNode>())
            Style.Bold = p->IsGroup;
    };
    ParamsVST->OnDblClick = [this](const TTreeHitInfo &Hit) { InsertNode(Hit.Node); };
    resize(596, 288);
}

TReportTextEditForm::~TReportTextEditForm()
{
    // The child widgets are destroyed by the base class, after fNodes, so without this the tree
    // would for a while hold pointers to freed entries.
    ParamsVST->Clear();
}

void TReportTextEditForm::setObj(TReportTextObject *Value)
{
    fObj = Value;
    Memo->setPlainText(fObj ? fObj->Text() : QString());
}

QString TReportTextEditForm::text() const
{
    return Memo->toPlainText();
}

void TReportTextEditForm::showEvent(QShowEvent *Event)
{
    FillParams();
    CenterOnScreen(this);
    QDialog::showEvent(Event);
}

TParamNode *TReportTextEditForm::AddNode(TTreeNode *Parent, const TParamNode &Node)
{
    // The entry is a heap copy, so its address, kept as the tree node's data, stays valid while
    // the vector grows.
    fNodes.push_back(std::make_unique<TParamNode>(Node));
    TParamNode *p = fNodes.back().get();
    TTreeNode *n = ParamsVST->AddChild(Parent, p->Index, p);
    ParamsVST->SetValue(n, 0, p->Caption);
    if (p->IsGroup)
        fGroups.push_back(n);
    return p;
}

void TReportTextEditForm::FillParams()
{
    ParamsVST->BeginUpdate();
    ParamsVST->Clear();
    fNodes.clear();
    fGroups.clear();
    // Emptied as well, so that without a data source no earlier name remains for Placeholder.
    fDSName.clear();
    AddNode(nullptr, {true, 0, QStringLiteral("Стандартные"), {}, 0});
    // AddNode returns the entry, not the tree node, so the heading just added is taken from the
    // end of fGroups.
    TTreeNode *group = fGroups.back();
    int i = 0;
    for (const TStandardValue &v : cStandardValues)
        AddNode(group, {false, 0, QString::fromUtf8(v.Caption), QString::fromUtf8(v.Code), i++});
    AddNode(nullptr, {true, 2, QStringLiteral("Функции"), {}, 0});
    group = fGroups.back();
    i = 0;
    for (const TFormulaFunction &f : FormulaFunctions())
        AddNode(group, {false, 2, QString::fromUtf8(f.Description), FormulaFunctionCall(f), i++});
    const TReportDataSource *ds = nullptr;
    // Fields are offered only when the whole chain from the report to the band's data source is
    // there; otherwise the tree ends after the functions.
    if (report && fObj && fObj->band && fObj->band->HasDataSource())
        ds = report->FindDataSource(fObj->band->dataSource());
    if (ds) {
        fDSName = ds->Name;
        AddNode(nullptr, {true, 1, ds->Name, ds->Name, 0});
        group = fGroups.back();
        const TMetaElement *meta = MetaElements.GetElement(ds->ObjType, ds->NetType);
        for (int f = 0; f < ds->FieldsCount(); ++f) {
            const QString cod = ds->GetField(f);
            // Without a meta element the caption is empty, but the entry still inserts its field
            // code.
            const QString caption = meta ? meta->GetFieldByCod(cod).Cap : QString();
            AddNode(group, {false, 1, caption, cod, f});
        }
    }
    ParamsVST->EndUpdate();
    ParamsVST->expandAll();
}

QString TReportTextEditForm::Placeholder(const TParamNode &Node) const
{
    if (Node.IsGroup)
        return {};
    // For example, the standard value год gives [$год], and field B of data source A gives [#A.B].
    // A function's Name already holds the call text and goes in unchanged.
    switch (Node.Kind) {
    case 0:
        return QStringLiteral("[$") + Node.Name + QLatin1Char(']');
    case 1:
        return QStringLiteral("[#") + fDSName + QLatin1Char('.') + Node.Name + QLatin1Char(']');
    default:
        return Node.Name;
    }
}

void TReportTextEditForm::InsertNode(TTreeNode *Node)
{
    const auto *p = Node ? Node->DataAs<TParamNode>() : nullptr;
    if (!p || p->IsGroup)
        return;
    QTextCursor c = Memo->textCursor();
    // c is a copy of the memo's cursor but edits the same document. Setting it back puts the caret
    // behind the inserted text, and the focus moves to the memo so that typing goes on there.
    c.insertText(Placeholder(*p));
    Memo->setTextCursor(c);
    Memo->setFocus();
}
