/*
 * Builds the drainage consumer card by adding the outlet's depth and absolute mark to the shared
 * consumer card. The constructor creates the depth row and binds it, then a TDepthCoupling ties
 * the ground level, the depth and the mark together. Of the two new edits only the depth is bound
 * to a field of the edge's row here. Report prints both as the edits show them.
 */
#include "cards/drainage/PotrDrainForm.h"
#include "cards/common/CardPrint.h"
#include "cards/common/DepthCoupling.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const TPotrCardKind kDrain{QStringLiteral("TPotrDrainForm"),       QStringLiteral("Паспорт: Строение"),     10,
                           QStringLiteral("Dat_PotrDrain_Caption"), QStringLiteral("Dat_PotrDrain_Main"), QStringLiteral("Расход, л/с"),
                           QStringLiteral("Данные по потребителю ")};

} // namespace

TPotrDrainForm::TPotrDrainForm(QWidget *Owner) : TPotrCardForm(Owner, kDrain)
{
    // NewDepthRow supplies both edits, so it has to run before Bind and the coupling take their
    // pointers.
    QWidget *row = NewDepthRow(VvodTS, GlubinaEdit, GlubinaAbsEdit);
    MainLayout->addRow(QStringLiteral("Глубина выпуска, м"), row);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), VvodDopInfoDBMemo);
    Bind(GlubinaEdit, TCardData::Edge, QStringLiteral("GlubinaIn"), TCardFieldKind::Float, QStringLiteral("Глубина выпуска, м"));
    Depths = new TDepthCoupling(GeoDBEdit, GlubinaEdit, GlubinaAbsEdit, TDepthCouplingVariant{}, this);
    Options.OutletRow = true;
    Options.NotFoundEdgeText = QStringLiteral("Данные по участкам ") + kDrain.Caption + QStringLiteral(" не найдены!");
}

void TPotrDrainForm::LoadOwn()
{
    TPotrCardForm::LoadOwn();
    // Attached after the base has loaded the edits and before they are marked, so that the marks
    // take in what the coupling sets.
    Depths->Attach();
    // What the coupling put into the edits at loading is no change of the user's.
    MarkLoaded(GlubinaEdit);
    MarkLoaded(GeoDBEdit);
}

void TPotrDrainForm::ApplyAccessOwn()
{
    TPotrCardForm::ApplyAccessOwn();
    SetAccess({GlubinaEdit, GlubinaAbsEdit}, GetAccType(Kind().MainKey, IdKontur));
}

std::unique_ptr<TReportShablon> TPotrDrainForm::Report()
{
    QMap<QString, QString> t = PrintTexts();
    t[QStringLiteral("Glub")] = GlubinaEdit->text();
    t[QStringLiteral("Abs")] = GlubinaAbsEdit->text();
    return CardReport(QStringLiteral("TPotrDrainForm"), windowTitle(), t, {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}
