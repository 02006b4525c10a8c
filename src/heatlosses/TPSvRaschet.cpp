/*
 * Works out a year's heat losses of heating networks for each source and network layer and spreads
 * them over the periods of the norm document. Calc loads layers, then sources, then periods, since
 * each load builds on the one before. CalcIstok then does volumes, filling, testing, leaks and
 * drains source by source, and CalcInsulations asks for the insulation losses of the sources that
 * went through in a single backend call. The last record of periods stands for the whole year and
 * the ones before it receive the shares. Steps report problems as text through Line and mostly let
 * the run go on.
 */
#include "TPSvRaschet.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Indexed by a row's Month minus 1; the thirteenth entry serves a row with Month 13. LoadPeriods
// checks the range 1 to 13 before it indexes.
const char *const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",    "Июль",
                               "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь", "Среднегодовое"};

// A division the calculation cannot do: the step that meets it takes its failure path.
struct EZeroDivisor : std::runtime_error
{
    EZeroDivisor() : std::runtime_error("zero divisor") {}
};

// An infinite or NaN divisor is refused like zero, because dividing by infinity would quietly give
// 0. The dividend is not checked, so the result itself can still be non-finite.
double Div(double a, double b)
{
    if (b == 0 || !std::isfinite(b))
        throw EZeroDivisor();
    return a / b;
}

// Pauses the synchronisation and shows the wait window for the length of a run.
class TRunScope
{
public:
    explicit TRunScope(TTPSvBackend &b) : fB(b)
    {
        // The destructor undoes these two steps in reverse order, so the synchronisation resumes
        // only after the wait window is gone.
        fB.PauseSynhro(true);
        fB.ShowWait();
    }
    ~TRunScope()
    {
        // Answers read ahead belong to one run. Dropping them here covers early returns and
        // exceptions too, and makes the next run ask the server again.
        fB.DropReadsAhead();
        fB.HideWait();
        fB.PauseSynhro(false);
    }
    // A copy would hide the window and resume the synchronisation a second time, possibly in the
    // middle of a run.
    TRunScope(const TRunScope &) = delete;
    TRunScope &operator=(const TRunScope &) = delete;

private:
    TTPSvBackend &fB;
};

} // namespace

// The density table is read once here and reused by each Calc. The backend is used through a
// reference and has to outlive the calculator.
TTPSvCalculator::TTPSvCalculator(TTPSvBackend &backend) : fBackend(backend)
{
    try {
        plotnost_DB.SetRecords(fBackend.PlotnostVoda());
    } catch (const std::exception &) {
        // No density table: the run reports the missing density.
    }
}

// Without a list the text is dropped. Calc points InfoLines at a separate list for each source
// while CalcIstok runs, so steps must write through here and not keep the pointer.
void TTPSvCalculator::Line(const QString &text) const
{
    if (InfoLines)
        InfoLines->append(text);
}

// Puts the local time straight before the text with no space, as in "[14:05:09]text".
void TTPSvCalculator::Stamped(const QString &text) const
{
    if (!InfoLines)
        return;
    Line(QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']') + text);
}

namespace {

// Heat of share x volume heated from cold water th to temp at density rho, and one of count periods.
void FillingHeat(double vol, int count, double rho, double temp, double th, double &Q, double &Qm)
{
    // Both results are cleared first, so a count of 0 gives zeros instead of a division by zero.
    Q = Qm = 0;
    if (count <= 0)
        return;
    // For vol 150, rho 980, temp 40 and th 5 this is 150 * 980 * 35 * 0.001 = 5145; with count 3
    // one period gets 1715.
    Q = vol * 1 * rho * (temp - th) * 0.001;
    Qm = Q / count;
}

} // namespace

// Uses the density, cold water temperature and period count left by the last Calc, so it has a
// meaning only after a run. The factor 1.5 is the one CalcFilling applies to a whole network and
// has to stay equal to it.
void TTPSvCalculator::CalcUchQZap(double _Vol, double &Q, double &Qm) const
{
    FillingHeat(_Vol * 1.5, Nzap, pZap, TempZap, THzap, Q, Qm);
}

// The testing counterpart of CalcUchQZap, with half the volume; CalcFilling uses the same 0.5.
void TTPSvCalculator::CalcUchQIsp(double _Vol, double &Q, double &Qm) const
{
    FillingHeat(_Vol * 0.5, Nisp, pIsp, TempIsp, THisp, Q, Qm);
}

