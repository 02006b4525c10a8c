/*
 * Lets the user choose a file, layers, area, scale and offset, then runs the DXF export and
 * reports the result. List rows and the global ExpLayers run in parallel: FormShow fills both in
 * the same order, and edits of tick, name, colour or fill go straight into the record with the
 * row's index. ExportBtnClick therefore passes ExpLayers on as it stands and reads just the
 * remaining options from the widgets. Code that changes the list blocks its signals, because those
 * signals also carry the user's edits to the records.
 */
#include "exchange/ExportAutoCadForm.h"
#include "exchange/ExportAutoCad.h"
#include "exchange/ExchangeIO.h"
#include "exchange/ExchangeWidgets.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/settings/TextHelpers.h"

#include "platform/ColorPick.h"
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *NumberEdit(QWidget *Owner, const char *Name, const char *Text)
{
    auto *e = new QLineEdit(QString::fromLatin1(Text), Owner);
    e->setObjectName(QString::fromLatin1(Name));
    e->setMaximumWidth(110);
    return e;
}

} // namespace

// Sets all start values before connecting the signals at the end, so building the form runs no
// handler. The layer list stays empty until the first show.
TExportAutoCadForm::TExportAutoCadForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportAutoCadForm"));
    setWindowTitle(QStringLiteral("Экспорт в DXF"));

    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setReadOnly(true);
    FileBroseSB = ListButton(this, "FileBroseSB", "Выбрать файл", QStyle::SP_DialogSaveButton);

    auto *layersGB = new QGroupBox(QStringLiteral("Слои"), this);
    LayersCLB = new QListWidget(layersGB);
    LayersCLB->setObjectName(QStringLiteral("LayersCLB"));
    CheckAllSB = ListButton(layersGB, "CheckAllSB", "Отметить все элементы в списке", QStyle::SP_DialogApplyButton);
    UnCheckAllSB = ListButton(layersGB, "UnCheckAllSB", "Снять отметку со всех элементов в списке", QStyle::SP_DialogResetButton);
    NameEdit = new QLineEdit(layersGB);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    ColorShape = new QFrame(layersGB);
    ColorShape->setObjectName(QStringLiteral("ColorShape"));
    ColorShape->setFrameShape(QFrame::Box);
    ColorShape->setFixedSize(48, 20);
    // Needed for the colour sample: ShowLayerDetails changes the palette's Window colour, which
    // the frame paints only with this on.
    ColorShape->setAutoFillBackground(true);
    ColorShape->setCursor(Qt::PointingHandCursor);
    FillCB = new QCheckBox(QStringLiteral("Заливка"), layersGB);
    FillCB->setObjectName(QStringLiteral("FillCB"));
    auto *listButtons = new QVBoxLayout;
    listButtons->addWidget(CheckAllSB);
    listButtons->addWidget(UnCheckAllSB);
    listButtons->addStretch();
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(LayersCLB, 1);
    listRow->addLayout(listButtons);
    auto *details = new QFormLayout;
    details->addRow(QStringLiteral("Наименование"), NameEdit);
    details->addRow(QStringLiteral("Цвет слоя"), ColorShape);
    details->addRow(QString(), FillCB);
    auto *layersLay = new QVBoxLayout(layersGB);
    layersLay->addLayout(listRow, 1);
    layersLay->addLayout(details);

    auto *areaGB = new QGroupBox(QStringLiteral("Область экспорта"), this);
    AreaAllRB = new QRadioButton(QStringLiteral("Вся схема"), areaGB);
    AreaKonturRB = new QRadioButton(QStringLiteral("Текущий контур"), areaGB);
    AreaSelectedRB = new QRadioButton(QStringLiteral("Выделенное"), areaGB);
    // Radio buttons with the same parent exclude each other, so with this start value one of the
    // three areas is always chosen.
    AreaAllRB->setChecked(true);
    auto *areaLay = new QVBoxLayout(areaGB);
    areaLay->addWidget(AreaAllRB);
    areaLay->addWidget(AreaKonturRB);
    areaLay->addWidget(AreaSelectedRB);

    R14CB = new QCheckBox(QStringLiteral("AutoCAD DXF Version R14"), this);
    R14CB->setObjectName(QStringLiteral("R14CB"));
    LayerColorCB = new QCheckBox(QStringLiteral("Цвета по слою"), this);
    LayerColorCB->setObjectName(QStringLiteral("LayerColorCB"));
    CurrentFileCB = new QCheckBox(QStringLiteral("С учётом текущего файла подложки"), this);
    CurrentFileCB->setObjectName(QStringLiteral("CurrentFileCB"));
    ScaleEdit = NumberEdit(this, "ScaleEdit", "1");
    AutoOffsetCB = new QCheckBox(QStringLiteral("автоматическое смещение"), this);
    AutoOffsetCB->setObjectName(QStringLiteral("AutoOffsetCB"));
    OffsetGB = new QGroupBox(QStringLiteral("Смещение"), this);
    XEdit = NumberEdit(OffsetGB, "XEdit", "0");
    YEdit = NumberEdit(OffsetGB, "YEdit", "0");
    auto *offsetLay = new QFormLayout(OffsetGB);
    offsetLay->addRow(QStringLiteral("X"), XEdit);
    offsetLay->addRow(QStringLiteral("Y"), YEdit);
    auto *scaleRow = new QFormLayout;
    scaleRow->addRow(QStringLiteral("Масштаб 1:"), ScaleEdit);

    auto *right = new QVBoxLayout;
    right->addWidget(areaGB);
    right->addWidget(R14CB);
    right->addWidget(LayerColorCB);
    right->addWidget(CurrentFileCB);
    right->addLayout(scaleRow);
    right->addWidget(AutoOffsetCB);
    right->addWidget(OffsetGB);
    right->addStretch();

    ExportBtn = new QPushButton(QStringLiteral("Экспорт"), this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    // Export stays off until FileBroseSBClick has stored a path, so ExportBtnClick can use
    // ExpFileName without checking it.
    ExportBtn->setEnabled(false);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл"), this));
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(FileBroseSB);
    auto *middle = new QHBoxLayout;
    middle->addWidget(layersGB, 1);
    middle->addLayout(right);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ExportBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(fileRow);
    lay->addLayout(middle, 1);
    lay->addLayout(bottom);
    resize(620, 520);

    // Both dialogs are called through these function members. An empty name or a false result
    // means that the user cancelled, and the callers then leave the stored path or colour as it
    // was.
    GetSaveFileName = [this](const QString &Start) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в DXF"), Start, QStringLiteral("AutoCAD DXF (*.dxf)"));
    };
    PickColor = [this](int &Color) { return PickColorDialog(Color, this); };

    connect(FileBroseSB, &QToolButton::clicked, this, [this] { FileBroseSBClick(); });
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });
    connect(LayersCLB, &QListWidget::currentRowChanged, this, [this] { LayersCLBClick(); });
    connect(LayersCLB, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) { LayersCLBClickCheck(LayersCLB->row(it)); });
    // textEdited and clicked report only what the user does, unlike textChanged and toggled.
    // ShowLayerDetails can therefore fill these widgets without its values being written back to a
    // record.
    connect(NameEdit, &QLineEdit::textEdited, this, [this] { NameEditChange(); });
    connect(FillCB, &QCheckBox::clicked, this, [this] { FillCBClick(); });
    connect(CheckAllSB, &QToolButton::clicked, this, [this] { CheckAllSBClick(); });
    connect(UnCheckAllSB, &QToolButton::clicked, this, [this] { UnCheckAllSBClick(); });
    connect(AutoOffsetCB, &QCheckBox::clicked, this, [this] { AutoOffsetCBClick(); });
    ColorShape->installEventFilter(this);
    for (QLineEdit *e : {ScaleEdit, XEdit, YEdit})
        e->installEventFilter(this);
}

