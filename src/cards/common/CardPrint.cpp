/*
 * Builds the printable report of a data card: a template comes from the server or from the program
 * itself, then its text objects and data sources are filled by name and the report is handed to
 * the caller. A feed made by ParamsFeed calls back into the parameters frame whenever the report
 * asks for a row, so the frame must outlive that feed.
 */
#include "cards/common/CardPrint.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "platform/core/TextError.h"
#include "print/report/VLReportShablon.h"
#include "print/report/VLReportTextObject.h"
#include "shell/server/ClientDataModul.h"

std::unique_ptr<TReportShablon> CardReport(const QString &FormName, const QString &Caption, const QMap<QString, QString> &Texts,
                                           const QMap<QString, std::shared_ptr<TReportRowFeed>> &Feeds)
{
    auto rs = std::make_unique<TReportShablon>();
    const QString stored = DM->AppServer(QStringLiteral("CardShablon"), {FormName}).toString();
    // Stays false both for a blank answer and for a stored template that raises ETextError, so
    // either case ends in LoadResource.
    bool loaded = false;
    if (!stored.trimmed().isEmpty()) {
        try {
            rs->FromJSON(stored);
            rs->UpdateBandsPositions();
            rs->SetCaption(Caption);
            loaded = true;
        } catch (const ETextError &e) {
            qWarning("the stored template of %s is not read: %s", qPrintable(FormName), qPrintable(e.Text()));
        }
    }
    if (!loaded)
        rs->LoadResource(FormName, Caption);
    // Names the template lacks, or that belong to an object of another type, are passed over, so a
    // template may leave out some of the card's texts.
    for (auto it = Texts.cbegin(); it != Texts.cend(); ++it)
        if (auto *t = dynamic_cast<TReportTextObject *>(rs->FindObject(it.key())))
            t->SetText(it.value());
    for (auto it = Feeds.cbegin(); it != Feeds.cend(); ++it)
        if (TReportDataSource *ds = rs->FindDataSource(it.key()))
            ds->Feed = it.value();
    return rs;
}

std::shared_ptr<TReportRowFeed> ParamsFeed(TElemDopParamsFrame *Params)
{
    if (!Params)
        return ReportTableFeed({QStringLiteral("Param"), QStringLiteral("Value")}, {});
    // A card printed before its page was shown.
    Params->FillUnfilled();
    auto feed = std::make_shared<TReportRowFeed>();
    feed->First = [Params] { Params->First(); };
    feed->Next = [Params] { Params->Next(); };
    feed->Eof = [Params] { return Params->CheckEof(); };
    feed->Value = [Params](const QString &Field) { return Params->GetValue(Field).toString(); };
    return feed;
}
