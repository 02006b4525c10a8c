/*
 * Shows an element's user parameters as a grid of captions and values, lets the values be edited
 * in place by type, and sends them back to the server. InitFrame sets the element and access level
 * and either reads the rows at once or leaves that to FillUnfilled. Reading goes through the
 * shared dataset DM->cdsDop into fRows, which owns the records the grid's nodes point to. Edits
 * pass through PrepareEditor and EditorValue, which raises fChanged, and SaveValues writes only
 * when it is raised. First, Next, CheckEof and GetValue walk the same rows with aNode as the
 * cursor.
 */
#include "cards/common/ElemDopParamsFrame.h"
#include "platform/CellEditors.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Dates are kept as day counts from this day, so 1 is 31.12.1899 and 01.01.1901 is 367.
const QDate kDaysBase(1899, 12, 30);
const QDate kEarliestParamDate(1901, 1, 1);

// Without group separators 1234567 is shown as plain digits, while the decimal sign stays that of
// the default locale, which EditorValue parses with.
QLocale ParamLocale()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

} // namespace

double DateToDays(const QDate &D)
{
    return double(kDaysBase.daysTo(D));
}

QDate DaysToDate(double Days)
{
    // The floor drops the time of day: 367.75 still gives 01.01.1901.
    return kDaysBase.addDays(qint64(std::floor(Days)));
}