void TTPSvCalculator::Calc()
{
    // Comes first so that each return below, and an exception from a load, still closes the wait
    // window and resumes the synchronisation.
    TRunScope scope(fBackend);
    // The loading steps append to these lists and add to these counters, so a repeated run would
    // double its hours and sources without the reset.
    periods.clear();
    networks.clear();
    istoks.clear();
    Nzap = Nisp = Notop = Nnootop = 0;
    kolChasOtop = kolChasL = kolChasZ = kolChasI = 0;
    // Taken once, so all sources of the run are computed with the same settings.
    fSettings = fBackend.Settings();
    LoadNetworks();
    try {
        fBackend.GetNormTempersPodPom(tempPomesch, tempPodval);
    } catch (const std::exception &) {
        Line(QStringLiteral("Ошибка получения температур воздуха в помещении и подвале!"));
        return;
    }
    pZap = plotnost_DB.GetByTemp(TempZap);
    pIsp = plotnost_DB.GetByTemp(TempIsp);
    // With a zero density the filling heat would come out as 0 and look like a result, so the run
    // ends with a message instead.
    if (pZap == 0) {
        Line(QStringLiteral("Не удалось вычислить плотность теплоносителя на заполнение!"));
        return;
    }
    if (pIsp == 0) {
        Line(QStringLiteral("Не удалось вычислить плотность теплоносителя на испытание!"));
        return;
    }
    Stamped(QStringLiteral("Получение списка источников"));
    // Has to be ready before LoadIstoks, which passes it to ReadAhead, and is used again by Stat
    // and the loss request. For pipes 12, 15 and 20 the text is "12,15,20"; without the selection
    // filter it stays empty.
    selPipes.clear();
    if (pipesFilter == ppfSelect) {
        QStringList ids;
        for (int id : fBackend.SelectedPipes())
            ids << QString::number(id);
        selPipes = ids.join(QLatin1Char(','));
    }
    LoadIstoks();
    fBackend.SetProgressMax(int(istoks.size() * networks.size() * 2));
    Stamped(QStringLiteral("Заполнение данных по периодам!"));
    // Runs after LoadIstoks because it also fills the period temperatures of each loaded network.
    LoadPeriods();
    // Each source's lines go apart until its insulation losses are in.
    QStringList *const info = InfoLines;
    std::vector<QStringList> lines(size_t(istoks.size()));
    std::vector<bool> done(size_t(istoks.size()));
    for (qsizetype i = 0; i < istoks.size(); ++i) {
        // When the caller gave no list the pointer stays null, so Line goes on dropping the text.
        InfoLines = info ? &lines[size_t(i)] : nullptr;
        done[size_t(i)] = CalcIstok(istoks[i]);
    }
    // The caller's list is put back before CalcInsulations appends to it; the pointer must not be
    // left on an element of the local vector.
    InfoLines = info;
    CalcInsulations(lines, done);
}

// An active id of 0 or below takes every layer, otherwise only the layer with that id is kept.
void TTPSvCalculator::LoadNetworks()
{
    const int active = fBackend.ActiveNetworkId();
    for (const TTPSvLayerRow &r : fBackend.NetWorkTypes())
        if (active <= 0 || r.Id == active)
            networks.push_back({r.Id, r.Caption, r.IdBase});
}

// Builds the source list by the filter, reads each source's networks and schedules, and sorts by
// caption. Failed calls are not caught here: the exception leaves Calc.
void TTPSvCalculator::LoadIstoks()
{
    const TTPSvIstokRow active = fBackend.ActiveIstok();
    QVector<TTPSvIstokRow> list;
    switch (istoksFilter) {
    case ifActive:
        list << active;
        break;
    // The active source stands first and its children follow; they are asked for only when the
    // active id is a real one.
    case ifDepends: {
        list << active;
        const QVector<TTPSvIstokRow> childs = active.Id > 0 ? fBackend.GetIstokChilds(active.Id) : QVector<TTPSvIstokRow>();
        fBackend.SetProgressMax(int(childs.size()));
        for (const TTPSvIstokRow &c : childs) {
            list << c;
            fBackend.StepProgress();
        }
        break;
    }
    case ifSelect:
        list = fBackend.SelectedIstoks();
        break;
    }
    // Every source's reads of the run at once, then asked one by one.
    QVector<int> ids, layers;
    for (const TTPSvIstokRow &r : list)
        if (r.Id > 0 && !ids.contains(r.Id))
            ids << r.Id;
    for (const TTPNetworkRec &n : networks)
        layers << n.Id;
    int potrMode = 0;
    // CalcSysVolumes builds its arguments with the same PotrsText, so the later CalcPotrObem calls
    // match what is read ahead here.
    const QString potrs = PotrsText(potrMode);
    // Must come before the Istochniki and IstokNetworkParams loops below, which would otherwise go
    // to the server one call at a time.
    fBackend.ReadAhead(ids, layers, potrs, potrMode, selPipes);
    for (const TTPSvIstokRow &r : list) {
        if (r.Id <= 0)
            continue;  // no active source: nothing to calculate
        TTPIstItemRec ist;
        ist.Id = r.Id;
        ist.Caption = r.Caption;
        // NetIndex keeps the position in networks, not the layer's id, so networks must not be
        // reordered or cut after this. A layer with two rows gives the source two network entries.
        for (int k = 0; k < networks.size(); ++k) {
            const QVector<TTPSvNetRow> rows = fBackend.Istochniki(ist.Id, networks[k].Id);
            fBackend.ResetProgress();
            fBackend.SetProgressMax(int(rows.size()));
            for (const TTPSvNetRow &n : rows) {
                TTPNetworkParams p;
                p.NetIndex = k;
                p.IdTipSetei = n.TipSetei;
                p.CapTipSetei = n.NaznCap;
                p.BaseNazn = n.BaseNazn;
                p.KolChasov = n.KolChasov;
                ist.Networks.push_back(p);
                fBackend.StepProgress();
            }
        }
        istoks.push_back(ist);
    }
    for (TTPIstItemRec &ist : istoks)
        for (TTPNetworkParams &n : ist.Networks) {
            // Texts "150" and "70" make the caption "150/70". The interpolation mark starts as
            // false; LoadPeriods raises it.
            const TTPSvGrafikRow g = fBackend.IstokNetworkParams(ist.Id, networks[n.NetIndex].Id);
            n.Grafik = g.TextP + QLatin1Char('/') + g.TextO;
            n.TempRezhim = {g.Tvod_p, g.Tvod_o, g.Tnvoz, false};
        }
    // Sources with equal captions keep the order they were selected in. Captions compare by
    // character code, not by the rules of a language.
    std::stable_sort(istoks.begin(), istoks.end(), [](const TTPIstItemRec &a, const TTPIstItemRec &b) { return a.Caption < b.Caption; });
}

