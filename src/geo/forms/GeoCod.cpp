/*
 * Finds places by a typed address through one of two web geocoding services and moves the active
 * scheme to the chosen one. A search builds a URL, waits for the XML answer, lets the reader for
 * that service turn it into TMapPoint entries and puts them in Rows. The tree is only a picture of
 * Rows: FillList rebuilds it after each change, sorting reorders Rows itself, and the selected
 * line's index is used directly in Rows. Anything that reorders the tree alone would therefore
 * send the user to the wrong place.
 */
#include "geo/forms/GeoCod.h"
#include "geo/SystemCoordinates.h"
#include "platform/MessageBox.h"
#include "platform/NetFetch.h"
#include "platform/core/IniFile.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"

#include <QComboBox>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcGeoCod, "velmor.geocod")

namespace {

// Elements are matched by local name, whatever prefix or namespace the service gives them
// ("gml:pos", "pos").
bool Named(const QDomElement &E, const char *Name)
{
    // localName is empty for elements parsed without namespace processing. The tag name is then
    // cut after its last colon, so "gml:pos" gives "pos" and "pos" stays whole.
    const QString local = E.localName().isEmpty() ? E.tagName().section(u':', -1) : E.localName();
    return local == QLatin1String(Name);
}

// Tests E itself first and then its later siblings, giving a null element when none matches. Null
// elements can be searched again, so nested Child calls need no checks between them.
QDomElement Next(QDomElement E, const char *Name)
{
    while (!E.isNull() && !Named(E, Name))
        E = E.nextSiblingElement();
    return E;
}

QDomElement Child(const QDomElement &E, const char *Name) { return Next(E.firstChildElement(), Name); }

// Steps past E before searching; starting at E would return the same element again and the
// readers' loops would not end.
QDomElement NextSibling(const QDomElement &E, const char *Name) { return Next(E.nextSiblingElement(), Name); }

bool Parse(const QByteArray &Xml, QDomDocument &Doc, QString &Error)
{
    QString msg;
    int line = 0;
    // The true argument turns on namespace processing, which fills in the local names that Named
    // compares. The parser's message and line go to the log only, and the user sees the general
    // text.
    if (!Doc.setContent(Xml, true, &msg, &line)) {
        qCInfo(lcGeoCod) << "answer" << msg << line;
        Error = QStringLiteral("Ответ сервиса геокодирования не является документом XML.");
        return false;
    }
    return true;
}

// The result becomes ZLevel, the second argument of GoToXY. It grows as the place narrows, from 3
// for a country to 17 for a street address; an unlisted kind gives 0.
int Level0(const QString &Kind)
{
    if (Kind == QLatin1String("country"))
        return 3;
    if (Kind == QLatin1String("locality"))
        return 12;
    if (Kind == QLatin1String("route"))
        return 15;
    if (Kind == QLatin1String("street_address"))
        return 17;
    return 0;
}

// Same levels as Level0 for the other service's words: "street" stands where that one has "route",
// and "house" where it has "street_address".
int Level1(const QString &Kind)
{
    if (Kind == QLatin1String("country"))
        return 3;
    if (Kind == QLatin1String("locality"))
        return 12;
    if (Kind == QLatin1String("street"))
        return 15;
    if (Kind == QLatin1String("house"))
        return 17;
    return 0;
}

QString ServiceBase(int Service)
{
    // Read anew for each search, so a changed address in the settings file takes effect without
    // reopening the form.
    const TIniFile ini(ClientIniPath());
    return Service == 0 ? ini.ReadString(QStringLiteral("GeoCoding"), QStringLiteral("Service0"), QStringLiteral("https://maps.googleapis.com"))
                        : ini.ReadString(QStringLiteral("GeoCoding"), QStringLiteral("Service1"), QStringLiteral("https://geocode-maps.yandex.ru"));
}

} // namespace

bool GeoCodNumber(const QString &Text, double &Value)
{
    QString t = Text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar &c : t)
        if (c != u'-' && !(c >= u'0' && c <= u'9'))
            c = u'.';
    bool ok = false;
    Value = t.toDouble(&ok);
    return ok && std::isfinite(Value);
}

bool ReadGeoCod0(const QByteArray &Xml, std::vector<TMapPoint> &Points, QString &Error)
{
    Points.clear();
    QDomDocument doc;
    if (!Parse(Xml, doc, Error))
        return false;
    for (QDomElement r = Child(doc.documentElement(), "result"); !r.isNull(); r = NextSibling(r, "result")) {
        QString kind;
        // The first type other than "political" decides the level. For "political", "country" the
        // kind is "country" and the level 3; if "political" is all there is, the kind stays empty
        // and the level is 0.
        for (QDomElement t = Child(r, "type"); !t.isNull(); t = NextSibling(t, "type"))
            if (t.text() != QLatin1String("political")) {
                kind = t.text();
                break;
            }
        const QDomElement addr = Child(r, "formatted_address");
        const QDomElement loc = Child(Child(r, "geometry"), "location");
        // An incomplete result is skipped and the rest are still read. The function returns false
        // only for an answer that isn't XML, so true with no points means nothing usable was
        // found.
        if (addr.isNull() || loc.isNull())
            continue;
        TMapPoint p;
        if (!GeoCodNumber(Child(loc, "lng").text(), p.Lon) || !GeoCodNumber(Child(loc, "lat").text(), p.Lat))
            continue;
        p.Address = addr.text();
        p.ZLevel = Level0(kind);
        Points.push_back(p);
    }
    return true;
}