// Splits the choices of a list parameter, so aType must be set before the call. Items are parted
// by # or by blanks, and an item in | quotes may hold both, with || standing for one |. For
// example, One#|Two # 2|# gives "One", "Two # 2" and an empty item. A quote left open takes the
// rest of the text.
void TParamNode::GetStrValues(const QString &_StrValues)
{
    strValues.clear();
    if (aType != dptList || _StrValues.trimmed().isEmpty())
        return;
    const QChar delim = QLatin1Char('#'), quote = QLatin1Char('|');
    const QString &t = _StrValues;
    const qsizetype n = t.size();
    auto blank = [&](qsizetype i) { return i < n && t.at(i) <= QLatin1Char(' '); };
    qsizetype p = 0;
    while (blank(p))
        ++p;
    while (p < n) {
        QString item;
        if (t.at(p) == quote) {
            ++p;
            while (p < n) {
                if (t.at(p) == quote) {
                    if (p + 1 < n && t.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += t.at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && t.at(p) > QLatin1Char(' ') && t.at(p) != delim)
                ++p;
            item = t.mid(start, p - start);
        }
        strValues << item;
        while (blank(p))
            ++p;
        if (p < n && t.at(p) == delim) {
            // A delimiter as the very last character stands for one more, empty item, which the
            // loop would otherwise end without adding.
            if (p + 1 == n)
                strValues << QString();
            do
                ++p;
            while (blank(p));
        }
    }
}

QString TParamNode::ValueText() const
{
    switch (aType) {
    case dptStr:
        return sValue;
    case dptNumber:
        // Fifteen significant digits keep binary rounding out of sight: 0.1 is shown as 0.1, not
        // as 0.10000000000000001.
        return ParamLocale().toString(nValue, 'g', 15);
    case dptDate:
        return nValue > 0 ? DaysToDate(nValue).toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case dptBoolean:
        return nValue > 0 ? QStringLiteral("Да") : QStringLiteral("Нет");
    case dptList: {
        // The stored number is a zero-based index into strValues. It is compared as a double
        // before the cast, so a negative or too large value gives an empty text instead of a bad
        // access.
        const double r = std::round(nValue);
        return r >= 0 && r < strValues.size() ? strValues.at(int(r)) : QString();
    }
    }
    return QString();
}

TElemDopParamsFrame::TElemDopParamsFrame(QWidget *Parent) : QWidget(Parent)
{
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Creates the grid once, at the first need. Until then ParamsVST is null, so code that may run
// earlier has to test it or rely on fRows being empty.
void TElemDopParamsFrame::Make()
{
    if (ParamsVST)
        return;
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    ParamsVST = new TTreeGrid(this);
    ParamsVST->setObjectName(QStringLiteral("ParamsVST"));
    ParamsVST->SetColumns({{QStringLiteral("Параметр"), 200}, {QStringLiteral("Значение"), 200, TGridColumnType::Text, Qt::AlignLeft | Qt::AlignVCenter, true}});
    ParamsVST->HeaderSorting = false;
    ParamsVST->setRootIsDecorated(false);
    // The grid starts no editing by itself; the double click handler below does, and only for the
    // value column at access level 2.
    ParamsVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(ParamsVST);
    ParamsVST->OnGetText = [this](TTreeNode *n, int c) {
        const auto *p = n->DataAs<TParamNode>();
        return !p ? QString() : c == 0 ? p->Caption : p->ValueText();
    };
    ParamsVST->OnGetHint = ParamsVST->OnGetText;
    ParamsVST->OnGetCellStyle = [this](TTreeNode *n, int c, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Background = n == ParamsVST->FocusedNode() && c == ParamsVST->currentIndex().column() ? QColor(198, 211, 239) : QColor(Qt::white);
    };
    ParamsVST->OnEditing = [this](TTreeNode *, int c) { return fAcc == 2 && c == 1; };
    ParamsVST->OnDblClick = [this](const TTreeHitInfo &hit) {
        if (fAcc != 2 || hit.Column != 1 || !hit.Node)
            return;
        ParamsVST->clearSelection();
        ParamsVST->setCurrentIndex(ParamsVST->IndexOf(hit.Node, 1));
        ParamsVST->EditNode(hit.Node, 1);
    };
    fEditors = new TCellEditorDelegate(ParamsVST, 1);
    fEditors->OnPrepareEditor = [this](TTreeNode *n, int c, TCellEditor &e) { return PrepareEditor(n, c, e); };
    fEditors->OnEditorValue = [this](TTreeNode *n, int c, const TCellEditor &e) { EditorValue(n, c, e); };
}

TElemDopParamsFrame::~TElemDopParamsFrame() = default;

// With Later only the settings are kept, and neither the grid is made nor the server asked. Level
// 0 hides the frame and reads nothing.
void TElemDopParamsFrame::InitFrame(int aId, int Acc, bool Later)
{
    fAcc = Acc;
    setVisible(Acc > 0);
    fId = aId;
    fUnfilled = Acc > 0 && Later;
    if (!Later)
        Make();
    if (Acc > 0 && !Later)
        FillParams();
}

void TElemDopParamsFrame::FillParams()
{
    Make();
    fUnfilled = false;
    ParamsVST->BeginUpdate();
    // The nodes go before the records, because they hold plain pointers into fRows.
    ParamsVST->Clear();
    fRows.clear();
    aNode = -1;
    fChanged = false;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    try {
        DM->AppServerThenOpen(QStringLiteral("DopParams"), {fId, CurrObjectId, QString(), 4}, {&ds});
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto p = std::make_unique<TParamNode>();
            p->Id = ds.FieldByName("Id").AsInteger();
            // A type number outside the range is moved to its nearest end, so 7 becomes 4.
            p->aType = TDopParamType(qBound(0, ds.FieldByName("aType").AsInteger(), 4));
            p->Caption = ds.FieldByName("Cap").AsString();
            p->sValue = ds.FieldByName("sValue").AsString();
            p->nValue = ds.FieldByName("nValue").AsFloat();
            p->GetStrValues(ds.FieldByName("ListValues").AsString());
            ParamsVST->AddChild(nullptr, p->Id, p.get());
            // Moving the unique_ptr leaves the record at its address, so the pointer just given to
            // the node stays valid.
            fRows.push_back(std::move(p));
        }
    } catch (...) {
        // The dataset is closed and the grid's update ended before the error goes on to the
        // caller; otherwise the grid would stay in its update state.
        ds.Close();
        ParamsVST->EndUpdate();
        throw;
    }
    ds.Close();
    ParamsVST->EndUpdate();
}

bool TElemDopParamsFrame::PrepareEditor(TTreeNode *Node, int Column, TCellEditor &Cell)
{
    const auto *p = Node->DataAs<TParamNode>();
    if (!p || Column != 1 || fAcc != 2)
        return false;
    switch (p->aType) {
    case dptStr:
        Cell.Kind = TCellEditorKind::Text;
        Cell.Text = p->sValue;
        break;
    case dptNumber:
        Cell.Kind = TCellEditorKind::Number;
        Cell.Text = p->ValueText();
        break;
    case dptDate:
        Cell.Kind = TCellEditorKind::Date;
        // A parameter without a date opens the editor on today.
        Cell.Date = p->nValue > 0 ? DaysToDate(p->nValue) : QDate::currentDate();
        break;
    case dptBoolean:
        Cell.Kind = TCellEditorKind::Check;
        Cell.Checked = p->nValue != 0;
        break;
    case dptList:
        Cell.Kind = TCellEditorKind::List;
        Cell.Items = p->strValues;
        Cell.Index = int(std::round(p->nValue));
        break;
    }
    return true;
}

void TElemDopParamsFrame::EditorValue(TTreeNode *Node, int Column, const TCellEditor &Cell)
{
    auto *p = Node->DataAs<TParamNode>();
    if (!p || Column != 1)
        return;
    // The copy lets the end of the method tell a real change from an editor closed with the same
    // value.
    const TParamNode before = *p;
    switch (p->aType) {
    case dptStr:
        p->sValue = Cell.Text;
        break;
    case dptNumber: {
        // A text that is no number keeps the value it had.
        bool ok = false;
        const double v = QLocale().toDouble(Cell.Text.trimmed(), &ok);
        // Infinity and NaN are refused too, since JSON has no number for them. An empty text
        // stores 0.
        if (ok && std::isfinite(v))
            p->nValue = v;
        else if (Cell.Text.trimmed().isEmpty())
            p->nValue = 0;
        break;
    }
    case dptDate:
        // Earlier dates are raised to 01.01.1901, stored as 367, so an edited date is above 0, the
        // mark ValueText takes for no date.
        p->nValue = DateToDays(Cell.Date <= kEarliestParamDate ? kEarliestParamDate : Cell.Date);
        break;
    case dptBoolean:
        p->nValue = Cell.Checked ? 1 : 0;
        break;
    case dptList:
        p->nValue = Cell.Index;
        break;
    }
    if (p->sValue != before.sValue || p->nValue != before.nValue)
        fChanged = true;
}

// Sends every row, not just the edited ones, as one JSON document. The test for empty fRows also
// covers a grid not made yet.
void TElemDopParamsFrame::SaveValues()
{
    if (fRows.empty() || !fChanged || fAcc != 2)
        return;
    try {
        QJsonArray params;
        for (int i = 0; i < ParamsVST->TopCount(); ++i) {
            const auto *p = ParamsVST->TopNode(i)->DataAs<TParamNode>();
            params.append(QJsonObject{{QStringLiteral("Id"), p->Id}, {QStringLiteral("nValue"), p->nValue}, {QStringLiteral("sValue"), p->sValue}});
        }
        const QString doc = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("Params"), params}}).toJson(QJsonDocument::Compact));
        DM->cdsDop.Close();
        DM->AppServer(QStringLiteral("DopParams"), {fId, CurrObjectId, doc, 5});
        // Reached only when the call did not throw. After a failure the flag stays raised, so the
        // next save sends the values again.
        fChanged = false;
    } catch (const std::exception &e) {
        qWarning("user parameters not stored: %s", e.what());
        ShowMessage(QStringLiteral("Проблемы с записью данных по потребителю (пользовательские параметры)!"));
    }
}