// Copies the norm rows into periods while counting hours by season, completes the annual record,
// then finds each network's supply and return temperatures per period from its schedule.
void TTPSvCalculator::LoadPeriods()
{
    fBackend.LoadPeriodsDB(fPeriodsDB);
    // These hold sums of hours times temperature during the loop and become means only after the
    // division below.
    THzap = THisp = 0;
    const QVector<TTPSvPeriodRow> rows = fBackend.NormTempers();
    // With periods left empty, CalcIstok and CalcInsulations skip their calculations, so nothing
    // indexes the missing annual record.
    if (rows.isEmpty()) {
        fBackend.ShowMessage(QStringLiteral("Не определены температуры теплоносителя и окружающей среды. Проверьте выбран ли активный документ.\r"
                                            "1. Необходимо открыть \"Температуры теплоносителя и окружающей среды\" из раздела \"Справочники\" "
                                            "(пункт главного меню \"Редактировать\")\r"
                                            "2. Справа от таблицы \"Периоды\" нажмите кнопку \"Редактировать\", отметьте галочку \"Активный\" и "
                                            "нажмите \"Готово\""));
        return;
    }
    for (const TTPSvPeriodRow &r : rows) {
        TTPPeriodRec p;
        p.Id = r.Id;
        // A month outside the range leaves the caption empty; month 1 with Period "1-15" gives
        // "Январь (1-15)".
        p.Cap = r.Month >= 1 && r.Month <= 13 ? QString::fromUtf8(kMonths[r.Month - 1]) : QString();
        if (!r.Period.isEmpty())
            p.Cap += QStringLiteral(" (") + r.Period + QLatin1Char(')');
        p.KolChasov = r.KolChasov;
        p.TempGrunt = r.Temp_Grunt;
        p.TempVozd = r.Temp_Voz;
        p.tHol = r.TempHolodVoda;
        p.isOtop = r.IsOtop;
        p.isZap = r.Zapolnenie;
        p.isIsp = r.Ispitanie;
        periods.push_back(p);
        // The annual row stays in periods but not in the counters, else its hours would be added
        // on top of those of the periods it covers.
        if (r.SredneGod)
            continue;
        if (p.isZap) {
            ++Nzap;
            kolChasZ += p.KolChasov;
            THzap += p.KolChasov * p.tHol;
        }
        if (p.isIsp) {
            ++Nisp;
            kolChasI += p.KolChasov;
            THisp += p.KolChasov * p.tHol;
        }
        if (p.isOtop) {
            ++Notop;
            kolChasOtop += p.KolChasov;
        } else {
            ++Nnootop;
            kolChasL += p.KolChasov;
        }
    }
    // A mean weighted by hours: 100 h at 5 degrees and 300 h at 15 give (500 + 4500) / 400 = 12.5.
    if (kolChasZ != 0)
        THzap /= kolChasZ;
    if (kolChasI != 0)
        THisp /= kolChasI;
    const qsizetype L = periods.size() - 1;
    // The code from here on takes the last row as the year, so the rows must arrive with the
    // annual one at the end.
    TTPPeriodRec &year = periods[L];
    if (year.KolChasov != 0) {
        double v = 0, g = 0;
        for (qsizetype i = 0; i < L; ++i) {
            v += periods[i].KolChasov * periods[i].TempVozd;
            g += periods[i].KolChasov * periods[i].TempGrunt;
        }
        // A value of 0 or below counts as not given and is replaced by the mean over the annual
        // hours: 4000 h at -5 and 4000 h at 15 over 8000 h give 5.
        if (year.TempVozd <= 0)
            year.TempVozd = v / year.KolChasov;
        if (year.TempGrunt <= 0)
            year.TempGrunt = g / year.KolChasov;
    }
    for (TTPIstItemRec &ist : istoks)
        for (TTPNetworkParams &n : ist.Networks) {
            // Sized even for a network without a schedule, because the later steps index it by
            // period without checking.
            n.Periods = QVector<TTPNetwordPeriodRec>(periods.size());
            if (n.TempRezhim.Tau2o_r == 0) {
                Line(ist.Caption + QStringLiteral(" - Отсутствует температурный график!"));
                continue;
            }
            const double tau = n.TempRezhim.Tau1o_r;
            for (qsizetype i = 0; i < periods.size(); ++i) {
                const TPeriodNetDB net = fPeriodsDB.GetNet(periods[i].Id, n.IdTipSetei);
                // A missing network record is reported only for a heating period or a layer with a
                // nonzero Base; otherwise the period is passed over silently.
                if (net.Id < 1) {
                    if (NetData(n).Base != 0 || periods[i].isOtop)
                        Line(QStringLiteral("В справочнике \"Температуры теплоносителя и окр. среды\" отсутствуют данные по текущему "
                                            "температурному режиму для периода:") +
                             periods[i].Cap);
                    continue;
                }
                TTPNetwordPeriodRec &out = n.Periods[i];
                // An exact match takes the tabulated temperatures as they are and does not mark
                // the schedule as interpolated.
                const auto same = std::find_if(net.Rezhims.begin(), net.Rezhims.end(), [tau](const TPeriodRezhimDB &r) { return r.Rezhim_Pod == tau; });
                if (same != net.Rezhims.end()) {
                    out.tempP = same->Temp_Pod;
                    out.tempO = same->Temp_Obr;
                    continue;
                }
                // The entry before the first larger one serves as the lower neighbour, which holds
                // only while Rezhims is ordered by rising Rezhim_Pod. A schedule above the last
                // entry is not extrapolated.
                const auto up = std::find_if(net.Rezhims.begin(), net.Rezhims.end(), [tau](const TPeriodRezhimDB &r) { return r.Rezhim_Pod > tau; });
                if (up == net.Rezhims.end())
                    continue;
                const TPeriodRezhimDB lo = up == net.Rezhims.begin() ? TPeriodRezhimDB() : *(up - 1);
                // For tau 130 between entries 110 and 150 k is 0.5, so supply temperatures 70 and
                // 90 give 80.
                const double k = (tau - lo.Rezhim_Pod) / double(up->Rezhim_Pod - lo.Rezhim_Pod);
                if (!std::isfinite(k))
                    continue;
                out.tempP = lo.Temp_Pod + k * (up->Temp_Pod - lo.Temp_Pod);
                out.tempO = lo.Temp_Obr + k * (up->Temp_Obr - lo.Temp_Obr);
                // One interpolated period is enough to mark the whole network.
                n.TempRezhim.Inter = true;
            }
        }
}

