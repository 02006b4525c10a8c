// The own-needs norm calculation: the room loads and the 15 heat items of every period.
#include "analysis/energy/IstokNURData.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include <cmath>

// Linear interpolation between neighbouring rows; the searches need alfaArr in descending T. For T
// = -7, b finds the -10 row and a the -5 row: 1.67 + (-2 / -5) * (1.45 - 1.67) = 1.582.
double TIstokNURData::Alfa(double T) const
{
    const int n = int(alfaArr.size());
    // One row gives its own value whatever T is, and an empty table gives 0, as there is no
    // segment to work on.
    if (n < 2)
        return n == 1 ? alfaArr[0].Alfa : 0;
    int b = -1, a = -1;
    for (int i = 0; i < n && b < 0; ++i)
        if (alfaArr[i].T <= T)
            b = i;
    for (int i = n - 1; i >= 0 && a < 0; --i)
        if (alfaArr[i].T >= T)
            a = i;
    // When T equals a row's temperature both searches stop on that row; going on would divide zero
    // by zero.
    if (a >= 0 && a == b)
        return alfaArr[a].Alfa;
    // T = 5 takes rows 0 and -5: 1.67 + (10 / 5) * (2.05 - 1.67) = 2.43.
    if (a < 0) // above the first row: the first segment goes on
        a = b + 1;
    // T = -60 takes rows -55 and -50: 0.80 + (-5 / 5) * (0.82 - 0.80) = 0.78.
    if (b < 0) // below the last row: the last segment goes on
        b = a - 1;
    const TNURAlfa &ra = alfaArr[a], &rb = alfaArr[b];
    return ra.Alfa + (T - ra.T) / double(rb.T - ra.T) * (rb.Alfa - ra.Alfa);
}

namespace {

// A share or term that cannot be worked out (a zero divisor) counts 0.
double NURFinite(double V)
{
    return std::isfinite(V) ? V : 0.0;
}

// Share of a boiler's heat output lost in blowdown. ProduvType matters for steam boilers alone; a
// water boiler with an output of 1000 loses 3.
double ProduvShare(const TNURKotel &k)
{
    if (k.Tip == nktVoda)
        return 0.003;
    if (k.Tip == nktPar)
        switch (k.ProduvType) {
        case 0: return 0.01;
        case 1: return 0.005;
        case 2: return 0.0101;
        default: return 0;
        }
    return 0;
}

} // namespace