bool ReadGeoCod1(const QByteArray &Xml, std::vector<TMapPoint> &Points, QString &Error)
{
    Points.clear();
    QDomDocument doc;
    if (!Parse(Xml, doc, Error))
        return false;
    const QDomElement coll = Child(doc.documentElement(), "GeoObjectCollection");
    for (QDomElement m = Child(coll, "featureMember"); !m.isNull(); m = NextSibling(m, "featureMember")) {
        const QDomElement g = Child(m, "GeoObject");
        const QDomElement pos = Child(Child(g, "Point"), "pos");
        const QDomElement meta = Child(Child(g, "metaDataProperty"), "GeocoderMetaData");
        const QDomElement text = Child(meta, "text");
        if (pos.isNull() || text.isNull())
            continue;
        // Longitude comes first: "37.61 55.75" gives Lon 37.61 and Lat 55.75. Empty parts are
        // dropped so that a doubled space doesn't shift the latitude.
        const QStringList parts = pos.text().split(u' ', Qt::SkipEmptyParts);
        TMapPoint p;
        if (parts.size() < 2 || !GeoCodNumber(parts[0], p.Lon) || !GeoCodNumber(parts[1], p.Lat))
            continue;
        p.Address = text.text();
        p.ZLevel = Level1(Child(meta, "kind").text());
        Points.push_back(p);
    }
    return true;
}

QString GeoCodRequest(int Service, const QString &Address)
{
    QString a = Address.trimmed();
    // "Тверская 1" is sent as "Тверская+1". The returned path starts with a slash, matching the
    // default service addresses, which end without one.
    a.replace(u' ', u'+');
    return Service == 0 ? QStringLiteral("/maps/api/geocode/xml?address=%1&sensor=false&language=ru").arg(a)
                        : QStringLiteral("/1.x/?geocode=%1").arg(a);
}

TGeoCodForm::TGeoCodForm(QWidget *Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("GeoCodForm"));
    setWindowTitle(QStringLiteral("Геокодирование"));
    // Closing destroys the form, so each opening after that starts with no results and the default
    // sort state.
    setAttribute(Qt::WA_DeleteOnClose);
    AddressEdit = new QLineEdit(this);
    AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
    GetObjectsBtn = new QToolButton(this);
    GetObjectsBtn->setObjectName(QStringLiteral("GetObjectsBtn"));
    GetObjectsBtn->setText(QStringLiteral("Найти"));
    GetObjectsBtn->setToolTip(QStringLiteral("Найти возможные объекты по заданному наименованию"));
    ServerCB = new QComboBox(this);
    ServerCB->setObjectName(QStringLiteral("ServerCB"));
    // The position in this list is the service number used by ServiceBase, GeoCodRequest and the
    // choice of reader, so the order must stay google, yandex.
    ServerCB->addItems({QStringLiteral("google"), QStringLiteral("yandex")});
    AddressesVST = new QTreeWidget(this);
    AddressesVST->setObjectName(QStringLiteral("AddressesVST"));
    AddressesVST->setRootIsDecorated(false);
    AddressesVST->setHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Долгота"), QStringLiteral("Широта")});
    AddressesVST->setColumnWidth(0, 230);
    AddressesVST->setColumnWidth(1, 90);
    AddressesVST->setColumnWidth(2, 90);
    AddressesVST->header()->setSectionsClickable(true);
    // Only the arrow is shown. The tree's own sorting is not enabled, so its items keep the order
    // of Rows.
    AddressesVST->header()->setSortIndicatorShown(true);
    AddressesVST->header()->setSortIndicator(0, Qt::AscendingOrder);
    ShowBtn = new QPushButton(QStringLiteral("Найти на схеме"), this);
    ShowBtn->setObjectName(QStringLiteral("ShowBtn"));
    ShowBtn->setToolTip(QStringLiteral("Перейти  на схеме к выбранному адресу"));
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Адрес"), this));
    top->addWidget(AddressEdit, 1);
    top->addWidget(GetObjectsBtn);
    top->addWidget(new QLabel(QStringLiteral("Сервис"), this));
    top->addWidget(ServerCB);
    auto *l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(AddressesVST, 1);
    l->addWidget(ShowBtn, 0, Qt::AlignRight);
    resize(460, 320);
    connect(AddressEdit, &QLineEdit::returnPressed, this, [this] { GetObjectsBtnClick(); });
    connect(GetObjectsBtn, &QToolButton::clicked, this, [this] { GetObjectsBtnClick(); });
    connect(ShowBtn, &QPushButton::clicked, this, [this] { ShowBtnClick(); });
    connect(AddressesVST->header(), &QHeaderView::sectionClicked, this, [this](int c) { HeaderClick(c); });
}

