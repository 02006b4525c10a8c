/*
 * Shows 24 hourly coefficients for a chosen purpose and day type, and lets the user edit, copy,
 * paste, chart and store them. The table holds the working copy: LoadKoefs fills it from the
 * server, while DrawGraph, SaveKoefs and the copy button read their numbers from its texts. The
 * first show fills the purpose list and then loads a profile, and a change of either combo box
 * loads again. fLoading keeps program-made changes from counting as edits, and fEdited decides
 * whether closing the window stores the profile. The kind given to the constructor selects the
 * titles, the server modes and the copy memory.
 */
#include "refbooks/NormsHVSForm.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "platform/core/TextError.h"
#include "refbooks/RefBooks.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
// Indexed by TKind, so its values 0 and 1 must stay valid indexes. It lives outside the form
// because each window deletes itself on closing, and a copied profile has to outlast it for a
// later paste.
std::array<std::array<double, 24>, 2> gMemory{};

// The value column edits through a number field.
class TKoefDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class makes a line edit for a text cell, and the cast gives access to it so that
    // the number filter can be put on.
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        auto *e = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(Parent, Option, Index));
        if (e)
            MakeFloatField(e);
        return e;
    }
};

// Row 0 gives "0-1" and row 23 gives "23-24"; SaveKoefs also uses this text to name the hour in
// its refusal.
QString HourKey(int Row)
{
    return QStringLiteral("%1-%2").arg(Row).arg(Row + 1);
}

// The number of a value text in the locale; 0 when it does not convert.
double NumberOr0(const QString &Text)
{
    bool ok = false;
    const double v = QLocale().toDouble(Text.trimmed(), &ok);
    return ok ? v : 0;
}
} // namespace