// Finishes each step for all networks of the source before the next begins. Volumes feed filling
// and leaks, and CalcLeaks leaves the seasonal mean temperatures that the loss request needs
// later. False means an exception got past the steps' own handlers; CalcInsulations then leaves
// the source out.
bool TTPSvCalculator::CalcIstok(TTPIstItemRec &ist)
{
    Stamped(QStringLiteral("Начало расчета источника: ") + ist.Caption);
    fBackend.StepProgress();
    try {
        if (!periods.isEmpty()) {
            for (TTPNetworkParams &n : ist.Networks)
                CalcSysVolumes(ist, n);
            for (TTPNetworkParams &n : ist.Networks)
                CalcPipeVolumes(ist, n);
            for (TTPNetworkParams &n : ist.Networks) {
                // In the heating season the year-round pipes, the seasonal pipes and the systems
                // are all full; outside it only the year-round pipes are. Volumes 100, 40 and 60
                // give 200 and 100.
                n.Volume.Votop = n.Volume.Vug + n.Volume.Vul + n.Volume.Vs;
                n.Volume.Vnootop = n.Volume.Vug;
            }
            for (TTPNetworkParams &n : ist.Networks)
                CalcFilling(ist, n, false);
            for (TTPNetworkParams &n : ist.Networks)
                CalcFilling(ist, n, true);
            for (TTPNetworkParams &n : ist.Networks)
                CalcLeaks(ist, n);
            // A failed drain request ends this loop for the source's remaining networks, but the
            // source still counts as done and gets its insulation losses.
            for (TTPNetworkParams &n : ist.Networks)
                if (!CalcDrains(ist, n))
                    break;
        }
    } catch (const std::exception &) {
        Line(QStringLiteral("Ошибка расчета источника: ") + ist.Caption);
        return false;
    }
    return true;
}

