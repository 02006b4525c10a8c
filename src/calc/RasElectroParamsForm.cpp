/*
 * Edits the settings of the electrical calculation. Showing the dialog loads them from
 * ParamSet.ElectroRaschet, and OK writes back the accuracy and the source choice. The default
 * brands and the voltage classes are not written there; they are read from the controls through
 * SelDefKabel, SelDefProvod and UClassIdsStr. The dialog ends with 6 for OK and 7 for cancel, so a
 * caller must compare with these and not with Qt's accepted and rejected codes.
 */
#include "calc/RasElectroParamsForm.h"
#include "calc/CalcHelpers.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "Не задано" then the brands of the server's list, the one with id Selected chosen (else the first).
void FillBrands(QComboBox *Box, const QString &Method, int Selected)
{
    Box->clear();
    Box->addItem(QStringLiteral("Не задано"), 0);
    TClientDataSet &ds = DM->cdsDop;
    WithWaitOn(ds, [&] {
        ds.Close();
        DM->AppServer(Method, {0, 0});
        ds.Open();
        // The two fields are looked up once after Open and then read the current record on each
        // pass of the loop.
        TField &id = ds.FieldByName(QStringLiteral("Id"));
        TField &cap = ds.FieldByName(QStringLiteral("Caption"));
        for (ds.First(); !ds.Eof(); ds.Next())
            Box->addItem(cap.AsString(), id.AsInteger());
    });
    // findData gives -1 for an id that is not in the list, and max turns that into 0, the entry
    // for no brand.
    Box->setCurrentIndex(std::max(0, Box->findData(Selected)));
}

int SelectedBrand(const QComboBox *Box)
{
    // An empty box has index -1 and the first entry index 0; both mean no brand.
    return Box->currentIndex() <= 0 ? 0 : Box->currentData().toInt();
}

} // namespace

TRasElectroParamsForm::TRasElectroParamsForm(QWidget *AOwner) : QDialog(AOwner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("RasElectroParamsForm"));
    setWindowTitle(QStringLiteral("Параметры расчета"));
    Pages = new QTabWidget(this);
    MainTS = new QWidget;
    UClassTS = new QWidget;
    TochnostRaschetEdit = new QLineEdit(QStringLiteral("0.001"));
    TochnostRaschetEdit->setObjectName(QStringLiteral("TochnostRaschetEdit"));
    UClassFiltrCBox = new QCheckBox(QStringLiteral("Фильтр по классу напряжения"));
    QGroupBox *ists = MakeCalcIstsGroup(this, CalcIstsRG);
    KabelCB = new QComboBox;
    KabelCB->setObjectName(QStringLiteral("KabelCB"));
    ProvodCB = new QComboBox;
    ProvodCB->setObjectName(QStringLiteral("ProvodCB"));
    auto *main = new QGridLayout(MainTS);
    main->addWidget(new QLabel(QStringLiteral("Точность расчета, А")), 0, 0);
    main->addWidget(TochnostRaschetEdit, 0, 1);
    main->addWidget(UClassFiltrCBox, 1, 0, 1, 2);
    main->addWidget(ists, 2, 0, 1, 2);
    main->addWidget(new QLabel(QStringLiteral("Марка кабеля по-умолчанию")), 3, 0);
    main->addWidget(KabelCB, 3, 1);
    main->addWidget(new QLabel(QStringLiteral("Марка провода по-умолчанию")), 4, 0);
    main->addWidget(ProvodCB, 4, 1);
    MakeCheckListPage(UClassTS, UClassCLB, CheckAllSB, UnCheckAllSB);
    // Only this page is added here. The page of voltage classes is shown and hidden by
    // UClassFiltrCBoxClick.
    Pages->addTab(MainTS, QStringLiteral("Параметры"));
    const TCalcButtons buttons = MakeCalcButtons();
    CanselBtn = buttons.CanselBtn;
    OkBtn = buttons.OkBtn;
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Pages);
    lay->addLayout(buttons.Row);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CanselBtn, &QPushButton::clicked, this, [this] { done(7); });
    connect(UClassFiltrCBox, &QCheckBox::clicked, this, [this] { UClassFiltrCBoxClick(); });
}

void TRasElectroParamsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TRasElectroParamsForm::FormShow()
{
    const TElectroRaschetParams &r = ParamSet.ElectroRaschet;
    // Five decimals are shown, so 0.001 appears as 0.00100 with the locale's decimal sign, and a
    // value below 0.000005 appears as zero.
    TochnostRaschetEdit->setText(QLocale().toString(r.Ras_Tochnost, 'f', 5));
    // A stored number without a button leaves the current choice as it is.
    if (QAbstractButton *b = CalcIstsRG->button(r.CalcIsts))
        b->setChecked(true);
    // The clicked signal comes only from the user, so the tab has to be brought in line with the
    // box by hand.
    UClassFiltrCBoxClick();
    Pages->setCurrentWidget(MainTS);
    FillBrands(KabelCB, QStringLiteral("Kabeli"), r.DefKabel);
    FillBrands(ProvodCB, QStringLiteral("Provoda"), r.DefProvod);
}

void TRasElectroParamsForm::UClassFiltrCBoxClick()
{
    // The list is fetched at the first tick and kept afterwards, marks included; an empty one is
    // asked for again.
    if (UClassFiltrCBox->isChecked() && UClassCLB->count() == 0)
        FillCheckList(UClassCLB, QStringLiteral("EL_UClasses"), 0, QStringLiteral("U"));
    ShowTabPage(Pages, UClassTS, QStringLiteral("Классы напряжения"), UClassFiltrCBox->isChecked());
}

void TRasElectroParamsForm::UClassIdsStr(QString &Ids) const
{
    Ids = CheckedIdsStr(UClassFiltrCBox->isChecked(), UClassCLB);
}

int TRasElectroParamsForm::SelDefKabel() const
{
    return SelectedBrand(KabelCB);
}

int TRasElectroParamsForm::SelDefProvod() const
{
    return SelectedBrand(ProvodCB);
}

void TRasElectroParamsForm::OkBtnClick()
{
    bool ok = false;
    // Read with the same locale that FormShow writes with, so an unedited text converts back.
    // Empty text fails the conversion.
    const double tochnost = QLocale().toDouble(TochnostRaschetEdit->text().trimmed(), &ok);
    // Zero is accepted, a negative value is not. The dialog then stays open with nothing stored.
    if (!ok || tochnost < 0) {
        ShowMessage(QStringLiteral("Не верно заданы параметры!"));
        return;
    }
    ParamSet.ElectroRaschet.Ras_Tochnost = tochnost;
    // checkedId is -1 when no button is chosen; without the max it would become 255 in a quint8.
    ParamSet.ElectroRaschet.CalcIsts = quint8(std::max(0, CalcIstsRG->checkedId()));
    done(6);
}
