/*
 * Builds a tree of heat losses by source, network layer, pipe section and kind of loss, with one
 * column per period and the annual figure in the last. Prepare must run once TPCalculator is set;
 * it adds the period columns and calls RefreshTable. RefreshTable clears the tree, reads the flow
 * of the selected consumers if asked, and calls BuildRows, which gets the section rows of all
 * layers from the backend and passes them to AddPass. Sums climb from loss row to pipe and layer,
 * then to source and grand total. Grid nodes only point to items owned by fItems.
 */
#include "SvPeriodsPoteri.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/WindowPlace.h"
#include "platform/core/TextError.h"
#include "schematic/widgets/ExportVSTToExcel.h"
#include "shell/SchemFormBase.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/settings/CaptionHelpers.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include "schemcore/ObjTypeParams.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numbers>

namespace {

QCheckBox *SvCheck(QWidget *parent, const char *name, const QString &text, bool checked)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}

QPushButton *SvButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// term x (t - tRef) / (tYear - tRef); the term is 0 or the reference difference must not be.
double LossFraction(double term, double t, double tRef, double tYear, double tYearRef, int idUch)
{
    // AddPass adds up seven such terms for each pipe, and those of other layings arrive as 0.
    // Returning here keeps their unused reference temperatures from raising the error below.
    // Example: term 100, t 60, tRef 10, tYear 90, tYearRef 10 give 100 * 50 / 80 = 62.5.
    if (term == 0)
        return 0;
    const double den = tYear - tYearRef;
    if (den == 0)
        throw ETextError(QStringLiteral("Участок %1: нулевая разность расчетных температур, потери по периодам не вычисляются").arg(idUch));
    return term * (t - tRef) / den;
}

} // namespace

// Water volume in cubic metres: the diameters in mm become radii in m, and SysObem is added. Two
// pipes of 100 mm and 100 m each, with SysObem 0, give pi * (0.05 * 0.05 * 100 * 2) = 1.57.
double TSvPeriodsPoteriForm::TItemNode::GetObem() const
{
    const double rp = DiamP / 2 / 1000, ro = DiamO / 2 / 1000;
    return std::numbers::pi * (rp * rp * DlinaP + ro * ro * DlinaO) + SysObem;
}