// Sends one item per network, in source order and then network order, and hands the answers back
// by that position alone. Both loops must therefore skip the same sources.
void TTPSvCalculator::CalcInsulations(const std::vector<QStringList> &lines, const std::vector<bool> &done)
{
    // Every layer of every source that went through, both passes each.
    QVector<TTPSvLossItem> items;
    if (!periods.isEmpty())
        for (qsizetype i = 0; i < istoks.size(); ++i)
            if (done[size_t(i)])
                for (const TTPNetworkParams &n : istoks[i].Networks)
                    items.push_back({istoks[i].Id, NetData(n).Id, {LossRequest(n, false), LossRequest(n, true)}});
    QVector<TTPSvLossAnswer> answers;
    try {
        // Sections come with only the fields needed for the sums, so CalcInsulation must not start
        // reading others without changing the last argument.
        answers = fBackend.CalcUchTeploPoteriAll(items, true, true);
    } catch (const std::exception &) {
        // An emptied list fails the size check below, which turns one failed call into a failed
        // answer per network.
        answers.clear();
    }
    // A failed call fails every layer.
    if (answers.size() != items.size()) {
        answers = QVector<TTPSvLossAnswer>(items.size());
        for (TTPSvLossAnswer &a : answers)
            a.Failed = true;
    }
    qsizetype item = 0;
    for (qsizetype i = 0; i < istoks.size(); ++i) {
        TTPIstItemRec &ist = istoks[i];
        // The held lines go in just before the source's insulation messages, so the text reads
        // source by source although the work was done in two rounds.
        if (InfoLines)
            *InfoLines += lines[size_t(i)];
        if (!done[size_t(i)])
            continue;
        if (!periods.isEmpty()) {
            bool going = true;
            for (TTPNetworkParams &n : ist.Networks) {
                // The position moves on even when the rest of the source is skipped; otherwise the
                // next source would take this one's answers.
                const TTPSvLossAnswer &a = answers.at(item++);
                if (going)
                    going = CalcInsulation(ist, n, a);
            }
        }
        Stamped(QStringLiteral("Окончание расчета источника: ") + ist.Caption);
    }
}

// Consumers 7 and 9 give "(0,7,9)", and the leading 0 keeps the list non-empty when none is
// selected. With Prins 1 and 2 the text becomes "P1,2I(0,7,9)" and mode 1; without a consumer
// selection it is "P1,2I".
QString TTPSvCalculator::PotrsText(int &mode) const
{
    QString potrs;
    if (istoksFilter == ifActive && potrsFilter == ptfSelect) {
        potrs = QStringLiteral("(0");
        for (int id : fBackend.SelectedPotrs())
            potrs += QLatin1Char(',') + QString::number(id);
        potrs += QLatin1Char(')');
    }
    mode = 0;
    if (!Prins.isEmpty()) {
        QStringList ids;
        for (int id : Prins)
            ids << QString::number(id);
        potrs = QLatin1Char('P') + ids.join(QLatin1Char(',')) + QLatin1Char('I') + potrs;
        mode = 1;
    }
    return potrs;
}

// Neither a missing row nor a failed call stops the source: the volumes stay as they were, and
// only the failure writes a line.
void TTPSvCalculator::CalcSysVolumes(TTPIstItemRec &ist, TTPNetworkParams &net)
{
    int mode = 0;
    const QString potrs = PotrsText(mode);
    try {
        if (const auto row = fBackend.CalcPotrObem(NetData(net).Id, ist.Id, potrs, mode)) {
            net.Volume.VZ = row->ZSO;
            net.Volume.Vnv = row->VNV;
            net.Volume.Vvv = row->VVV;
            net.Volume.Vs = net.Volume.VZ + net.Volume.Vvv + net.Volume.Vnv;
        }
    } catch (const std::exception &) {
        Line(ist.Caption + QStringLiteral(" - Не удалось вычислить объемы систем! Слой сетей: ") + NetData(net).Cap);
    }
}

// Adds up pipe cylinders of the wanted owners, with year-round sections in Vug and the others in
// Vul. Both are cleared first, so a failed call leaves zeros.
void TTPSvCalculator::CalcPipeVolumes(TTPIstItemRec &ist, TTPNetworkParams &net)
{
    net.Volume.Vul = net.Volume.Vug = 0;
    try {
        for (const TTPSvStatRow &r : fBackend.Stat(NetData(net).Id, ist.Id, selPipes)) {
            if (!IsNeedPrin(r.Prin))
                continue;
            double v = 0;
            // Halving and dividing by 1000 turns a diameter in millimetres into a radius in
            // metres: 200 mm over 100 m gives 3.14 * 0.01 * 100, about 3.14 m3.
            if (r.IsPipeP)
                v += M_PI * std::pow(r.DiamP / 2 / 1000, 2) * r.DlinaP;
            if (r.IsPipeO)
                v += M_PI * std::pow(r.DiamO / 2 / 1000, 2) * r.DlinaO;
            (r.AllYear == 1 ? net.Volume.Vug : net.Volume.Vul) += v;
        }
    } catch (const std::exception &) {
        Line(ist.Caption + QStringLiteral(" - Не удалось вычислить объем трубопроводов! Слой сетей: ") + NetData(net).Cap);
    }
}