// Qt also sends show events when a minimised window is restored; without fShown each of them would
// rebuild the list and discard the user's layer settings.
void TExportAutoCadForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

bool TExportAutoCadForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // A filter sees mouse events before a disabled widget discards them, so the enabled state is
    // checked here; the frame is disabled while no layer is selected.
    if (Watched == ColorShape && Event->type() == QEvent::MouseButtonRelease && ColorShape->isEnabled()) {
        ColorShapeMouseUp();
        return true;
    }
    if (Event->type() == QEvent::KeyPress)
        for (QLineEdit *e : {ScaleEdit, XEdit, YEdit})
            if (Watched == e)
                return ScaleEditKeyPress(e, static_cast<QKeyEvent *>(Event));
    return QDialog::eventFilter(Watched, Event);
}

void TExportAutoCadForm::FormShow()
{
    ExpLayers = MakeExpLayers();
    // Holds to the end of the method. Otherwise setFlags below would already emit itemChanged, and
    // LayersCLBClickCheck would read a row that has no tick yet and clear its IsExport.
    const QSignalBlocker block(LayersCLB);
    LayersCLB->clear();
    for (const TExpLayerRec &r : std::as_const(ExpLayers)) {
        auto *it = new QListWidgetItem(r.Name, LayersCLB);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Matches IsExport, which is true by default in a new record.
        it->setCheckState(Qt::Checked);
    }
    LayersCLB->setCurrentRow(-1);
    CurrentFileCB->setChecked(false);
    CurrentFileCB->setEnabled(false);
    // Called directly because the blocked list does not report the change of row to
    // LayersCLBClick.
    ShowLayerDetails();
}