TSvPeriodsPoteriForm::TSvPeriodsPoteriForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SvPeriodsPoteriForm"));
    setWindowTitle(QStringLiteral("Сводная таблица по тепловым потерям на участках"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(838, 343);
    resize(980, 520);

    auto *top = new QVBoxLayout(this);
    PoteriVST = new TTreeGrid(this);
    PoteriVST->setObjectName(QStringLiteral("PoteriVST"));
    // Sorting by header is off, so the rows keep the order in which BuildRows adds them, with the
    // grand total last.
    PoteriVST->HeaderSorting = false;
    PoteriVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // These six columns are fixed. Prepare appends the periods after them, and CellText subtracts
    // 6 to find a period's index, so a column added here changes that number too.
    PoteriVST->SetColumns({{QStringLiteral("Начальный узел"), 160},
                           {QStringLiteral("Конечный узел"), 140},
                           {QStringLiteral("Тип потерь"), 120},
                           {QStringLiteral("Способ прокладки"), 80},
                           {QStringLiteral("Диаметр, мм"), 60, TGridColumnType::Text, right},
                           {QStringLiteral("Длина, м"), 60, TGridColumnType::Text, right}});
    top->addWidget(PoteriVST, 1);

    auto *bottom = new QHBoxLayout;
    KanalCBox = SvCheck(this, "KanalCBox", QStringLiteral("Канальная"), true);
    VozdCBox = SvCheck(this, "VozdCBox", QStringLiteral("Надземная"), true);
    ZemlyaCBox = SvCheck(this, "ZemlyaCBox", QStringLiteral("Бесканальная"), true);
    PodCBox = SvCheck(this, "PodCBox", QStringLiteral("В подвале"), true);
    PomCBox = SvCheck(this, "PomCBox", QStringLiteral("В помещении"), true);
    NullsCBox = SvCheck(this, "NullsCBox", QStringLiteral("Исключить нулевые"), true);
    RashCB = SvCheck(this, "RashCB", QStringLiteral("С учетом расходов"), false);
    WithUtechCB = SvCheck(this, "WithUtechCB", QStringLiteral("С утечками"), false);
    ShowSelBtn = new QToolButton(this);
    ShowSelBtn->setObjectName(QStringLiteral("ShowSelBtn"));
    ShowSelBtn->setCheckable(true);
    ShowSelBtn->setText(QStringLiteral("Выд."));
    ShowSelBtn->setToolTip(QStringLiteral("Расчитывать потери приходящиеся на выделенные потребители"));
    RefreshBtn = SvButton(this, "RefreshBtn", QStringLiteral("Обновить"));
    ShowBtn = SvButton(this, "ShowBtn", QStringLiteral("Показать"));
    ExcelBtn = SvButton(this, "ExcelBtn", QStringLiteral("Экспорт"));
    for (QWidget *w : std::initializer_list<QWidget *>{KanalCBox, VozdCBox, ZemlyaCBox, PodCBox, PomCBox, NullsCBox, RashCB, WithUtechCB, ShowSelBtn})
        bottom->addWidget(w);
    bottom->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{RefreshBtn, ShowBtn, ExcelBtn})
        bottom->addWidget(w);
    top->addLayout(bottom);

    PoteriVST->OnGetText = [this](TTreeNode *n, int c) { return CellText(n, c); };
    PoteriVST->OnGetHint = [this](TTreeNode *n, int c) { return CellText(n, c); };
    // Type 0 marks the sources and the grand total, which are shown in bold.
    PoteriVST->OnGetCellStyle = [](TTreeNode *n, int, TTreeCellStyle &s) {
        s.TextColor = Qt::black;
        s.Bold = n->Data && n->DataAs<TItemNode>()->nType == 0;
    };
    // Only RashCB and ShowSelBtn rebuild the table at once; the other check boxes take effect at
    // the next refresh. The clicked signal does not fire when code sets a box, so setChecked
    // starts no calculation.
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshTable(); });
    connect(RashCB, &QCheckBox::clicked, this, [this] { RefreshTable(); });
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { RefreshTable(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { ExcelBtnClick(); });

    // A nonzero setting names the monitor to centre the window on. With 0 it is centred on the
    // screen and kept above other windows; the flag is set before the window is shown, as changing
    // it later would hide the window.
    if (ParamSet.WindMonitors.Poteri != 0) {
        CenterOnMonitor(this, ParamSet.WindMonitors.Poteri);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        CenterOnScreen(this);
    }
}

// Deleting the grid by hand also takes it off the dialog's list of children, so QDialog does not
// delete it a second time.
TSvPeriodsPoteriForm::~TSvPeriodsPoteriForm()
{
    // The grid reads the node data, which goes before the base class deletes the grid.
    delete PoteriVST;
}

void TSvPeriodsPoteriForm::Prepare()
{
    if (!TPCalculator)
        return;
    QVector<TGridColumn> columns;
    // Starts from the columns the grid already has, so Prepare is meant for one call per form: a
    // second call would append the periods again. Column 6 + i then shows periods[i].
    for (int c = 0; c < PoteriVST->ColumnCount(); ++c)
        columns << PoteriVST->Column(c);
    for (const TTPPeriodRec &p : TPCalculator->periods)
        columns << TGridColumn{p.Cap, 65};
    PoteriVST->SetColumns(columns);
    RefreshTable();
}

// The item lives on the heap and fItems owns it, so the returned pointer stays valid while the
// list grows, until RefreshTable clears the list. Values gets one zero per period, because the
// summing loops index it without a check.
TSvPeriodsPoteriForm::TItemNode *TSvPeriodsPoteriForm::NewItem(int Id, quint8 nType, const QString &CapN)
{
    auto item = std::make_unique<TItemNode>();
    item->Id = Id;
    item->nType = nType;
    item->CapN = CapN;
    item->Values.fill(0.0, TPCalculator ? TPCalculator->periods.size() : 0);
    fItems.push_back(std::move(item));
    return fItems.back().get();
}