void TGeoCodForm::FillList()
{
    AddressesVST->clear();
    for (const TMapPoint &p : Rows) {
        auto *it = new QTreeWidgetItem(AddressesVST);
        it->setText(0, p.Address);
        // Six decimals are for display only; ShowBtnClick takes the full values from Rows.
        it->setText(1, QString::asprintf("%.6f", p.Lon));
        it->setText(2, QString::asprintf("%.6f", p.Lat));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Qt moves the arrow by itself when a header is clicked, so it is set again here from the
    // form's own sort state.
    AddressesVST->header()->setSortIndicator(SortColumn, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TGeoCodForm::GetObjectsBtnClick()
{
    // Cleared before any check, so a search that fails or is cancelled leaves an empty list rather
    // than the previous address's places.
    Rows.clear();
    FillList();
    const QString addr = AddressEdit->text().trimmed();
    if (addr.isEmpty() || !InternetReachable())
        return;
    // Remembered once, so the answer is parsed by the reader of the service that was asked,
    // whatever the combo box shows after the wait.
    const int service = ServerCB->currentIndex();
    const QUrl url(ServiceBase(service) + GeoCodRequest(service, addr), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) {
        ShowMessage(QStringLiteral("Неверный адрес сервиса геокодирования: ") + url.toString());
        return;
    }
    const TNetReply r = NetGetWaiting({url, QByteArrayLiteral("Velmor"), 15000}, this, QStringLiteral("Поиск адреса..."));
    // Tested before Ok, so that cancelling ends quietly instead of reporting the service as
    // unavailable.
    if (r.Canceled)
        return;
    if (!r.Ok) {
        ShowMessage(QStringLiteral("Сервис геокодирования недоступен: ") + r.Error);
        return;
    }
    QString err;
    std::vector<TMapPoint> found;
    if (!(service == 0 ? ReadGeoCod0(r.Body, found, err) : ReadGeoCod1(r.Body, found, err))) {
        ShowMessage(err);
        return;
    }
    Rows = std::move(found);
    FillList();
}

void TGeoCodForm::HeaderClick(int Column)
{
    SortColumn = Column;
    // The direction flips on every click, including a click on a different column.
    SortAscending = !SortAscending;
    const int c = Column;
    // the address compares first to second, the numbers second to first
    auto cmp = [c](const TMapPoint &a, const TMapPoint &b) {
        if (c == 0)
            return a.Address.compare(b.Address, Qt::CaseSensitive);
        const double va = c == 1 ? a.Lon : a.Lat, vb = c == 1 ? b.Lon : b.Lat;
        return vb < va ? -1 : vb > va ? 1 : 0;
    };
    const bool asc = SortAscending;
    // Both directions use a strict comparison, so equal rows are never "less" than each other, as
    // stable_sort requires, and they keep their previous order. With asc true, longitudes 30 and
    // 60 end up as 60, 30, because the numeric comparison is reversed.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TMapPoint &a, const TMapPoint &b) { return asc ? cmp(a, b) < 0 : cmp(a, b) > 0; });
    FillList();
}

void TGeoCodForm::ShowBtnClick()
{
    // With nothing selected the index is -1, which the check below turns into a quiet return, as
    // it does when no scheme is active or no view coordinate system is set.
    const int row = AddressesVST->indexOfTopLevelItem(AddressesVST->currentItem());
    TSchemFormBase *f = ActiveSchemForm();
    if (row < 0 || row >= int(Rows.size()) || !f || !ViewSystemCoord)
        return;
    TRealPoint p;
    // Longitude goes first. A point the scheme's system can't represent gives false, and p must
    // not be used then.
    if (!ViewSystemCoord->TryToXY(Rows[size_t(row)].Lon, Rows[size_t(row)].Lat, p)) {
        ShowMessage(QStringLiteral("Точку нельзя показать в системе координат схемы."));
        return;
    }
    f->GoToXY(p, Rows[size_t(row)].ZLevel);
}

void InstallGeoCod()
{
    MainHooks.Actions[QStringLiteral("acGeoCod")] = [] {
        // OpenMDIForm is looked up when the action runs, not here, so it may be assigned after
        // this installation; while it is empty the action does nothing.
        if (MainServices.OpenMDIForm)
            MainServices.OpenMDIForm(QStringLiteral("GeoCodForm"), [](QWidget *Owner) { return new TGeoCodForm(Owner); });
    };
}