// One routine for filling and testing, which differ in volume factor, density, temperatures and
// the periods flagged for them.
void TTPSvCalculator::CalcFilling(TTPIstItemRec &ist, TTPNetworkParams &net, bool testing)
{
    // A heating volume of 200 gives 300 for filling and 100 for testing.
    const double V = net.Volume.Votop * (testing ? 0.5 : 1.5);
    const int hours = testing ? kolChasI : kolChasZ, count = testing ? Nisp : Nzap;
    double Q = 0;
    // THzap and THisp are means only when their hours are nonzero. Without hours the heat stays 0
    // and a line says so.
    if (hours != 0)
        Q = testing ? V * 1 * pIsp * (TempIsp - THisp) * 0.001 : V * 1 * pZap * (TempZap - THzap) * 0.001;
    else
        Line(ist.Caption + (testing ? QStringLiteral(" - Расчет тепловых потерь с ПСВ на испытании не выполнен!")
                                    : QStringLiteral(" - Расчет тепловых потерь с ПСВ на заполнение не выполнен!")));
    // Flagged periods get equal shares whatever their length, so a volume of 300 over two of them
    // is 150 each. The others are set to 0, and the annual record is left out.
    for (qsizetype i = 0; i + 1 < periods.size(); ++i) {
        const bool in = (testing ? periods[i].isIsp : periods[i].isZap) && count > 0;
        (testing ? net.Periods[i].Gisp : net.Periods[i].Gzap) = in ? V / count : 0;
        (testing ? net.Periods[i].Qisp : net.Periods[i].Qzap) = in ? Q / count : 0;
    }
}

// Finds the mean hourly leakage and the year's heat lost with it, splits both between the seasons,
// then shares them among the periods.
void TTPSvCalculator::CalcLeaks(TTPIstItemRec &ist, TTPNetworkParams &net)
{
    const qsizetype L = periods.size() - 1;
    double sH = 0, sG = 0, sV = 0, sP = 0, sO = 0, lH = 0, lP = 0, lO = 0;
    for (qsizetype i = 0; i < L; ++i) {
        const TTPPeriodRec &p = periods[i];
        const TTPNetwordPeriodRec &np = net.Periods[i];
        const double h = p.KolChasov;
        if (p.isOtop) {
            sH += h * p.tHol;
            sG += h * p.TempGrunt;
            sV += h * p.TempVozd;
            sP += h * np.tempP;
            sO += h * np.tempO;
        } else {
            lH += h * p.tHol;
            lP += h * np.tempP;
            lO += h * np.tempO;
        }
    }
    TTPTempRec &t = net.Tempers;
    // Set outside the try block on purpose: the loss request and CalcInsulation use these heating
    // season means even when the leak calculation fails.
    t = {};
    if (kolChasOtop != 0)
        t = {sP / kolChasOtop, sO / kolChasOtop, sH / kolChasOtop, sG / kolChasOtop, sV / kolChasOtop};
    double Hl = 0, Pl = 0, Ol = 0;
    if (kolChasL != 0) {
        Hl = lH / kolChasL;
        Pl = lP / kolChasL;
        Ol = lO / kolChasL;
    }
    try {
        const double hL = periods[L].KolChasov;
        // The seasonal leakage weighted by the season's part of the year: 5000 of 8000 h, a
        // coefficient of 0.0025 and a volume of 200 give 0.625 * 0.5 = 0.3125.
        const double Gotop = Div(kolChasOtop, hL) * (fSettings.UtechKoef * net.Volume.Votop);
        const double Gl = Div(kolChasL, hL) * (fSettings.UtechKoef * net.Volume.Vnootop);
        const double G = Gotop + Gl;
        // Without leakage the split by Gotop / G below would be 0 / 0, so the step takes its
        // failure path.
        if (G == 0)
            throw EZeroDivisor();
        const TTPNetwordPeriodRec &year = net.Periods[L];
        const double rho = plotnost_DB.GetByTemp((year.tempP + year.tempO) / 2);
        // Only a line is written: the heat comes out as 0, while the leaked volumes are still
        // spread.
        if (rho == 0)
            Line(QStringLiteral("Ошибка получения плотности теплоносителя!"));
        double tH = periods[L].tHol;
        if (tH <= 0) {
            double s = 0;
            for (qsizetype i = 0; i < L; ++i)
                s += periods[i].KolChasov * periods[i].tHol;
            tH = s / hL;
            // Written back to the shared record, so the following networks and the annual loss
            // request use the same cold water temperature.
            periods[L].tHol = tH;
        }
        const double b = fSettings.DolMasRash;
        // The share b leaves at supply temperature and the rest at return temperature. With b
        // 0.75, supply 90, return 50 and cold water 10 the difference is 12.5 + 67.5 - 10 = 70.
        const double Qyear = ((1 - b) * year.tempO + b * year.tempP - tH) * (G * rho) * hL * 0.001;
        const double Qotop = Qyear * Gotop / G, Ql = Qyear * Gl / G;
        // Results are collected apart and stored only when each period has worked, so a failure
        // cannot leave a mixture.
        QVector<std::pair<double, double>> out(L);
        for (qsizetype i = 0; i < L; ++i) {
            const TTPPeriodRec &p = periods[i];
            const TTPNetwordPeriodRec &np = net.Periods[i];
            const double h = p.KolChasov, f = np.tempP + np.tempO - 2 * p.tHol;
            double g = 0, q = 0;
            if (p.isOtop) {
                // The season's volume follows the hours: 8000 * 0.3125 = 2500 over the season
                // gives 250 to a period with 500 of its 5000 h.
                g = Div(h, kolChasOtop) * (hL * Gotop);
                // The means are weighted by hours, so the products h * f of the season add up to
                // this divisor and the periods' heat adds up to Qotop.
                q = Div(Qotop * h * f, (t.TotP + t.TotO - 2 * t.TotH) * kolChasOtop);
            } else {
                g = Div(h, kolChasL) * (hL * Gl);
                q = Div(Ql * h * f, (Pl + Ol - 2 * Hl) * kolChasL);
            }
            out[i] = {g, std::isfinite(q) ? q : 0};
        }
        for (qsizetype i = 0; i < L; ++i) {
            net.Periods[i].Gut = out[i].first;
            net.Periods[i].Qut = out[i].second;
        }
    } catch (const std::exception &) {
        Line(ist.Caption + QStringLiteral(" - Расчет потерь с утечками не выполнен! Слой сетей: ") + NetData(net).Cap);
        for (qsizetype i = 0; i < L; ++i)
            net.Periods[i].Gut = net.Periods[i].Qut = 0;
    }
}