// Adds the flows of the selected consumers to esel, so flows of 2 and 3 give 5. False means there
// is nothing to calculate: no consumer is selected, or the user declined to sum several.
bool TSvPeriodsPoteriForm::SelectionFlow(double &esel)
{
    TTPSvBackend &backend = TPCalculator->Backend();
    PotArId = backend.SelectedPotrs();
    if (PotArId.isEmpty()) {
        backend.ShowMessage(QStringLiteral("Потребитель не выделен!"));
        return false;
    }
    if (PotArId.size() > 1 && !ShowRequest(QStringLiteral("Выделено более одного потребителя! Суммировать нагрузку?")))
        return false;
    for (int id : PotArId)
        esel += backend.GetFullPotrRashod(id);
    return true;
}

void TSvPeriodsPoteriForm::RefreshTable()
{
    PoteriVST->BeginUpdate();
    // The nodes go before the items they point to.
    PoteriVST->Clear();
    fItems.clear();
    const QCheckBox *layings[] = {KanalCBox, VozdCBox, ZemlyaCBox, PodCBox, PomCBox};
    const bool anyLaying = std::any_of(std::begin(layings), std::end(layings), [](const QCheckBox *c) { return c->isChecked(); });
    if (anyLaying && TPCalculator) {
        TTPSvBackend &backend = TPCalculator->Backend();
        backend.ShowWait();
        // HideWait and EndUpdate stand outside this call, so the early return from the lambda
        // still reaches them.
        RunShowingErrors([&] {
            const QString unit = EdIzmCaps(ParamSet.Tables.EdIzm).left(4);
            PotArId.clear();
            double esel = 0, totalLength = 0;
            // While esel stays 0, AddPass leaves the section losses unscaled. If SelectionFlow
            // refuses, the table remains empty, since it has been cleared already.
            if (ShowSelBtn->isChecked() && backend.ActiveNetworkId() > 0 && !SelectionFlow(esel))
                return;
            BuildRows(unit, esel, totalLength);
        });
        backend.HideWait();
    }
    PoteriVST->EndUpdate();
}

void TSvPeriodsPoteriForm::BuildRows(const QString &unit, double esel, double &totalLength)
{
    const qsizetype P = TPCalculator->periods.size();
    const TCaptionParams captions = CaptionParamsFromParamSet();
    QVector<double> grand(P, 0.0);
    // Every layer's two passes computed and read in one go, in the order of the tree.
    QVector<TTPSvLossItem> items;
    for (const TTPIstItemRec &ist : TPCalculator->istoks)
        for (const TTPNetworkParams &net : ist.Networks)
            items.push_back({ist.Id, TPCalculator->NetData(net).Id, {PassParams(net, 1), PassParams(net, 2)}});
    const QVector<TTPSvLossAnswer> answers = TPCalculator->Backend().CalcUchTeploPoteriAll(items, false, false);
    // Answers carry no key that is checked here: they are matched by position, so this loop must
    // visit sources and networks in the same order as the one that filled items.
    qsizetype item = 0;
    for (const TTPIstItemRec &ist : TPCalculator->istoks) {
        TItemNode *src = NewItem(ist.Id, 0, ist.Caption);
        TTreeNode *srcNode = PoteriVST->AddChild(nullptr, ist.Id, src);
        for (const TTPNetworkParams &net : ist.Networks) {
            const TTPNetworkRec &layer = TPCalculator->NetData(net);
            TItemNode *lay = NewItem(layer.Id, 3, layer.Cap);
            TTreeNode *layNode = PoteriVST->AddChild(srcNode, layer.Id, lay);
            // A pass the backend did not return is handled as one without rows, so the layer still
            // appears, with zero sums from that pass.
            const TTPSvLossAnswer &answer = answers.at(item++);
            for (int pass = 1; pass <= 2; ++pass)
                AddPass(pass, pass <= answer.Passes.size() ? answer.Passes[pass - 1].Rows : QVector<TTPSvUchRow>(), ist, net, layNode, unit,
                        esel, captions, lay->Values, totalLength);
            // Done after both passes, when the layer's values are complete. The grand total is
            // summed from the layers directly, not from the sources.
            for (qsizetype i = 0; i < P; ++i) {
                src->Values[i] += lay->Values[i];
                grand[i] += lay->Values[i];
            }
        }
    }
    // Id -1 belongs to no object, and type 0 keeps ShowBtnClick from acting on this row.
    TItemNode *total = NewItem(-1, 0, QStringLiteral("ИТОГО (суммарные):"));
    total->Dlina = totalLength;
    total->Values = grand;
    PoteriVST->AddChild(nullptr, -1, total);
}