void TIstokNURData::Calc()
{
    TWaitScope wait;
    const double alfa = Alfa(Temp);
    // Room loads depend on the document and not on a period, so they are worked out once, before
    // the periods that use them.
    for (const auto &r : Rooms) {
        const double q0 = r->Vol >= 10000 ? 0.08 : 0.1;
        // This is the load at the temperature Temp. Vol 5000, room at 18, Temp -30: 1.00 * 5000 *
        // 0.1 * 48 * 1e-6 = 0.024. Item 0 rescales it to the period's air: at -5 over 720 hours,
        // 23 * 0.024 / 48 * 720 = 8.28.
        r->Q = alfa * r->Vol * q0 * (r->Temp - Temp) * 1e-6;
    }
    const auto boilerNoFuel = [](const TNURKotel &k) {
        ShowMessage(QStringLiteral("Для котельного агрегата ") + k.Name + QStringLiteral(" не задан тип топлива!"));
    };
    for (const auto &pp : Periods) {
        TNURPeriod &p = *pp;
        TNURPeriodResult &res = p.results;
        // The items below are summed with +=, so the totals of an earlier run must go first.
        res.Init();
        // 0: rooms
        if (p.IsOtop && p.Hours > 0)
            for (const auto &r : Rooms)
                if (r->Temp != Temp)
                    res.Q_pomesch += NURFinite((r->Temp - p.VozTemper) * r->Q / (r->Temp - Temp) * p.Hours);
        // Records without an element are passed over, since the formulas need its data. The cast
        // holds because mKotels takes only records made for netKotel elements.
        const auto kotels = [&p](auto Work) {
            for (const auto &m : p.mKotels)
                if (m->Elem)
                    Work(*static_cast<const TNURKotel *>(m->Elem), *m);
        };
        // 1: boiler unit losses
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
            // A boiler with no fuel id is passed over silently here; an id that is missing from
            // the fuel list is reported.
            if (k.IdToplivo <= 0)
                return;
            const TFuel *f = FindFuel(k.IdToplivo);
            if (!f) {
                boilerNoFuel(k);
                return;
            }
            // B = 1000, Qr = 7000 and Q5 = 2 % give 1000 * 7000 * 0.02 * 0.001 = 140.
            res.Q_KA += m.B * double(f->Qr) * (k.Q5 / 100) * 0.001;
        });
        // 2: start-ups
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
            // The season picks the pair of start-up rates. With Q_pasp 10, two hot starts at 0.3
            // and one cold at 0.8 add 10 * (0.6 + 0.8) = 14.
            if (p.IsOtop)
                res.Q_rastop += k.Q_pasp * (m.KolRastopGor * k.RashodDo12_Otop + m.KolRastopHol * k.RashodPosle12_Otop);
            else
                res.Q_rastop += (m.KolRastopGor * k.RashodDo12_Neotop + m.KolRastopHol * k.RashodPosle12_Neotop) * k.Q_pasp;
        });
        // 3: blowdown
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) { res.Q_produv += ProduvShare(k) * m.Q; });
        // 4: soot blowing of steam boilers
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
            if (k.Tip != nktPar || k.IdToplivo <= 0)
                return;
            const TFuel *f = FindFuel(k.IdToplivo);
            if (!f) {
                boilerNoFuel(k);
                return;
            }
            // Fuels other than coal and fuel oil get share 0 and add nothing.
            const double share = f->Tip == ftCoal ? 0.002 : f->Tip == ftMazut ? 0.003 : 0;
            res.Q_obduv += share * m.G_ki * (I_par - I_pitvoda) * m.KolChasov * 0.001;
        });
        // 5: unloading of fuel oil
        for (const auto &m : p.mTankDelivs) {
            if (!m->Elem)
                continue;
            const auto &t = *static_cast<const TNURTankDelivery *>(m->Elem);
            const TFuel *f = FindFuel(t.IdToplivo);
            if (!f) {
                ShowMessage(QStringLiteral("Неуказано доставляемое топливо!"));
                continue;
            }
            const double R = p.IsOtop ? f->R_teplo : f->R_holod;
            res.Q_msliv += (f->Tk_sliv - m->T_n) * 450 * (10 * t.K * R / 1000 + 1) * m->M * 1e-6;
        }
        // 6: storage
        for (const auto &m : p.mTankStors) {
            if (!m->Elem)
                continue;
            const auto &t = *static_cast<const TNURTankStorage *>(m->Elem);
            const TFuel *f = FindFuel(t.IdToplivo);
            if (!f) {
                ShowMessage(QStringLiteral("Не указано топливо для хранения!"));
                continue;
            }
            // A zero divisor skips the tank, while NURFinite drops a term that is not finite for
            // another reason.
            if (f->Plot * t.V != 0)
                res.Q_mhran += NURFinite(602 * t.F * t.K * (f->T_hran - p.VozTemper) * m->R * m->M * 1e-6 / (f->Plot * t.V));
        }
        // 7, 8: heating and atomising of fuel oil
        const auto mazut = [&](auto Work) {
            // Items 7 and 8 share this filter, so a boiler reaches Work only when its fuel is
            // found and is fuel oil.
            kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
                const TFuel *f = FindFuel(k.IdToplivo);
                if (!f) {
                    ShowMessage(QStringLiteral("Не указано топливо!"));
                    return;
                }
                if (f->Tip == ftMazut)
                    Work(k, m, *f);
            });
        };
        mazut([&](const TNURKotel &k, const TNURKotelMonth &m, const TFuel &f) {
            // The type indexes Qmp, so a value outside nftPar to nftVoz falls back to nftPar.
            const int fors = k.ForsTip >= nftPar && k.ForsTip <= nftVoz ? k.ForsTip : nftPar;
            res.Q_mpodogr += (I_par - I_pitvoda) * f.Qmp[fors] * m.Mp / 0.98 * 1e-6;
        });
        mazut([&](const TNURKotel &, const TNURKotelMonth &m, const TFuel &f) { res.Q_mraspul += (I_par - I_pitvoda) * f.Qmr * m.Bm * 0.001; });
        // 9: trace heating of fuel-oil pipes
        for (const auto &m : p.mMazProvs) {
            if (!m->Elem)
                continue;
            const auto &mp = *static_cast<const TNURMazProvod *>(m->Elem);
            const double k = mp.Prokladka == ntpNadzem ? 1.25 : 1.2;
            res.Q_mprovod += mp.q / 1.163 * mp.L * k * m->R * 1e-6;
        }
        // 10: tanks
        for (const auto &m : p.mBaks) {
            if (!m->Elem)
                continue;
            const auto &b = *static_cast<const TNURBak *>(m->Elem);
            // Tg = 5 would make the divisor zero. The ratio rescales the loss to the period's air:
            // Tg 65 and air at -7 give 72 / 60 = 1.2.
            if (b.Tg != 5)
                res.Q_bak += NURFinite(b.q * b.F * ((b.Tg - p.VozTemper) / (b.Tg - 5)) * m->Kol * m->Rb * 1e-6);
        }
        // 11: water treatment and deaeration
        if (IsPodogrSV) {
            const double c = IsBakVzruh ? 1 : 1.2;
            res.Q_hvo = K_HVO * p.G_HVO * c * (TW_AftBak - TW_BefBak) * p.R_HVO * 0.001;
            if (!IsOhlVupar)
                res.Q_hvo += 0.004 * p.G_Deaer * (I_Vipar - I_IshVoda) * p.R_Deaer;
        }
        // 12: hot water for the staff
        res.Q_hbn = (HBN_DushCount * 0.27 * HBN_Kdush + HBN_PersonalCount * HBN_Alfa) * 0.98324 * (HBN_Tgv - p.Thv) * (p.Hours / 24) * 0.001;
        // 13: other
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
            if (k.Tip == nktVoda)
                res.Q_other += 0.001 * m.Q;
            else if (k.Tip == nktPar)
                res.Q_other += 0.002 * m.Q;
        });
        // 14: blast under the grates of coal furnaces
        kotels([&](const TNURKotel &k, const TNURKotelMonth &m) {
            const TFuel *f = FindFuel(k.IdToplivo);
            if (!f) {
                ShowMessage(QStringLiteral("Не указано топливо!"));
                return;
            }
            // At DutiePercent 2 a boiler output of 5000 adds 100.
            if (f->Tip == ftCoal)
                res.Q_dutie += m.Q * DutiePercent / 100;
        });
        // A last pass over the finished sums: an item that is still not finite becomes 0 as a
        // whole, where NURFinite above drops a single term.
        for (int i = 0; i < ResultParamsCount(); ++i)
            res.Item(i) = NURFinite(res.Item(i));
    }
}