// Spreads the annual drain volume by hours, so 800 over 8000 h gives 72 to a period of 720 h. The
// heat takes the annual supply temperature in every period. False makes CalcIstok leave the
// source's remaining networks.
bool TTPSvCalculator::CalcDrains(TTPIstItemRec &ist, TTPNetworkParams &net)
{
    const qsizetype L = periods.size() - 1;
    try {
        const double A = fBackend.SARZ(NetData(net).Id, ist.Id);
        const double hL = periods[L].KolChasov;
        // Checked before the loop, so a failure does not leave some periods written and others
        // not.
        if (hL == 0 || !std::isfinite(A))
            throw EZeroDivisor();
        for (qsizetype i = 0; i < L; ++i) {
            const double h = periods[i].KolChasov;
            net.Periods[i].GSARZ = A * h / hL;
            net.Periods[i].QSARZ = h * (A * net.Periods[L].tempP) / hL;
        }
        return true;
    } catch (const std::exception &) {
        Line(ist.Caption + QStringLiteral(" - Не удалось получить объем сливов САРЗ! Слой сетей: ") + NetData(net).Cap);
        return false;
    }
}

namespace {

// A JSON object's compact text put together member by member, the keys in the order given.
class TJsonObjectText
{
public:
    // The shortest digits that read back as the same double, with a point as separator whatever
    // the locale.
    TJsonObjectText &Number(const char *key, double v)
    {
        // No JSON number stands for what is not a finite one.
        return Raw(key, std::isfinite(v) ? QByteArray::number(v, 'g', QLocale::FloatingPointShortest) : QByteArrayLiteral("null"));
    }
    TJsonObjectText &Int(const char *key, int v) { return Raw(key, QByteArray::number(v)); }
    TJsonObjectText &Bool(const char *key, bool v) { return Raw(key, v ? QByteArrayLiteral("true") : QByteArrayLiteral("false")); }
    TJsonObjectText &Text(const char *key, const QString &v)
    {
        QByteArray quoted = QByteArrayLiteral("\"");
        for (const char c : v.toUtf8()) {
            if (c == '"' || c == '\\')
                quoted += '\\';
            // The cast matters where char is signed: bytes of Cyrillic letters would be negative
            // there and be taken for control characters.
            if (uchar(c) < 0x20)
                quoted += "\\u00" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
            else
                quoted += c;
        }
        return Raw(key, quoted + '"');
    }
    // The brace goes onto a temporary copy, so the collected text itself stays open.
    QString Done() const { return QString::fromUtf8(fText + '}'); }

private:
    // Starts with the brace, which is why a size above 1 tells Raw that a comma is needed.
    QByteArray fText = QByteArrayLiteral("{");
    // Neither argument is escaped here: the key must be plain text and the value finished JSON.
    TJsonObjectText &Raw(const char *key, const QByteArray &value)
    {
        if (fText.size() > 1)
            fText += ',';
        fText += '"' + QByteArray(key) + "\":" + value;
        return *this;
    }
};

} // namespace

// Both passes send the same settings and differ only in temperatures: the annual record, or the
// heating means from CalcLeaks, which must have run before. Neither period list may be empty,
// since last() needs an element.
QString TTPSvCalculator::LossRequest(const TTPNetworkParams &net, bool heating) const
{
    const TTPPeriodRec &year = periods.last();
    const TTPNetwordPeriodRec &ny = net.Periods.last();
    return TJsonObjectText()
        .Number("B", fSettings.DolMasRash)
        .Number("CurrTemp", fSettings.Tn)
        .Int("DefYear", fSettings.UchVvod)
        .Bool("IsSetTemp", true)
        .Number("KUtech", fSettings.UtechKoef)
        .Int("KolChasov", 0)
        .Bool("NeedSys", false)
        .Bool("NeedVirtual", false)
        .Text("Pipes", selPipes)
        .Number("TempHV", heating ? net.Tempers.TotH : year.tHol)
        .Number("TempPodval", tempPodval)
        .Number("TempPomesch", tempPomesch)
        .Number("TemperO", heating ? net.Tempers.TotO : ny.tempO)
        .Number("TemperP", heating ? net.Tempers.TotP : ny.tempP)
        .Number("UsredTempGrunt", heating ? net.Tempers.TotG : year.TempGrunt)
        .Number("UsredTempVozduh", heating ? net.Tempers.TotV : year.TempVozd)
        .Bool("WithRashod", fSettings.TPNullRash)
        .Done();
}