// Extends the calculator's parameters by the current temperature and the NeedSys setting and packs
// them as compact JSON. Pass 2 differs only in the flag given to LossParams.
QString TSvPeriodsPoteriForm::PassParams(const TTPNetworkParams &net, int pass) const
{
    QJsonObject params = TPCalculator->LossParams(net, pass == 2);
    params[QStringLiteral("CurrTemp")] = net.TempRezhim.Tn;
    params[QStringLiteral("NeedSys")] = TPCalculator->Backend().Settings().NeedSys;
    return QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact));
}

void TSvPeriodsPoteriForm::AddPass(int pass, const QVector<TTPSvUchRow> &rows, const TTPIstItemRec &ist, const TTPNetworkParams &net,
                                   TTreeNode *layerNode, const QString &unit, double esel, const TCaptionParams &captions,
                                   QVector<double> &layerTotals, double &totalLength)
{
    TTPSvCalculator &calc = *TPCalculator;
    TTPSvBackend &backend = calc.Backend();
    const TTPNetworkRec &layer = calc.NetData(net);

    // The last period is the annual one: indices 0 to L - 1 are the single periods, and L holds
    // the annual figure.
    const qsizetype P = calc.periods.size(), L = P - 1;
    // The network's periods are read with the calculator's indices below, so a list of another
    // length, or no periods at all, adds no rows.
    if (L < 0 || net.Periods.size() != P)
        return;
    const QCheckBox *layings[] = {KanalCBox, VozdCBox, ZemlyaCBox, PodCBox, PomCBox};
    // Reference temperatures of the pass: the annual row's, or the layer's heating-season ones.
    const double tPy = pass == 1 ? net.Periods[L].tempP : net.Tempers.TotP;
    const double tOy = pass == 1 ? net.Periods[L].tempO : net.Tempers.TotO;
    const double tGy = pass == 1 ? calc.periods[L].TempGrunt : net.Tempers.TotG;
    const double tVy = pass == 1 ? calc.periods[L].TempVozd : net.Tempers.TotV;
    const double tPom = calc.tempPomesch, tPod = calc.tempPodval;

    for (const TTPSvUchRow &r : rows) {
        if (r.UchType != pass)
            continue;
        if (ShowSelBtn->isChecked() && !backend.IsPipeSelected(r.Id))
            continue;
        if (!calc.IsNeedPrin(r.Prin))
            continue;
        // Normative loss of the supply and return pipe, each corrected by its own coefficient.
        const double Np = r.KoefNormPoteriP * r.NormTeploPoteriP, No = r.KoefNormPoteriO * r.NormTeploPoteriO;
        if (NullsCBox->isChecked() && Np + No == 0)
            continue;
        // The range is checked before the code is used as an index. Codes 1 to 5 follow the order
        // of layings, so code 2 is governed by VozdCBox.
        if (r.Prokladka < 1 || r.Prokladka > 5 || !layings[r.Prokladka - 1]->isChecked())
            continue;
        if (RashCB->isChecked() && (r.RashodP == 0 || r.RashodO == 0))
            continue;
        // The loss is sorted by what surrounds the pipes. Layings 1 and 3 join both pipes into one
        // term set against the ground temperature; 2, 4 and 5 keep them apart, set against air,
        // basement and room temperature. The range check above leaves only 5 for the default
        // branch.
        double Qch = 0, Qgr = 0, QaP = 0, QaO = 0, QbP = 0, QbO = 0, QrP = 0, QrO = 0;
        switch (r.Prokladka) {
        case 1: Qch = Np + No; break;
        case 2: QaP = Np; QaO = No; break;
        case 3: Qgr = Np + No; break;
        case 4: QbP = Np; QbO = No; break;
        default: QrP = Np; QrO = No; break;
        }
        if (Qch + Qgr + QaP + QaO + QbP + QbO + QrP + QrO == 0)
            continue;

        TItemNode *pipe = NewItem(r.Id, 1, UchEndCaption(r.NU, captions.PotrTip));
        pipe->CapK = UchEndCaption(r.KU, captions.PotrTip);
        pipe->TipProkladki = ProkladkaNames(r.Prokladka);
        // A pipe that is absent counts with diameter and length 0, so it adds nothing to the
        // volume.
        pipe->DiamP = r.IsPipeP ? r.UDiamP : 0;
        pipe->DlinaP = r.IsPipeP ? r.DlinaP : 0;
        pipe->DiamO = r.IsPipeO ? r.UDiamO : 0;
        pipe->DlinaO = r.IsPipeO ? r.DlinaO : 0;
        pipe->Diam = pipe->DiamP != pipe->DiamO ? FloatToLocaleStr(pipe->DiamP) + QLatin1Char('/') + FloatToLocaleStr(pipe->DiamO)
                                                : FloatToLocaleStr(pipe->DiamP);
        // Both pipes share one route, so the longer one counts: 100 m of supply and 100 m of
        // return add 100 m to the total.
        pipe->Dlina = std::max(pipe->DlinaP, pipe->DlinaO);
        totalLength += pipe->Dlina;
        pipe->SysObem = r.SysVolume;
        TTreeNode *pipeNode = PoteriVST->AddChild(layerNode, r.Id, pipe);
        // Taken only now, because GetObem needs the diameters, the lengths and SysObem set above.
        const double volume = pipe->GetObem();

        // Loss rows carry the pipe's Id, so ShowBtnClick can find the pipe from them. A length of
        // -1 makes CellText leave that cell blank.
        const auto addLoss = [&](quint8 kind, const char *caption) {
            TItemNode *row = NewItem(r.Id, kind, QString());
            row->TipPoter = QString::fromUtf8(caption) + unit;
            row->Dlina = -1;
            PoteriVST->AddChild(pipeNode, r.Id, row);
            return row;
        };
        // Call it once for each loss row and only after the row is filled, since it copies the
        // present values into the sums of pipe and layer.
        const auto sumInto = [&](const TItemNode *row) {
            for (qsizetype i = 0; i < P; ++i) {
                pipe->Values[i] += row->Values[i];
                layerTotals[i] += row->Values[i];
            }
        };

        TItemNode *uch = addLoss(2, "Потери на участках, ");
        for (qsizetype i = 0; i < L; ++i) {
            const TTPPeriodRec &per = calc.periods[i];
            const double tP = net.Periods[i].tempP, tO = net.Periods[i].tempO;
            // Pass 2 counts in heating periods only. A period with no supply or return temperature
            // is left at 0.
            if ((pass == 2 && !per.isOtop) || tP == 0 || tO == 0)
                continue;
            const double tG = per.TempGrunt, tV = per.TempVozd;
            // Rescales the normative loss from the reference temperatures to those of the period,
            // times its hours. For laying 1 with Qch 100, period 70/40 and ground 5 give 100,
            // reference 80/55 and ground 5 give 125, so 100 * 100 / 125 = 80, and 720 hours give
            // 57600.
            double q = per.KolChasov *
                       (LossFraction(Qch + Qgr, tP + tO - 2 * tG, 0, tPy + tOy - 2 * tGy, 0, r.Id) + LossFraction(QaP, tP, tV, tPy, tVy, r.Id) +
                        LossFraction(QaO, tO, tV, tOy, tVy, r.Id) + LossFraction(QrP, tP, tPom, tPy, tPom, r.Id) +
                        LossFraction(QrO, tO, tPom, tOy, tPom, r.Id) + LossFraction(QbP, tP, tPod, tPy, tPod, r.Id) +
                        LossFraction(QbO, tO, tPod, tOy, tPod, r.Id));
            // Leaves the share of the selected consumers by flow: q 1000 with esel 5 and a supply
            // flow of 50 becomes 100. A section without supply flow gets 0, which also avoids
            // dividing by it.
            if (esel != 0)
                q = r.RashodP != 0 ? q * esel / r.RashodP : 0;
            uch->Values[i] = q;
            uch->Values[L] += q;
        }
        sumInto(uch);

        // Filling comes first, then testing. Each period flagged for the operation gets Qm, while
        // the annual column takes Q from the calculator instead of a sum over the periods.
        for (bool testing : {false, true}) {
            TItemNode *row = addLoss(2, testing ? "Потери на испытание, " : "Потери на заполнение, ");
            double Q = 0, Qm = 0;
            if (testing)
                calc.CalcUchQIsp(volume, Q, Qm);
            else
                calc.CalcUchQZap(volume, Q, Qm);
            for (qsizetype i = 0; i < L; ++i)
                if (testing ? calc.periods[i].isIsp : calc.periods[i].isZap)
                    row->Values[i] = Qm;
            row->Values[L] = Q;
            sumInto(row);
        }

        if (WithUtechCB->isChecked()) {
            TItemNode *leak = addLoss(4, "Потери с норм. утечкой, ");
            for (qsizetype i = 0; i < L; ++i) {
                const bool otop = calc.periods[i].isOtop;
                if (pass == 2 && !otop)
                    continue;
                // The network's leakage loss is shared out by water volume: Qut 500, a section of
                // 2 and a network of 1000 give 500 * 2 / 1000 = 1. The network volume depends on
                // whether the period is a heating one.
                const double V = otop ? net.Volume.Votop : net.Volume.Vnootop, q = net.Periods[i].Qut * volume;
                // Tested before V, so an empty network volume raises an error only when there is a
                // loss to share out.
                if (q == 0)
                    continue;
                if (V == 0)
                    throw ETextError(QStringLiteral("Источник %1, слой %2: объем сети равен нулю, потери с утечкой не вычисляются").arg(ist.Caption, layer.Cap));
                leak->Values[i] = q / V;
                leak->Values[L] += leak->Values[i];
            }
            sumInto(leak);
        }
    }
}