// Index into ExpLayers for the selected row, or -1 when none is selected or the row has no record:
// with 4 records, rows 0 to 3 are valid. Callers must test for -1 before indexing.
int TExportAutoCadForm::CurrentLayer() const
{
    const int row = LayersCLB->currentRow();
    return row >= 0 && row < ExpLayers.size() ? row : -1;
}

// Loads the selected record into the detail widgets. Without a selection they are emptied and
// disabled, and the colour sample takes the form's own background.
void TExportAutoCadForm::ShowLayerDetails()
{
    const int row = CurrentLayer();
    const bool on = row >= 0;
    NameEdit->setEnabled(on);
    ColorShape->setEnabled(on);
    FillCB->setEnabled(on);
    NameEdit->setText(on ? ExpLayers[row].Name : QString());
    FillCB->setChecked(on && ExpLayers[row].IsFill);
    QPalette pal = ColorShape->palette();
    pal.setColor(QPalette::Window, on ? ColorToQColor(ExpLayers[row].Color) : palette().color(QPalette::Window));
    ColorShape->setPalette(pal);
}

void TExportAutoCadForm::FileBroseSBClick()
{
    // The last path is where the dialog starts. Cancelling keeps ExpFileName but turns export off
    // until a file is chosen again.
    QString name = GetSaveFileName(ExpFileName);
    if (name.isEmpty()) {
        ExportBtn->setEnabled(false);
        return;
    }
    // "plan" becomes "plan.dxf", while "plan.DXF" is kept as typed.
    if (!name.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive))
        name += QStringLiteral(".dxf");
    ExpFileName = name;
    FileEdit->setText(QDir::toNativeSeparators(name));
    ExportBtn->setEnabled(true);
}

// Tries the default locale first, then the C locale. Under a Russian locale "1,5" is read by the
// first attempt; "1.5" fails there and is read by the second, both giving 1.5. On failure it shows
// the message and focuses the field itself, so callers just return.
bool TExportAutoCadForm::ReadNumber(QLineEdit *Edit, const QString &Caption, double &Value)
{
    const QString t = Edit->text().trimmed();
    bool ok = false;
    Value = QLocale().toDouble(t, &ok);
    if (!ok)
        Value = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(Value)) {
        ShowMessage(QStringLiteral("В поле «%1» должно быть число!").arg(Caption));
        Edit->setFocus();
        return false;
    }
    return true;
}