QJsonObject TTPSvCalculator::LossParams(const TTPNetworkParams &net, bool heating) const
{
    // Parsed from the request text itself, so the object and the text sent cannot drift apart.
    return QJsonDocument::fromJson(LossRequest(net, heating).toUtf8()).object();
}

// Turns the sections' normative losses into heat per period by rescaling them with temperature
// differences. Only codes 1 and 2 return false and end the source's remaining networks; another
// failure writes a line and lets the next network go on.
bool TTPSvCalculator::CalcInsulation(TTPIstItemRec &ist, TTPNetworkParams &net, const TTPSvLossAnswer &answer)
{
    const qsizetype L = periods.size() - 1;
    const TTPNetworkRec &layer = NetData(net);
    try {
        if (answer.Failed)
            throw std::runtime_error(answer.Error.toStdString());
        // A holds the year-round sections and S the heating season's. Slots 0 and 1 take supply
        // and return together, and the other slots take one pipe each.
        double A[8] = {}, S[8] = {};
        for (int pass = 0; pass < 2; ++pass) {
            if (pass >= answer.Passes.size())
                throw std::runtime_error("no answer for the pass");
            const int code = answer.Passes[pass].Code;
            if (code == 1 || code == 2) {
                Line(ist.Caption +
                     (code == 1 ? QStringLiteral(" - Не указано количество часов работы! Слой сетей: ")
                                : QStringLiteral(" - Не удалось вычислить параметры температурного графика отпуска теплоты! Слой сетей: ")) +
                     layer.Cap);
                return false;
            }
            double *sums = pass == 0 ? A : S;
            for (const TTPSvUchRow &r : answer.Passes[pass].Rows) {
                // The first pass counts sections of type 1 and the second those of type 2, so a
                // section does not enter both sums.
                if (r.UchType != pass + 1 || !IsNeedPrin(r.Prin))
                    continue;
                const double p = r.NormTeploPoteriP * r.KoefNormPoteriP, o = r.NormTeploPoteriO * r.KoefNormPoteriO;
                // The slot chosen here must fit the temperature function of the same index below.
                // Sections of another laying kind are left out.
                switch (r.Prokladka) {
                case 1: sums[0] += p + o; break;
                case 3: sums[1] += p + o; break;
                case 2: sums[2] += p; sums[3] += o; break;
                case 5: sums[4] += p; sums[5] += o; break;
                case 4: sums[6] += p; sums[7] += o; break;
                default: break;
                }
            }
        }
        const TTPTempRec &t = net.Tempers;
        const double tR = tempPomesch, tB = tempPodval;
        // The eight temperature functions of a period's values, and their heating references.
        const auto f = [&](double tP, double tO, double tG, double tV, double out[8]) {
            // Laying kinds 1 and 3 depend on both pipes against the ground, kind 2 on each pipe
            // against outdoor air, kind 5 against tempPomesch and kind 4 against tempPodval.
            out[0] = out[1] = tP + tO - 2 * tG;
            out[2] = tP - tV;
            out[3] = tO - tV;
            out[4] = tP - tR;
            out[5] = tO - tR;
            out[6] = tP - tB;
            out[7] = tO - tB;
        };
        double fL[8], F[8];
        // These references repeat the temperatures LossRequest sent for each pass. They must
        // change together, or the ratios below would scale from the wrong base.
        f(net.Periods[L].tempP, net.Periods[L].tempO, periods[L].TempGrunt, periods[L].TempVozd, fL);
        f(t.TotP, t.TotO, t.TotG, t.TotV, F);
        QVector<double> out(L, 0.0);
        for (qsizetype i = 0; i < L; ++i) {
            const TTPNetwordPeriodRec &np = net.Periods[i];
            // A zero temperature means the period has no schedule data; its loss stays 0.
            if (np.tempP == 0 || np.tempO == 0)
                continue;
            double fi[8];
            f(np.tempP, np.tempO, periods[i].TempGrunt, periods[i].TempVozd, fi);
            const double h = periods[i].KolChasov;
            double q = 0;
            for (int k = 0; k < 8; ++k) {
                // A sum of 2 with a difference of 90 against the annual 60 over 700 h gives 1.5 *
                // 2 * 700 = 2100. Heating periods add the seasonal sections on top.
                q += Div(fi[k], fL[k]) * A[k] * h;
                if (periods[i].isOtop)
                    q += Div(fi[k], F[k]) * S[k] * h;
            }
            out[i] = q;
        }
        // Stored only after every period is computed, so a failure above leaves the earlier values
        // untouched.
        for (qsizetype i = 0; i < L; ++i)
            net.Periods[i].Quch = out[i];
    } catch (const std::exception &) {
        Line(ist.Caption + QStringLiteral(" - Ошибка расчета тепловых потерь на участках! Слой сетей: ") + layer.Cap);
    }
    return true;
}