QString TSvPeriodsPoteriForm::CellText(TTreeNode *Node, int Column) const
{
    const TItemNode *d = Node ? Node->DataAs<TItemNode>() : nullptr;
    if (!d)
        return QString();
    switch (Column) {
    case 0: return d->CapN;
    case 1: return d->CapK;
    case 2: return d->TipPoter;
    case 3: return d->TipProkladki;
    case 4: return d->Diam;
    case 5: return d->Dlina > 0 ? FloatToLocaleStr(d->Dlina) : QString();
    default: break;
    }
    // Period columns start at 6. Zero values are left blank, as are columns beyond the item's
    // values.
    const int i = Column - 6;
    if (i < 0 || i >= d->Values.size() || d->Values[i] == 0)
        return QString();
    // The unit factor is applied only for display; the stored values and their sums stay
    // unconverted.
    return FixedWithSeparator(d->Values[i] * EdIzmKoefs(ParamSet.Tables.EdIzm), ParamSet.Tables.ZTeplPoteri);
}

void TSvPeriodsPoteriForm::ShowBtnClick()
{
    TTreeNode *n = PoteriVST->FocusedNode();
    const TItemNode *d = n ? n->DataAs<TItemNode>() : nullptr;
    // Pipe rows and type 2 loss rows hold a pipe's Id and can be shown on the scheme. Sources,
    // layers, totals and the type 4 leakage rows are ignored.
    if (!d || !(d->nType == 1 || (d->nType == 2 && d->Id > 0)))
        return;
    if (TSchemFormBase *schem = ActiveSchemForm())
        schem->ShowObject(d->Id, obTruba);
}

void TSvPeriodsPoteriForm::ExcelBtnClick()
{
    ExportVSTToExcel(PoteriVST, {0, 1, 2, 3, 4}, true, false);
}
