#pragma once
// Printing of data cards: the card kind's report template (the user's own or the global one of
// server CardShablon, else the one the program carries), its named text objects set to the texts
// the card shows, its list sources fed by the card, then the preview with print and PDF.
#include "print/report/VLReportDataSource.h"
#include <QMap>
#include <QString>
#include <memory>

class TElemDopParamsFrame;
class TReportShablon;

// The template of a card kind filled as above; raises ETextError when neither the server nor
// the program has one.
std::unique_ptr<TReportShablon> CardReport(const QString &FormName, const QString &Caption, const QMap<QString, QString> &Texts,
                                           const QMap<QString, std::shared_ptr<TReportRowFeed>> &Feeds);
// The user parameters of a card as a report source ("Param", "Value"); no rows without a frame.
std::shared_ptr<TReportRowFeed> ParamsFeed(TElemDopParamsFrame *Params);