TNormsHVSForm::TNormsHVSForm(QWidget *Owner, TKind Kind) : QDialog(Owner), fKind(Kind)
{
    setWindowTitle(Kind == Water ? QStringLiteral("Коэффициенты водопотребления") : QStringLiteral("Коэффициенты водоотведения"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window frees itself when closed, so it has to be created with new, as the registered
    // factories do.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *lay = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    lay->addLayout(left);
    left->addWidget(new QLabel(QStringLiteral("Соц. назначение"), this));
    NaznCB = new QComboBox(this);
    NaznCB->setObjectName(QStringLiteral("NaznCB"));
    left->addWidget(NaznCB);
    left->addWidget(new QLabel(QStringLiteral("День"), this));
    DayTCB = new QComboBox(this);
    DayTCB->setObjectName(QStringLiteral("DayTCB"));
    DayTCB->addItems({QStringLiteral("будний"), QStringLiteral("суббота"), QStringLiteral("воскресенье"), QStringLiteral("праздник")});
    left->addWidget(DayTCB);
    TimeKoefsVLE = new QTableWidget(24, 2, this);
    TimeKoefsVLE->setObjectName(QStringLiteral("TimeKoefsVLE"));
    TimeKoefsVLE->setHorizontalHeaderLabels({QStringLiteral("Время"), QStringLiteral("Коэффициент")});
    TimeKoefsVLE->verticalHeader()->hide();
    TimeKoefsVLE->setItemDelegateForColumn(1, new TKoefDelegate(TimeKoefsVLE));
    TimeKoefsVLE->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Every cell gets its item here because SetValue uses the item of column 1 without a check.
    // The key cells are enabled but not editable, so only the coefficients can be typed over.
    for (int r = 0; r < 24; ++r) {
        auto *key = new QTableWidgetItem(HourKey(r));
        key->setFlags(Qt::ItemIsEnabled);
        TimeKoefsVLE->setItem(r, 0, key);
        TimeKoefsVLE->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    TimeKoefsVLE->setFixedWidth(200);
    left->addWidget(TimeKoefsVLE, 1);
    auto *buttons = new QHBoxLayout;
    left->addLayout(buttons);
    // Takes the member pointer by reference, so that each call both creates the button and assigns
    // it to its field.
    const auto button = [&](QToolButton *&B, const char *Name, const QString &Hint, QStyle::StandardPixmap Icon) {
        B = new QToolButton(this);
        B->setObjectName(QString::fromLatin1(Name));
        B->setToolTip(Hint);
        B->setIcon(style()->standardIcon(Icon));
        buttons->addWidget(B);
    };
    button(CopyBtn, "CopyBtn", QStringLiteral("Копировать значения в память"), QStyle::SP_FileDialogNewFolder);
    button(PasteBtn, "PasteBtn", QStringLiteral("Заполнить значения из памяти"), QStyle::SP_ArrowDown);
    button(SaveNabBtn, "SaveNabBtn", QStringLiteral("Сохранить указанные значения"), QStyle::SP_DialogSaveButton);
    buttons->addStretch();

    auto *chart = new QChart;
    chart->setTitle(Kind == Water ? QStringLiteral("Суточный график водопотребления") : QStringLiteral("Суточный график водоотведения"));
    chart->legend()->hide();
    Series1 = new QBarSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(Series1);
    auto *x = new QBarCategoryAxis(chart);
    QStringList labels;
    for (int i = 1; i <= 24; ++i)
        labels << QString::number(i);
    x->append(labels);
    x->setTitleText(QStringLiteral("время"));
    auto *y = new QValueAxis(chart);
    y->setTitleText(QStringLiteral("коэффициент"));
    // Both axes must belong to the chart before the series is attached to them.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    Series1->attachAxis(x);
    Series1->attachAxis(y);
    GraphChart = new QChartView(chart, this);
    GraphChart->setObjectName(QStringLiteral("GraphChart"));
    GraphChart->setMinimumSize(520, 380);
    lay->addWidget(GraphChart, 1);

    // The signals are connected only after the widgets are filled. Adding the day names above
    // already moved that combo box to index 0, which would otherwise have started a load before
    // the window was shown.
    connect(NaznCB, &QComboBox::currentIndexChanged, this, [this] { NaznCBChange(); });
    connect(DayTCB, &QComboBox::currentIndexChanged, this, [this] { DayTCBChange(); });
    connect(CopyBtn, &QToolButton::clicked, this, [this] { CopyBtnClick(); });
    connect(PasteBtn, &QToolButton::clicked, this, [this] { PasteBtnClick(); });
    connect(SaveNabBtn, &QToolButton::clicked, this, [this] { SaveNabBtnClick(); });
    // Only a change in the value column outside a load counts as an edit. The chart is not redrawn
    // here; it follows on load, paste or save.
    connect(TimeKoefsVLE, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *Item) {
        if (fLoading || Item->column() != 1)
            return;
        fEdited = true;
    });
    // Comes last, since the size hint depends on everything already placed in the layout.
    setFixedSize(sizeHint());
}

// The reference leads to the live memory, so a later copy of the same kind shows through it.
const std::array<double, 24> &TNormsHVSForm::Memory(TKind Kind)
{
    return gMemory[Kind];
}

void TNormsHVSForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The exchange sets the flag and returns its old value, so hiding and showing the window again
    // does not reload over the user's edits.
    if (!std::exchange(fShown, true))
        FormShow();
}

void TNormsHVSForm::FormShow()
{
    // The purposes must be listed first, because LoadKoefs does nothing without a selection and
    // sends the selected purpose's id.
    RunShowingErrors([this] {
        FillNaznList();
        LoadKoefs();
    });
}

// Falls back to CurrObjectId when there is no object manager or its active object has no positive
// Id.
int TNormsHVSForm::ObjectId() const
{
    return ObjectsManadger && ObjectsManadger->ActiveObject.Id > 0 ? ObjectsManadger->ActiveObject.Id : CurrObjectId;
}

// An empty purpose list leaves index -1, and then loading, saving, copying and pasting all do
// nothing.
bool TNormsHVSForm::Selected() const
{
    return NaznCB->currentIndex() >= 0 && DayTCB->currentIndex() >= 0;
}

void TNormsHVSForm::FillNaznList()
{
    // Clearing the list and adding its first item both change the current index. With the signals
    // blocked, FormShow loads the profile once, after the list is complete.
    const QSignalBlocker block(NaznCB);
    NaznCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("Nazn"), {0, 1});
    ds.Open();
    // The id is stored as item data, and LoadKoefs and SaveKoefs send it as the purpose.
    for (ds.First(); !ds.Eof(); ds.Next())
        NaznCB->addItem(ds.FieldByName("Cap").AsString(), ds.FieldByName("Id").AsInteger());
    ds.Close();
    NaznCB->setCurrentIndex(NaznCB->count() > 0 ? 0 : -1);
}

