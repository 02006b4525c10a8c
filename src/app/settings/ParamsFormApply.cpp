// The settings dialog: accepting. Every shown page is first converted and checked as a whole;
// only when all pass are the settings assigned, the server rows written and the settings saved.
#include "app/settings/ParamsForm.h"
#include "app/settings/ParamsFormKit.h"
#include "geo/SystemCoordinates.h"
#include "geo/raster/RastrTile.h"
#include "model/ObjectsManadger.h"
#include "schemcore/VLColors.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "platform/core/IniFile.h"
#include "platform/core/TextError.h"
#include "schematic/Schem.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLFonts.h"
#include "shell/settings/VLSettings.h"
#include "styles/SchemObjectsStyle.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QSpinBox>

#include <cmath>
#include <limits>
#include <utility>

namespace {
// Takes the text of exceptions other than EAbort that RunPages catches; the user then sees only
// the page's caption in the closing list.
Q_LOGGING_CATEGORY(lcParams, "velmor.params")

// A field that does not convert fails its page without a message of its own.
double FloatOf(const QLineEdit *Edit)
{
    // QLocale() is the application's default locale, so the decimal separator follows it. Text
    // that is empty after trimming does not convert either, so a blank field fails the page, and
    // infinity and NaN are refused even where the conversion accepts them.
    bool ok = false;
    const double v = QLocale().toDouble(Edit->text().trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        throw EAbort();
    return v;
}

// An integer of a narrower setting: outside [Min, Max] the page fails with the field named.
qint64 IntInRange(const QLineEdit *Edit, const QString &Field, qint64 Min, qint64 Max)
{
    // The comparison is made in 64 bits before the caller narrows the result, so a cast after this
    // call cannot wrap. Both limits are allowed values: with 1 to 65535, "65535" passes and
    // "70000" converts but is refused.
    bool ok = false;
    const qint64 v = QLocale().toLongLong(Edit->text().trimmed(), &ok);
    if (!ok || v < Min || v > Max) {
        // Without a field name the exception has no text, so RunPages shows nothing for it and the
        // page appears only in the closing list.
        if (Field.isEmpty())
            throw EAbort();
        throw EAbort(QStringLiteral("Поле \"%1\": значение должно быть от %2 до %3.").arg(Field).arg(Min).arg(Max));
    }
    return v;
}

qint32 Int32Of(const QLineEdit *Edit)
{
    // The limits are those of qint32 itself, so "3000000000" fails the page instead of wrapping to
    // a negative number.
    return qint32(IntInRange(Edit, QString(), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

QAction *MainAction(const char *Name)
{
    // The hook may be unset; the result is then null, and callers test the pointer before using
    // the action.
    return MainServices.Action ? MainServices.Action(QString::fromLatin1(Name)) : nullptr;
}
} // namespace

// Handed by reference through ApplyPage to the page methods, so that checking and assigning run
// the same conversions in the same code.
struct TParamsForm::TApplyRun
{
    // False makes a page method return once its fields have converted, before it changes a
    // setting, a file or a server row; true lets it go on and store the values.
    bool Assign;
};

// ---------------------------------------------------------------------------------------------

void TParamsForm::OkBtnClick(int Tag)
{
    // The list is filled only by the assigning pass, so after a failed check it stays empty.
    AppliedPages.clear();
    // First pass, checking only. The second pass starts just when each changed page has passed, so
    // a bad number on a late page stops the earlier ones from being assigned.
    bool ok = RunPages(false);
    if (ok) {
        // A page whose server writes fail after others were assigned leaves the settings as
        // they were before this accept.
        const TParamSet saved = ParamSet;
        // The font is held by shared pointer: copying ParamSet copies the pointer, not the font,
        // and ApplyPrint writes through it. The value is therefore kept separately.
        const std::shared_ptr<TKontFont> font = ParamSet.PrintOpt.KontFont;
        const TKontFont fontValue = font ? *font : TKontFont{};
        const TParamExtras extras = ParamExtras;
        ok = RunPages(true);
        if (!ok) {
            ParamSet = saved;
            // Written back through the pointer, so other holders of the same font object see the
            // old values again too.
            if (font)
                *font = fontValue;
            // Restores the earlier pointer, null included, which drops a font object that
            // ApplyPrint may have created during the failed run.
            ParamSet.PrintOpt.KontFont = font;
            ParamExtras = extras;
            AppliedPages.clear();
        }
    }
    // RunPages sets isSaved only on changed pages, so the list relies on the flag being true for
    // pages it skipped. Each caption goes on its own line after the message.
    QString list;
    for (const TChangedPage &p : ChangedPages)
        if (!p.isSaved)
            list += u'\r' + p.Caption;
    if (!list.isEmpty()) {
        ShowMessage(QStringLiteral("Неверно заданы параметры следующих вкладок:") + list);
        return;
    }
    // Stays false when there is no connection, when saving throws, or when SaveParamSet returns
    // false.
    bool saved = false;
    if (!SettingsConnected())
        ShowMessage(QStringLiteral("Ошибка при записи настроек пользователя!"));
    else
        saved = RunShowingErrors([&saved] { saved = SaveParamSet(); }) && saved;
    // The dialog stays open here, with the new values already in ParamSet, so accepting again
    // repeats the passes and the saving.
    if (!saved)
        return;
    // Any Tag other than 0 applies and saves but leaves the dialog open.
    if (Tag == 0)
        accept();
}

bool TParamsForm::RunPages(bool Assign)
{
    // Visits changed pages in index order. The checking pass carries on after a failure so that
    // all bad pages are gathered: if pages 1 and 3 fail, both get isSaved = false and the user is
    // told of both at once.
    bool ok = true;
    for (int i = 0; i < PagesCount; ++i) {
        TChangedPage &p = ChangedPages[i];
        if (!p.IsChanged)
            continue;
        // Set before the page runs, to clear the mark a failed earlier accept may have left.
        p.isSaved = true;
        try {
            TApplyRun run{Assign};
            ApplyPage(i, run);
            // Reached only if ApplyPage did not throw, so the list names the pages completed in
            // this assigning pass.
            if (Assign)
                AppliedPages << i;
        } catch (const EAbort &e) {
            // EAbort is how a page refuses: its text, if there is one, is meant for the user and
            // shown at once.
            p.isSaved = false;
            if (!e.Text().isEmpty())
                ShowMessage(e.Text());
        } catch (const std::exception &e) {
            p.isSaved = false;
            qCWarning(lcParams) << "page" << p.Caption << "failed:" << e.what();
        }
        ok = ok && p.isSaved;
        // A page that fails while assigning ends the run: the settings are put back as a whole.
        if (Assign && !p.isSaved)
            return false;
    }
    return ok;
}

void TParamsForm::ApplyPage(int Page, TApplyRun &Run)
{
    using Step = void (TParamsForm::*)(TApplyRun &);
    // The position in the table is the page index used by ChangedPages, so entries must keep the
    // order of the pages: 5 is colours, 6 contour fonts, 9 windows, 14 element defaults. Too many
    // entries would not compile, but too few would leave null pointers at the end.
    static const Step steps[PagesCount] = {
        &TParamsForm::ApplyWorkPlace, &TParamsForm::ApplyRaschet,     &TParamsForm::ApplyTeploPoteri,
        &TParamsForm::ApplyDrain,     &TParamsForm::ApplyView,        &TParamsForm::ApplyColors,
        &TParamsForm::ApplyKontFonts, &TParamsForm::ApplyStartValues, &TParamsForm::ApplyStartPoteri,
        &TParamsForm::ApplyWindows,   &TParamsForm::ApplyPrint,       &TParamsForm::ApplyEditor,
        &TParamsForm::ApplyEnergy,    &TParamsForm::ApplyElements,    &TParamsForm::ApplyElemDefaults,
        &TParamsForm::ApplyTables,    &TParamsForm::ApplyUpdate,      &TParamsForm::ApplyDisp,
    };
    (this->*steps[Page])(Run);
}

// ---------------------------------------------------------------------------------------------
// The plain pages

void TParamsForm::ApplyWorkPlace(TApplyRun &Run)
{
    // All conversions stand before the Assign test, here and on the other pages, so the checking
    // pass meets the field errors while nothing has been changed yet.
    const double stepX = FloatOf(edStepX);
    const double stepY = FloatOf(edStepY);
    const qint32 meshStep = Int32Of(edDegreeMeshStep);
    // 0 keeps synchronisation off; the timer counts milliseconds in 32 bits.
    const qint32 synhro = qint32(IntInRange(edSynhroTime, QStringLiteral("Интервал синхронизации изменений, сек"), 0,
                                            std::numeric_limits<qint32>::max() / 1000));
    const qint64 tileCacheMB = IntInRange(edTileCacheMB, QStringLiteral("Предел кэша web-подложек, МБ"), 16, 1048576);
    if (!Run.Assign)
        return;
    // With the hook unset the comparison is with -1, which a checked value of at least 16 never
    // equals, so the limit is written. When the limit is unchanged the settings file is not
    // opened.
    if (tileCacheMB != (TileCacheLimitMB ? TileCacheLimitMB() : -1)) {
        std::unique_ptr<TIniFile> ini = OpenClientIni();
        ini->WriteInteger(QStringLiteral("Rastr"), QStringLiteral("TileCacheMB"), int(tileCacheMB));
        // The file comes before the changes to ParamSet, so a failed write leaves the method
        // before any grid setting is touched.
        if (!ini->UpdateFile())
            throw EAbort(QStringLiteral("Не удалось записать файл настроек \"%1\".").arg(ini->FileName()));
    }
    TGridParams &g = ParamSet.Grid;
    g.StepX = stepX;
    g.StepY = stepY;
    g.ShowLines = cbShowLines->isChecked();
    // An index of -1 means nothing is selected; cast to quint8 it would become 255, so the old
    // setting is kept instead.
    if (cbKolZnakov->currentIndex() >= 0)
        g.KolZnakov = quint8(cbKolZnakov->currentIndex());
    g.Visible = cbGridVisible->isChecked();
    g.IsDegreeMesh = cbDegreeMesh->isChecked();
    g.DegreeMeshStep = meshStep;
    g.IsDegreeMeshLab = cbDegreeMeshLab->isChecked();
    g.DegreeMeshColor = SwatchColor(pnDegreeMeshColor);
    ParamSet.AutoActiveIstok = cbAutoActiveIstok->isChecked();
    ParamSet.SynhroTime = synhro;
    // Open forms that are not TSchemForm give null from the cast and are skipped.
    for (TSchemFormBase *f : OpenSchemForms())
        if (auto *schem = qobject_cast<TSchemForm *>(f))
            schem->ShowRulers();
    // Brings the main window's check marks in line with ParamSet. setChecked does not emit
    // triggered, so handlers of that signal do not run.
    if (QAction *a = MainAction("acShowSchem"))
        a->setChecked(ParamSet.Bgnd.Schema);
    if (QAction *a = MainAction("acShowOwnBgnd"))
        a->setChecked(ParamSet.Bgnd.Vector);
    // The change of coordinate system is made only when the id differs from the current one.
    if (IdProj != ViewSystemCoord->Id)
        ChangeViewSystemCoord(IdProj);
}

void TParamsForm::ApplyRaschet(TApplyRun &Run)
{
    // The fields convert in the order written, and the first bad one ends the page, so several bad
    // fields here still count as one failed page.
    const double utech = FloatOf(edUtechKoef), maxNapor = FloatOf(edMaxNapor), minSoplo = FloatOf(edMinSoplo),
                 minShaiba = FloatOf(edMinShaiba), holZ = FloatOf(edTempHolZ), holL = FloatOf(edTempHolL),
                 gvs = FloatOf(edTempGVSpar_obr), dolPoter = FloatOf(edDol_Poter), tochn = FloatOf(edRas_Tochnost),
                 naporObr = FloatOf(edMaxNaporObr);
    if (!Run.Assign)
        return;
    TRaschetParams &r = ParamSet.Raschet;
    r.LetRezhim = cbLetRezhim->isChecked();
    r.MainAndPodpor = cbMainAndPodpor->isChecked();
    r.IsCalcRUtech = cbIsCalcRUtech->isChecked();
    r.UtechKoef = utech;
    // No selection gives a negative index, and the stored choice then stays as it was.
    if (rgCalcIsts->ItemIndex() >= 0)
        r.CalcIsts = quint8(rgCalcIsts->ItemIndex());
    r.OldElevMethod = cbOldElevMethod->isChecked();
    r.MaxNapor = maxNapor;
    r.MinSoplo = minSoplo;
    r.MinShaiba = minShaiba;
    r.TempHolZ = holZ;
    r.TempHolL = holL;
    r.TempGVSpar_obr = gvs;
    r.Dol_Poter = dolPoter;
    r.ParentKontParams = cbParentKontParams->isChecked();
    r.Ras_Tochnost = tochn;
    r.MaxNaporObr = naporObr;
    r.ZedoDiams = cbZedoDiams->isChecked();
    r.SaveSchemResults = cbSaveSchemResults->isChecked();
    // Edited on this page but kept with the Disp settings, and ApplyDisp does not write it. Only
    // the second item gives true; the first item and no selection both give false.
    ParamSet.Disp.InRaschet = rgInRaschet->ItemIndex() == 1;
}

void TParamsForm::ApplyTeploPoteri(TApplyRun &Run)
{
    const double tochn = FloatOf(edRasTeploPoteri_Tochnost);
    const qint32 vvod = Int32Of(edUchVvod);
    const double dolMas = FloatOf(edDolMasRash);
    QLineEdit *const temps[] = {edPTemp, edOTemp, edTempVoz, edTempHV, edTempGrunt};
    // The five temperatures are read only when a network is chosen. Without one their fields are
    // not converted, so blank ones cannot fail the page.
    double values[5] = {};
    if (NetTempsNetwork > 0)
        for (int i = 0; i < 5; ++i)
            values[i] = FloatOf(temps[i]);
    if (!Run.Assign)
        return;
    TRasPoteriParams &r = ParamSet.RasPoteri;
    r.SolveNorm = cbSolveNorm->isChecked();
    r.SolveRas = cbSolveRas->isChecked();
    r.SetTemp = cbSetTemp->isChecked();
    if (cbTeploPoteriType->currentIndex() >= 0)
        ParamSet.TeploPoteri.TeploPoteriType = quint8(cbTeploPoteriType->currentIndex());
    r.RasTeploPoteri_Tochnost = tochn;
    r.PadTemp = cbPadTemp->isChecked();
    r.UchVvod = vvod;
    ParamSet.TeploPoteri.DolMasRash = dolMas;
    r.TPNullRash = cbTPNullRash->isChecked();
    ParamSet.TeploPoteri.NeedSys = cbNeedSys->isChecked();
    // With no network chosen the page is complete once the calculation settings are stored, and
    // the server is not called.
    if (NetTempsNetwork < 1)
        return;
    TClientDataSet &ds = DM->cdsDop;
    // cdsDop is shared with LoadKontFonts, so it is closed before it is filled for this request.
    // The guard below closes it again on each way out, exceptions included.
    ds.Close();
    DM->AppServer(QStringLiteral("NetworkTypeParams"), {NetTempsNetwork, 1});
    ds.Open();
    TCloseOnExit guard{ds};
    // The settings above are already assigned at this point. The exception makes RunPages return
    // false, and OkBtnClick then puts ParamSet back.
    if (ds.IsEmpty())
        throw EAbort(QStringLiteral("Проблемы с записью данных по температурам активного типа сети!"));
    // Same order as temps above, since values[i] goes into the field names[i]; a change to one
    // array needs the same change in the other.
    static const char *const names[] = {"PTemp", "OTemp", "TempVoz", "TempHV", "TempGrunt"};
    ds.Edit();
    for (int i = 0; i < 5; ++i)
        ds.FieldByName(QLatin1String(names[i])).SetAsFloat(values[i]);
    ds.Post();
    // A refused write is told, and the page still counts as applied.
    ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы с записью данных по температурам активного типа сети!"));
}

void TParamsForm::ApplyDrain(TApplyRun &Run)
{
    const double tochn = FloatOf(edDrainRas_Tochnost);
    // The limits are those of the quint8 it is stored in: 256 would turn into 0 in the cast below.
    const qint64 temper = IntInRange(edDrainTemper, QStringLiteral("Усредненная температура потока, °С"), 0, 255);
    const double dol = FloatOf(edDrain_Dol_Poter);
    if (!Run.Assign)
        return;
    ParamSet.Raschet.DrainRas_Tochnost = tochn;
    ParamSet.Raschet.DrainTemper = quint8(temper);
    ParamSet.Raschet.DrainSaveVisotu = cbDrainSaveVisotu->isChecked();
    ParamSet.Raschet.Drain_Dol_Poter = dol;
}

void TParamsForm::ApplyView(TApplyRun &Run)
{
    const double ud0 = FloatOf(edUdPot0), ud1 = FloatOf(edUdPot1), ud2 = FloatOf(edUdPot2), scale = FloatOf(edDScale);
    if (!Run.Assign)
        return;
    TParamSet &p = ParamSet;
    p.ViewAllKonturs = cbViewAllKonturs->isChecked();
    p.ViewAllPeriods = cbViewAllPeriods->isChecked();
    // The previous choice survives when no item is selected.
    if (rgPotrNameType->ItemIndex() >= 0)
        p.ViewObj.PotrNameType = rgPotrNameType->ItemIndex();
    p.UdPot0 = ud0;
    p.UdPot1 = ud1;
    p.UdPot2 = ud2;
    p.KonturAutoPos = cbKonturAutoPos->isChecked();
    p.SetLoadRegims = cbSetLoadRegims->isChecked();
    p.SetActiveLabels = cbSetActiveLabels->isChecked();
    p.ObjectViewMode = cbObjectViewMode->isChecked();
    p.ShowLegends = cbShowLegends->isChecked();
    p.AutoCaptionsPosition = cbAutoCaptionsPosition->isChecked();
    p.AutoLabelsPosition = cbAutoLabelsPosition->isChecked();
    p.ShowElemStyles = cbShowElemStyles->isChecked();
    p.DefParams.dScale = scale;
    // Kept in ParamExtras, not in ParamSet, which is why OkBtnClick saves and restores both.
    ParamExtras.Informer = cbInformer->isChecked();
}

void TParamsForm::ApplyStartValues(TApplyRun &Run)
{
    // Nothing here needs converting, so this page cannot fail the checking pass.
    if (!Run.Assign)
        return;
    if (rgPezoType->ItemIndex() >= 0)
        ParamSet.Pezometr.PezoType = quint8(rgPezoType->ItemIndex());
    ParamSet.FillUchDlina = cbFillUchDlina->isChecked();
    TCaptionDeviders &d = ParamSet.CaptionDeviders;
    d.House = edCdHouse->text();
    d.Block = edCdBlock->text();
    d.Structure = edCdStructure->text();
    d.Vvod = edCdVvod->text();
    // The references are to the strings inside ParamSet, so those must be filled before the call.
    // An exception from it fails the page and has the settings restored.
    DM->AppServer(QStringLiteral("CaptionDeviders"), {2, VarRef(d.House), VarRef(d.Block), VarRef(d.Structure), VarRef(d.Vvod)});
}

void TParamsForm::ApplyStartPoteri(TApplyRun &Run)
{
    // The position here is the index into v used below: edKanalShirina is v[0], edTempVozdPomezh
    // v[8] and edTempIsp v[11]. A field inserted in the middle shifts all later indexes.
    QLineEdit *const edits[] = {edKanalShirina, edKanalVisota, edKanalGlubina, edCentr, edKoefArm, edPokr, edTolIz,
                                edKoefNorm, edTempVozdPomezh, edTempVozdPodval, edTempZap, edTempIsp};
    double v[12];
    for (int i = 0; i < 12; ++i)
        v[i] = FloatOf(edits[i]);
    if (!Run.Assign)
        return;
    TTeploPoteriParams &t = ParamSet.TeploPoteri;
    t.KanalShirina = v[0];
    t.KanalVisota = v[1];
    t.KanalGlubina = v[2];
    t.Centr = v[3];
    t.KoefArm = v[4];
    t.Pokr = v[5];
    t.TolIz = v[6];
    t.KoefNorm = v[7];
    // Unlike most lists in this dialog, having no selection is stored, as -1, and replaces the old
    // value. Otherwise the id attached to the item is kept, not its position.
    t.DefIsol = cbDefIsol->currentIndex() >= 0 ? cbDefIsol->currentData().toInt() : -1;
    t.TempVozdPomezh = v[8];
    t.TempVozdPodval = v[9];
    t.TempZap = v[10];
    t.TempIsp = v[11];
}

void TParamsForm::ApplyPrint(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    TPrintOpt &po = ParamSet.PrintOpt;
    po.BW = cbPrintBW->isChecked();
    // The two flags come from one group of choices, so at most one is true; any index other than 0
    // or 1 clears both.
    po.PrintCurrentKontur = rgPrintArea->ItemIndex() == 0;
    po.PrintSel = rgPrintArea->ItemIndex() == 1;
    po.IsKontCap = cbIsKontCap->isChecked();
    // An existing font is changed in place, so other holders of the pointer see the new values; a
    // new one is made only when there is none.
    if (!po.KontFont)
        po.KontFont = std::make_shared<TKontFont>();
    if (cbKontFontName->currentIndex() >= 0)
        po.KontFont->Name = cbKontFontName->currentText();
    // The list position counts from 0 and the size from 1, so index 9 is stored as 10.
    if (cbKontFontSize->currentIndex() >= 0)
        po.KontFont->Size = cbKontFontSize->currentIndex() + 1;
    if (cbKontFontColor->currentIndex() >= 0)
        po.KontFont->Color = cbKontFontColor->currentData().toInt();
    po.PrintFile = cbPrintFile->isChecked();
    po.OnPages = cbOnPages->isChecked();
    // Counted from 1; with nothing selected the index -1 is stored as 0.
    po.FileFormat = cbFileFormat->currentIndex() + 1;
    po.Podl = cbPodl->isChecked();
}

void TParamsForm::ApplyEditor(TApplyRun &Run)
{
    const double delta = FloatOf(edPrivDelta);
    if (!Run.Assign)
        return;
    ParamSet.SafeDelete = cbSafeDelete->isChecked();
    ParamSet.AutoUsels = cbAutoUsels->isChecked();
    ParamSet.ShowUselsLabels = cbShowUselsLabels->isChecked();
    TPrivyazkaParams &p = ParamSet.Privyazka;
    p.SetActive(cbPrivyazka->isChecked());
    p.Delta = delta;
    p.byVertex = cbByVertex->isChecked();
    p.bySegCenter = cbBySegCenter->isChecked();
    p.byCenter = cbByCenter->isChecked();
    p.byCross = cbByCross->isChecked();
    p.byNormal = cbByNormal->isChecked();
    p.byNear = cbByNear->isChecked();
    p.byContinue = cbByContinue->isChecked();
    // Triggering runs the connected handlers at once, so it comes after all the snapping settings
    // have been stored.
    if (QAction *a = MainAction("acUpdate_Privyazki"))
        a->trigger();
}

void TParamsForm::ApplyEnergy(TApplyRun &Run)
{
    // Stored with one decimal (efficiencies, hours) or two (prices).
    auto rounded = [](const QLineEdit *e, int decimals) { return QString::number(FloatOf(e), 'f', decimals).toDouble(); };
    const double kpdIst = rounded(edKPDIst, 1), kpdNas = rounded(edKPDNas, 1), sez = rounded(edOtopSez, 1),
                 priceTop = rounded(edPriceTop, 2), priceEnergy = rounded(edPriceEnergy, 2);
    if (!Run.Assign)
        return;
    TEnergy &e = ParamSet.Energy;
    e.KPDIst = kpdIst;
    e.KPDNas = kpdNas;
    e.OtopSez = sez;
    e.PriceTop = priceTop;
    e.PriceEnergy = priceEnergy;
}

void TParamsForm::ApplyElements(TApplyRun &Run)
{
    const double zadDelta = FloatOf(edZadDelta);
    const qint32 maxSize = Int32Of(edUselMaxSize);
    if (!Run.Assign)
        return;
    ParamSet.CheckNames = cbCheckNames->isChecked();
    ParamSet.DoChilds = cbDoChilds->isChecked();
    ParamSet.DelChilds = cbDelChilds->isChecked();
    ParamSet.ChangeLayer = cbChangeLayer->isChecked();
    ParamSet.ZadDelta = zadDelta;
    if (rgProblemElementsBy->ItemIndex() >= 0)
        ParamSet.ProblemElementsBy = quint8(rgProblemElementsBy->ItemIndex());
    // Goes to the ViewObj group, which ApplyView and ApplyTables also write; each sets its own
    // members.
    ParamSet.ViewObj.UselMaxSize = maxSize;
    ParamSet.IgnoreBuildNoAddress = cbIgnoreBuildNoAddress->isChecked();
}

void TParamsForm::ApplyTables(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    TTables &t = ParamSet.Tables;
    // Spin boxes keep their values within their own ranges, so there is nothing to convert or
    // refuse on this page.
    t.ZDiamSoplo = seZDiamSoplo->value();
    t.ZDiamShaiba = seZDiamShaiba->value();
    t.ZObem = seZObem->value();
    t.ZTeplPoteri = seZTeplPoteri->value();
    if (rgEdIzm->ItemIndex() >= 0)
        t.EdIzm = quint8(rgEdIzm->ItemIndex());
    if (rgNaporType->ItemIndex() >= 0)
        t.NaporType = rgNaporType->ItemIndex();
    if (rgIspDiam->ItemIndex() >= 0)
        t.IspDiam = rgIspDiam->ItemIndex();
    if (rgDiamDopParam->ItemIndex() >= 0)
        t.DiamDopParam = rgDiamDopParam->ItemIndex();
    if (cbDopDiam->currentIndex() >= 0)
        t.DopDiam = cbDopDiam->currentIndex();
    t.RecDiams = cbRecDiams->isChecked();
    ParamSet.ViewObj.UchShowNorm = cbUchShowNorm->isChecked();
    ParamSet.ViewObj.UchShowRas = cbUchShowRas->isChecked();
    t.MatsNetsFiltr = cbMatsNetsFiltr->isChecked();
    t.AbsRashod = cbAbsRashod->isChecked();
    t.AutoCalcNagr = cbAutoCalcNagr->isChecked();
    ParamSet.ExpOpt.IsId = cbExpIsId->isChecked();
}

void TParamsForm::ApplyUpdate(TApplyRun &Run)
{
    // The section is written whole or not at all: the port is checked before any key.
    const qint64 port = IntInRange(edFtpPort, QStringLiteral("Порт"), 1, 65535);
    if (!Run.Assign)
        return;
    std::unique_ptr<TIniFile> ini = OpenClientIni();
    const QString s = QStringLiteral("FTPUpdate");
    ini->WriteBool(s, QStringLiteral("DoUpdate"), cbDoUpdate->isChecked());
    ini->WriteString(s, QStringLiteral("host"), edFtpHost->text());
    ini->WriteString(s, QStringLiteral("user"), edFtpUser->text());
    ini->WriteString(s, QStringLiteral("password"), edFtpPassword->text());
    ini->WriteString(s, QStringLiteral("path"), edFtpPath->text());
    ini->WriteString(s, QStringLiteral("fileName"), edFtpFileName->text());
    ini->WriteInteger(s, QStringLiteral("port"), int(port));
    // A failed write ends the page with the file's name in the message, and the settings assigned
    // by earlier pages in this run are put back.
    if (!ini->UpdateFile())
        throw EAbort(QStringLiteral("Не удалось записать файл настроек \"%1\".").arg(ini->FileName()));
}

void TParamsForm::ApplyDisp(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    TDispParams &d = ParamSet.Disp;
    if (cbDispAgr->currentIndex() >= 0)
        d.Agr = quint8(cbDispAgr->currentIndex());
    // Paths and names are stored exactly as typed, without trimming, and no text here can fail the
    // page.
    d.IncomingPath = edIncomingPath->text();
    d.OutgoingPath = edOutgoingPath->text();
    d.User = edDispUser->text();
    d.Password = edDispPassword->text();
    d.NeedCall = cbNeedCall->isChecked();
}

// ---------------------------------------------------------------------------------------------
// The pages with editors of their own

void TParamsForm::ApplyColors(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    // CurrColorClick has already changed the colour table; this step only stores it. The flag is
    // cleared last, so an exception from either call leaves it set for the next accept.
    if (ColorsChanged) {
        SaveColorsParams();
        UpdateElemsColors();
        ColorsChanged = false;
    }
    // The windows paint their background with the colour "Рабочее поле" of "Общие".
    CallHook(MainServices.UpdateSchemWindows);
}

void TParamsForm::ApplyKontFonts(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    ParamSet.PrintOpt.KontLevels = cbKontLevels->isChecked();
    // The last argument selects the operation: 2 here deletes a row, 3 below updates one, 1
    // inserts one, and LoadKontFonts reads with 0. The ids were collected by DelKontLevelClick.
    for (int id : std::as_const(DeletedKontFonts))
        DM->AppServer(QStringLiteral("KonturViews"), {id, CurrUserId, 0, 0, 0, 0, 2});
    DeletedKontFonts.clear();
    // Emptied and rebuilt in step with the rows sent, so it ends up holding one view for each
    // remaining level.
    KontViews.clear();
    for (TKontFontRec &r : KontFonts) {
        // An id of 0 marks a level added in the dialog and not stored yet. Its insert passes id by
        // reference and takes back the value left there.
        if (r.Id != 0) {
            DM->AppServer(QStringLiteral("KonturViews"), {r.Id, CurrUserId, r.Level, r.Color, r.Size, r.Name, 3});
        } else {
            int id = 0;
            DM->AppServer(QStringLiteral("KonturViews"), {VarRef(id), CurrUserId, r.Level, r.Color, r.Size, r.Name, 1});
            r.Id = id;
        }
        AddKontView(r.Name, r.Level, r.Size, r.Color);
    }
    // The stored rows with their ids, so that a later accept updates them.
    LoadKontFonts();
}

void TParamsForm::ApplyWindows(TApplyRun &Run)
{
    // Converted in both passes, before any setting changes; a row whose number is not an integer
    // fails the page without a message of its own.
    QVector<qint32> numbers;
    for (const TWndSetNode &n : std::as_const(WndSetNodes)) {
        bool ok = false;
        const qint32 v = n.Number.toInt(&ok);
        if (!ok)
            throw EAbort();
        numbers << v;
    }
    if (!Run.Assign)
        return;
    TWindMonitors &m = ParamSet.WindMonitors;
    if (cbCoordsMetric->currentIndex() >= 0)
        ParamSet.PropertiesEditor.CoordsMetric = quint8(cbCoordsMetric->currentIndex());
    m.SearchSavePos = cbSearchSavePos->isChecked();
    m.ObjActionsSavePos = cbObjActionsSavePos->isChecked();
    // Pointers into WindMonitors, in the same order as the rows of FillWndGrid: row 0 is Ish and
    // row 9 is KontObj. Reordering one table alone would give a window another window's monitor.
    std::pair<qint32 *, bool *> rows[] = {
        {&m.Ish, &m.stIsh},           {&m.Res, &m.stRes},           {&m.Poteri, &m.stPoteri}, {&m.Otchetu, &m.stOtchetu},
        {&m.Energy, &m.stEnergy},     {&m.Params, &m.stParams},     {&m.PezoGraf, &m.stPezoGraf},
        {&m.TempGraf, &m.stTempGraf}, {&m.Print, &m.stPrint},       {&m.KontObj, &m.stKontObj},
    };
    // Only "1" means on top; both "0" from FillWndGrid and the empty string from WndGridDblClick
    // give false.
    for (int i = 0; i < WndSetNodes.size() && i < 10; ++i) {
        *rows[i].first = numbers.at(i);
        *rows[i].second = WndSetNodes.at(i).Top == QLatin1String("1");
    }
}

void TParamsForm::ApplyElemDefaults(TApplyRun &Run)
{
    if (!Run.Assign)
        return;
    // ElemParams holds the dialog's working copies; here they are written over the registry's
    // records, found by ObjType and not by position.
    for (const TElemParamsRec &r : ElemParams) {
        TObjTypeParams &e = ObjTypes().GetObjsArray(r.ObjType);
        if (e.fontStyle)
            e.fontStyle->Assign(*r.fontStyle);
        e.DefCap = r.Cap;
        e.DefWidth = r.Width;
        e.DefHeight = r.Height;
        e.DefPrintWidth = r.PrintWidth;
        e.DefSymbol = r.Symbol;
        e.DefLineStyle = r.LineStyle;
        e.DefFillStyle = r.FillStyle;
    }
    // Target is the scheme type's own style, remembered by BuildElemParams, so it must still exist
    // when the dialog is accepted.
    for (const TGostElemParamsRec &r : GostElemParams)
        if (r.Target)
            r.Target->Assign(*r.fontStyle);
    // The registry is already updated by now, because saving takes no arguments and so cannot be
    // handed the dialog's copies.
    if (!SaveElemFonts())
        throw EAbort();
    if (ObjectsManadger)
        ObjectsManadger->SaveDefElemsParams();
}