// Finds the next row with a positive Id from From on. It gives -1 at the end and also when there
// is no grid.
int TElemDopParamsFrame::NextRow(int From) const
{
    for (int i = From; ParamsVST && i < ParamsVST->TopCount(); ++i)
        if (ParamsVST->TopNode(i)->Id > 0)
            return i;
    return -1;
}

// Does the read put off by InitFrame; further calls do nothing until it is put off again.
void TElemDopParamsFrame::FillUnfilled()
{
    if (fUnfilled)
        FillParams();
}

// Reads nothing itself: rows still put off must be filled first, or CheckEof is true at once.
void TElemDopParamsFrame::First()
{
    aNode = NextRow(0);
}

void TElemDopParamsFrame::Next()
{
    // Once past the end the cursor stays there until First is called.
    aNode = aNode < 0 ? -1 : NextRow(aNode + 1);
}

bool TElemDopParamsFrame::CheckEof() const
{
    return aNode < 0;
}

QVariant TElemDopParamsFrame::GetValue(const QString &VarName) const
{
    // The cursor is tested first because the grid may not exist while it is -1.
    if (aNode < 0 || aNode >= ParamsVST->TopCount())
        return QVariant();
    TTreeNode *n = ParamsVST->TopNode(aNode);
    if (VarName == QLatin1String("Param"))
        return ParamsVST->Text(n, 0);
    if (VarName == QLatin1String("Value"))
        return ParamsVST->Text(n, 1);
    return QVariant();
}