QString TNormsHVSForm::Value(int Row) const
{
    const QTableWidgetItem *i = TimeKoefsVLE->item(Row, 1);
    return i ? i->text() : QString();
}

// Emits itemChanged when the text differs, so a call outside a load marks the profile as edited.
void TNormsHVSForm::SetValue(int Row, const QString &Text)
{
    TimeKoefsVLE->item(Row, 1)->setText(Text);
}

void TNormsHVSForm::LoadKoefs()
{
    if (!Selected())
        return;
    // A profile the server does not have shows empty values.
    fLoading = true;
    // The destructor resets both flags on every way out, also when the server call throws. The
    // table is then blank but not marked as edited, so closing the window does not store the
    // blanks.
    struct TEnd
    {
        TNormsHVSForm *f;
        ~TEnd()
        {
            f->fLoading = false;
            f->fEdited = false;
        }
    } end{this};
    for (int r = 0; r < 24; ++r)
        SetValue(r, QString());
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    int object = ObjectId();
    // The last argument combines kind and action: reading is 0 for Water and 10 for Drain, storing
    // in SaveKoefs is 1 and 11.
    DM->AppServer(QStringLiteral("NormsHVS"), {VarRef(object), DayTCB->currentIndex(), NaznCB->currentData().toInt(), fKind * 10});
    ds.Open();
    // Fields Q1 to Q24 belong to rows 0 to 23, hence the r + 1. Should several rows arrive, the
    // last one stays visible.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int r = 0; r < 24; ++r)
            SetValue(r, ds.FieldByName(QStringLiteral("Q%1").arg(r + 1)).AsString());
    ds.Close();
    DrawGraph();
}

// Rebuilds the bars from the table texts, so unsaved edits are drawn too. A text that is empty or
// no number counts as 0 here, whereas SaveKoefs refuses the latter.
void TNormsHVSForm::DrawGraph()
{
    // The series owns its bar sets: clear deletes the old one and append takes over the new one.
    Series1->clear();
    auto *set = new QBarSet(QString());
    for (int r = 0; r < 24; ++r)
        set->append(NumberOr0(Value(r)));
    Series1->append(set);
    double top = 0;
    for (int r = 0; r < 24; ++r)
        top = std::max(top, set->at(r));
    // Leaves a tenth of headroom above the highest bar: a top of 2 gives an axis from 0 to 2.2.
    // With no positive value the axis runs from 0 to 1, so that it never has zero height.
    if (auto *y = qobject_cast<QValueAxis *>(GraphChart->chart()->axes(Qt::Vertical).value(0)))
        y->setRange(0, top > 0 ? top * 1.1 : 1);
}