// Checks everything before the export starts; each failed check shows one message and returns,
// leaving the form open with its values.
void TExportAutoCadForm::ExportBtnClick()
{
    // An unset link counts as network 0, which the next test refuses like any other id that is not
    // positive.
    const int network = ExportDXFLinks.ActiveNetworkId ? ExportDXFLinks.ActiveNetworkId() : 0;
    if (network <= 0) {
        ShowMessage(QStringLiteral("Не выбран активный слой сетей!"));
        return;
    }
    TDXFExportParams params;
    params.IRL = 0;
    params.IRT = 0;
    params.IsCurrentFile = CurrentFileCB->isChecked();
    params.IsLayerColor = LayerColorCB->isChecked();
    params.AreaType = AreaSelectedRB->isChecked() ? 2 : AreaKonturRB->isChecked() ? 1 : 0;
    if (!ReadNumber(ScaleEdit, QStringLiteral("Масштаб 1:"), params.Scale))
        return;
    if (!(params.Scale > 0)) {
        ShowMessage(QStringLiteral("Масштаб должен быть больше нуля!"));
        ScaleEdit->setFocus();
        return;
    }
    // The X and Y fields are read only without the automatic offset, so bad text in the disabled
    // fields cannot stop the export. If X fails, Y is not read, and one message appears instead of
    // two.
    if (AutoOffsetCB->isChecked()) {
        const TRealPoint corner = ExportDXFLinks.GetSchemLeftPoint ? ExportDXFLinks.GetSchemLeftPoint() : TRealPoint();
        params.dX = corner.X;
        params.dY = corner.Y;
    } else if (!ReadNumber(XEdit, QStringLiteral("X"), params.dX) || !ReadNumber(YEdit, QStringLiteral("Y"), params.dY))
        return;

    QString error;
    bool ok = false;
    {
        // The inner block ends the wait scope before a result message opens.
        TWaitScope wait;
        ok = ExportDXFDrawing(ExpFileName, params, R14CB->isChecked() ? acR14 : acR2000, ExpLayers, error);
    }
    if (ok)
        ShowMessage(QStringLiteral("Экспорт произведен успешно!"));
    else
        ShowMessage(QStringLiteral("Ошибка экспорта данных!") + (error.isEmpty() ? QString() : QLatin1Char('\n') + error));
}

void TExportAutoCadForm::LayersCLBClick()
{
    ShowLayerDetails();
}

void TExportAutoCadForm::LayersCLBClickCheck(int Row)
{
    // QListWidget::row gives -1 for an item outside the list, so both ends are checked.
    if (Row < 0 || Row >= ExpLayers.size())
        return;
    // itemChanged comes for any change of the item, not just its tick, so the state is read from
    // the item instead of being toggled.
    ExpLayers[Row].IsExport = LayersCLB->item(Row)->checkState() == Qt::Checked;
}

void TExportAutoCadForm::NameEditChange()
{
    const int row = CurrentLayer();
    if (row < 0)
        return;
    ExpLayers[row].Name = NameEdit->text();
    // setText emits itemChanged as well; blocking it keeps a rename from running the tick handler.
    const QSignalBlocker block(LayersCLB);
    LayersCLB->item(row)->setText(NameEdit->text());
}

void TExportAutoCadForm::FillCBClick()
{
    const int row = CurrentLayer();
    if (row >= 0)
        ExpLayers[row].IsFill = FillCB->isChecked();
}

void TExportAutoCadForm::ColorShapeMouseUp()
{
    const int row = CurrentLayer();
    if (row < 0)
        return;
    int color = ExpLayers[row].Color;
    if (!PickColor(color))
        return;
    ExpLayers[row].Color = color;
    // Repaints the sample from the record, which by now holds the new colour.
    ShowLayerDetails();
}

// With the list's signals blocked, LayersCLBClickCheck does not run for the rows, so the loop must
// set IsExport itself; without it the ticks and the records would differ.
void TExportAutoCadForm::SetAllChecked(bool Checked)
{
    const QSignalBlocker block(LayersCLB);
    SetListChecked(LayersCLB, Checked);
    for (TExpLayerRec &r : ExpLayers)
        r.IsExport = Checked;
}

void TExportAutoCadForm::CheckAllSBClick()
{
    SetAllChecked(true);
}

void TExportAutoCadForm::UnCheckAllSBClick()
{
    SetAllChecked(false);
}

void TExportAutoCadForm::AutoOffsetCBClick()
{
    OffsetGB->setEnabled(!AutoOffsetCB->isChecked());
}

// True swallows the key, false lets the edit handle it. Pasted text does not pass the digit test,
// since Ctrl+V returns false at once, so ReadNumber still has to check the whole text.
bool TExportAutoCadForm::ScaleEditKeyPress(QLineEdit *Edit, QKeyEvent *Key)
{
    const QString text = Key->text();
    if (text.isEmpty() || (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false; // navigation keys and shortcuts
    const QChar c = text.front();
    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
        return false; // backspace, tab, enter, escape, delete
    // Either key inserts the separator from GetDecimalSeparator, so the point of the numeric
    // keypad works under any keyboard layout.
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        Edit->insert(QString(GetDecimalSeparator()));
        return true;
    }
    // A minus is accepted at any position, and in the scale field too; ReadNumber and the test for
    // a positive scale refuse what does not fit.
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
        return false;
    return true; // dropped
}