// With nothing selected there is nothing to store, and that counts as success.
bool TNormsHVSForm::SaveKoefs()
{
    if (!Selected())
        return true;
    // Every value converts before anything is sent (empty: none).
    QVariantList values;
    for (int r = 0; r < 24; ++r) {
        const QString t = Value(r).trimmed();
        bool ok = true;
        const double v = t.isEmpty() ? 0 : QLocale().toDouble(t, &ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Значение часа \"%1\" не является числом: \"%2\". Коэффициенты не сохранены.").arg(HourKey(r), t));
            TimeKoefsVLE->setCurrentCell(r, 1);
            return false;
        }
        // An empty cell becomes a null value and not 0, so an hour without a coefficient stays
        // distinct from one whose coefficient is zero.
        values << (t.isEmpty() ? QVariant() : QVariant(v));
    }
    TClientDataSet &ds = DM->cdsSpisok;
    try {
        ds.Close();
        int object = ObjectId();
        DM->AppServer(QStringLiteral("NormsHVS"), {VarRef(object), DayTCB->currentIndex(), NaznCB->currentData().toInt(), fKind * 10 + 1});
        ds.Open();
        ds.First();
        // A selection with no stored row yet gets a new one; otherwise the first row is changed in
        // place.
        ds.Eof() ? ds.Append() : ds.Edit();
        for (int r = 0; r < 24; ++r)
            ds.FieldByName(QStringLiteral("Q%1").arg(r + 1)).SetValue(values[r]);
        ds.Post();
        const int errors = ds.ApplyUpdates(-1);
        ds.Close();
        // This return and the one in the handler below leave fEdited untouched, so an edited
        // profile is tried again when the window closes.
        if (errors > 0) {
            ShowMessage(QStringLiteral("Проблемы при сохранении"));
            return false;
        }
    } catch (const ETextError &e) {
        ds.Close();
        ShowMessage(QStringLiteral("Ошибка сохранения! Проверьте корректность данных.\n") + e.Text());
        return false;
    }
    fEdited = false;
    return true;
}

void TNormsHVSForm::NaznCBChange()
{
    RunShowingErrors([this] { LoadKoefs(); });
}

void TNormsHVSForm::DayTCBChange()
{
    RunShowingErrors([this] { LoadKoefs(); });
}

void TNormsHVSForm::CopyBtnClick()
{
    if (!Selected())
        return;
    // The memory holds numbers and not texts, so an empty cell is copied as 0 and comes back as
    // "0".
    for (int r = 0; r < 24; ++r)
        gMemory[fKind][r] = NumberOr0(Value(r));
}

void TNormsHVSForm::PasteBtnClick()
{
    if (!ShowRequest(QStringLiteral("Вставить значения из памяти. Продолжить?"), true, true) || !Selected())
        return;
    // Written in the locale that NumberOr0 and SaveKoefs read with; 15 significant digits keep 0.1
    // from showing binary rounding noise. Cells that change mark the profile as edited, so closing
    // the window stores a paste.
    for (int r = 0; r < 24; ++r)
        SetValue(r, QLocale().toString(gMemory[fKind][r], 'g', 15));
    DrawGraph();
}

void TNormsHVSForm::SaveNabBtnClick()
{
    SaveKoefs();
    // Redraws even after a refused save, because typing alone does not update the chart.
    DrawGraph();
}

void TNormsHVSForm::closeEvent(QCloseEvent *Event)
{
    // Only a profile edited since it was loaded is stored; the window closes in any case.
    if (fEdited)
        SaveKoefs();
    Event->accept();
}

// QDialog's own reject only hides the window, without a closeEvent, so edits would not be stored
// nor the window deleted. In turn, closeEvent accepts the event itself, as the QDialog version
// would call reject.
void TNormsHVSForm::reject()
{
    close();
}

// Both names create the same class and differ only in the kind; the factories ignore their int
// argument.
void RegisterNormsHVSBooks()
{
    RegisterRefBookWindow(
        QStringLiteral("TNormsHVSForm"), [](QWidget *Owner, int) -> QDialog * { return new TNormsHVSForm(Owner, TNormsHVSForm::Water); },
        QStringLiteral("NormsHVSForm"));
    RegisterRefBookWindow(
        QStringLiteral("TNormsDrainForm"), [](QWidget *Owner, int) -> QDialog * { return new TNormsHVSForm(Owner, TNormsHVSForm::Drain); },
        QStringLiteral("NormsDrainForm"));
}
