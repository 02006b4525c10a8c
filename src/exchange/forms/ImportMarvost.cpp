/*
 * Carries data from Marvost databases into the active object by four separate steps, one per
 * button. Addresses and layers are moved by the server, which answers with a count. Background
 * lines and texts come back as dataset rows, are decoded into plain entries, turned into temporary
 * elements and saved one at a time. RunStep wraps each step, counts what was saved and shows the
 * outcome. IncEdit gives both the layer_delta sent with the layers and the shift added to the
 * layer numbers of lines and texts.
 */
#include "exchange/forms/ImportMarvost.h"
#include "model/ElementQuery.h"
#include "model/ObjectsManadger.h"
#include "model/TextObject.h"
#include "model/elements/Line.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "schemcore/ModelMessages.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtEndian>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcMarvost, "velmor.exchange.marvost")

QString MarvostRequest(const TMarvostBases &Bases, bool WithDelta, int LayerDelta)
{
    // The key names are part of the request the server receives, so they must not be renamed on
    // this side alone.
    QJsonObject o{{QStringLiteral("db_base"), Bases.db_base},   {QStringLiteral("db_cn"), Bases.db_cn},
                  {QStringLiteral("db_cntwn"), Bases.db_cntwn}, {QStringLiteral("db_twn"), Bases.db_twn},
                  {QStringLiteral("db_sup"), Bases.db_sup}};
    if (WithDelta)
        o.insert(QStringLiteral("layer_delta"), LayerDelta);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool MarvostLineKept(const TMarvostLine &Line, bool &Closed)
{
    const TRealPointsArr &v = Line.Vertices;
    // An entry marked closed whose ends lie apart is treated as an open line. Testing for empty
    // first keeps front and back valid.
    Closed = Line.Close && !v.empty() && std::abs(v.front().X - v.back().X) < 1e-5 && std::abs(v.front().Y - v.back().Y) < 1e-5;
    // A closed outline repeats its first vertex at the end, so a triangle has 4 vertices. Three
    // vertices with meeting ends enclose nothing and are dropped, while an open line of 2 is kept.
    return v.size() > (Closed ? 3u : 1u);
}

double MarvostTextAngle(const TRealPoint &From, const TRealPoint &To)
{
    const double deg = 180.0 / std::numbers::pi;
    // Y has already been negated, so a smaller Y means higher up in the source. From (0,0) to
    // (1,-1) gives atan(-1) = -45, plus 90 = 45 degrees; the result here lies between 0 and 180.
    if (From.Y > To.Y)
        return std::atan((To.X - From.X) / (To.Y - From.Y)) * deg + 90;
    // The mirrored case lies between -180 and 0: from (0,0) to (1,1) gives 45 - 90 = -45 degrees.
    if (From.Y < To.Y)
        return std::atan((To.X - From.X) / (To.Y - From.Y)) * deg - 90;
    // Equal Y values are handled apart because the quotient above would divide by zero.
    return 0;
}

namespace {

// The 32-bit values of a blob in thousandths, as many as it holds whole.
std::vector<double> BlobValues(const QByteArray &Xyb)
{
    // The division drops an incomplete tail: 10 bytes give 2 values. Callers check the length
    // first.
    std::vector<double> v(size_t(Xyb.size()) / 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = qFromLittleEndian<qint32>(Xyb.constData() + 4 * i) / 1000.0;
    return v;
}

void SkippedLine(int Num, qsizetype Bytes)
{
    AddMessageLine(QStringLiteral("Импорт из Марвост: объект %1 пропущен, неверная длина координат XYB (%2 байт)").arg(Num).arg(Bytes));
}

} // namespace

bool MarvostVertices(const QByteArray &Xyb, TRealPointsArr &Points)
{
    // Cleared before the check, so a rejected blob leaves no old points behind.
    Points.clear();
    // One point takes 8 bytes: 16 bytes give two points, 20 are refused. An empty blob passes and
    // gives no points.
    if (Xyb.size() % 8 != 0)
        return false;
    const std::vector<double> v = BlobValues(Xyb);
    Points.reserve(v.size() / 2);
    // The values 1500 and 2000 become the point (1.5, -2).
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        Points.push_back(TRealPoint{v[i], -v[i + 1]});
    return true;
}

namespace {

// Every row read by Read into a list that grows by 999 entries whenever it is full; a row whose
// XYB is not a whole number of Unit bytes (at least Least) is skipped with a message-panel line.
template <class T, class F>
std::vector<T> ReadEntries(TClientDataSet &Rows, qsizetype Unit, qsizetype Least, F Read)
{
    std::vector<T> list;
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        if (list.size() == list.capacity())
            list.reserve(list.size() + 999);
        T e;
        // Read before the length check because the message about a skipped row names this number.
        e.Num = Rows.FieldByName(u"NUM").AsInteger();
        const QByteArray xyb = Rows.FieldByName(u"XYB").AsBytes();
        // Lines allow 0 bytes, and such a line is dropped later by MarvostLineKept for lack of
        // vertices. Texts need at least 16, so an empty blob is refused here.
        if (xyb.size() % Unit != 0 || xyb.size() < Least) {
            SkippedLine(e.Num, xyb.size());
            continue;
        }
        Read(e, xyb);
        list.push_back(std::move(e));
    }
    return list;
}

} // namespace

std::vector<TMarvostLine> ReadMarvostLines(TClientDataSet &Rows, int Increment)
{
    return ReadEntries<TMarvostLine>(Rows, 8, 0, [&](TMarvostLine &l, const QByteArray &xyb) {
        // The result can be ignored because ReadEntries lets through only multiples of 8 bytes.
        MarvostVertices(xyb, l.Vertices);
        l.Layer = Rows.FieldByName(u"DLEVEL").AsInteger() + Increment;
        l.Close = Rows.FieldByName(u"CLOSE").AsInteger() == 1;
        l.Color = Rows.FieldByName(u"ICOLOUR").AsInteger();
        l.ColorBorder = Rows.FieldByName(u"ICOLBOUM").AsInteger();
        l.Width = Rows.FieldByName(u"WIDTH").AsFloat();
        l.UseOrder = Rows.FieldByName(u"USEORDER").AsInteger();
    });
}

std::vector<TMarvostText> ReadMarvostTexts(TClientDataSet &Rows, int Increment)
{
    return ReadEntries<TMarvostText>(Rows, 16, 16, [&](TMarvostText &t, const QByteArray &xyb) {
        const std::vector<double> v = BlobValues(xyb);
        // The minimum of 16 bytes guarantees these four values; any further ones are not used.
        t.From = TRealPoint{v[0], -v[1]};
        t.To = TRealPoint{v[2], -v[3]};
        t.Text = Rows.FieldByName(u"NAME").AsString();
        // The centre comes as ordinary numbers and is not divided by 1000, unlike the blob; only
        // the sign of Y changes.
        t.Position = TRealPoint{Rows.FieldByName(u"XCENTER").AsFloat(), -Rows.FieldByName(u"YCENTER").AsFloat()};
        t.Layer = Rows.FieldByName(u"DLEVEL").AsInteger() + Increment;
        t.Color = Rows.FieldByName(u"ICOLTEXT").AsInteger();
    });
}

TImportMarvostForm::TImportMarvostForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportMarvostForm"));
    setWindowTitle(QStringLiteral("Импорт из Марвост"));
    auto *v = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Adds one labelled box below the previous ones, so the order of the calls below is the order
    // on screen.
    auto edit = [&](const char *name, const char *label, const char *value) {
        auto *e = new QLineEdit(QString::fromUtf8(value), this);
        e->setObjectName(QString::fromLatin1(name));
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    BaseEdit = edit("BaseEdit", "base", "MV_NEW_base");
    CnEdit = edit("CnEdit", "cn", "MV_NEW_cn");
    CntwnEdit = edit("CntwnEdit", "cntwn", "MV_NEW_cntwn");
    TwnEdit = edit("TwnEdit", "twn", "MV_NEW_Twn");
    SupEdit = edit("SupEdit", "sup", "MV_NEW_Sup");
    IncEdit = edit("IncEdit", "прирост по ИД", "3");
    v->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const char *text, const char *hint, void (TImportMarvostForm::*click)()) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        // The member pointer is captured by value, since the parameter is gone once the
        // constructor has finished.
        connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
        buttons->addWidget(b);
        return b;
    };
    AddrBtn = button("AddrBtn", "Адреса", "Перенести адреса", &TImportMarvostForm::AddrBtnClick);
    LayersBtn = button("LayersBtn", "Слои", "Перенести слои", &TImportMarvostForm::LayersBtnClick);
    PodlBtn = button("PodlBtn", "Подложка", "Перенести элементы подложки", &TImportMarvostForm::PodlBtnClick);
    TextsBtn = button("TextsBtn", "Надписи", "Перенести надписи", &TImportMarvostForm::TextsBtnClick);
    v->addLayout(buttons);
}

TMarvostBases TImportMarvostForm::Bases() const
{
    return TMarvostBases{BaseEdit->text().trimmed(), CnEdit->text().trimmed(), CntwnEdit->text().trimmed(), TwnEdit->text().trimmed(),
                         SupEdit->text().trimmed()};
}

bool TImportMarvostForm::Increment(int &Value) const
{
    bool ok = false;
    // Surrounding spaces are accepted and so is a negative number. On failure Value becomes 0, and
    // the callers leave before anything is sent to the server.
    Value = IncEdit->text().trimmed().toInt(&ok);
    if (!ok)
        ShowMessage(QStringLiteral("Прирост по ИД должен быть целым числом!"));
    return ok;
}

namespace {

// Runs one import step; a failure is shown with what was stored before it. Work gives false when
// a save failed (the save has shown why).
template <class F>
void RunStep(const QString &Done, F Work)
{
    // Lives outside the try block and is passed by reference, so the count reached before an
    // exception can still be shown.
    int saved = 0;
    try {
        // Work opens its own wait scope, which ends on return or while the exception unwinds, in
        // either case before a message is shown. Done must contain %1 for the count.
        if (!Work(saved)) {
            ShowMessage(QStringLiteral("Импорт из Марвост прерван.\nСохранено объектов: %1").arg(saved));
            return;
        }
    } catch (const std::exception &e) {
        qCWarning(lcMarvost).noquote() << "import stopped:" << e.what();
        ShowMessage(QStringLiteral("Импорт из Марвост прерван: %1\nСохранено объектов: %2").arg(ErrorTextOf(e)).arg(saved));
        return;
    }
    ShowMessage(Done.arg(saved));
}

} // namespace

void TImportMarvostForm::AddrBtnClick()
{
    RunStep(QStringLiteral("Перенос адресов завершен. Перенесено записей: %1"), [&](int &saved) {
        TWaitScope wait;
        // The whole transfer is one server call; if it throws, saved is still 0 and the message
        // says so.
        saved = DM->AppServer(QStringLiteral("ImpMarvost"), {CurrObjectId, ActiveNetworkId(), MarvostRequest(Bases(), false, 0), 0}).toInt();
        return true;
    });
}

void TImportMarvostForm::LayersBtnClick()
{
    int inc = 0;
    if (!Increment(inc))
        return;
    RunStep(QStringLiteral("Перенос слоев завершен. Перенесено слоев: %1"), [&](int &saved) {
        TWaitScope wait;
        // Differs from the address step in mode 1 and in sending the increment as layer_delta.
        saved = DM->AppServer(QStringLiteral("ImpMarvost"), {CurrObjectId, ActiveNetworkId(), MarvostRequest(Bases(), true, inc), 1}).toInt();
        return true;
    });
}

void TImportMarvostForm::ReadRows(int Mode, const std::function<void(TClientDataSet &Rows)> &Read)
{
    // No layer_delta is sent here, because the readers add the increment to each row themselves.
    ReadLoadSchemRows(QStringLiteral("ImpMarvost"), {CurrObjectId, ActiveNetworkId(), MarvostRequest(Bases(), false, 0), Mode}, Read);
}

void TImportMarvostForm::PodlBtnClick()
{
    int inc = 0;
    if (!Increment(inc))
        return;
    // The array is only given to the constructor of each temporary line; the lines are not added
    // to it.
    TSchemObjectsArr *arr = ObjTypes()[obLine].ObjectsArr.get();
    int skipped = 0;
    RunStep(QStringLiteral("Перенос элементов подложки завершен. Перенесено объектов: %1"), [&](int &saved) -> bool {
        TWaitScope wait;
        std::vector<TMarvostLine> lines;
        // All rows are decoded into memory before the first save, so the dataset is no longer
        // needed during the loop.
        ReadRows(2, [&](TClientDataSet &Rows) { lines = ReadMarvostLines(Rows, inc); });
        SetWaitProgressMax(int(lines.size()));
        for (const TMarvostLine &l : lines) {
            // Skipped entries count towards the progress but not towards the reported total: with
            // 10 lines of which 2 are skipped, the bar still covers all 10 and the message says 8.
            SetWaitProgress(saved + skipped);
            bool closed = false;
            if (!MarvostLineKept(l, closed)) {
                ++skipped;
                continue;
            }
            TLine line(arr);
            line.SetIdNetwork(0);
            line.SetColBgnd(l.Color);
            line.SetColBorder(l.ColorBorder);
            line.SetIdLayer(l.Layer);
            line.SetTol(l.Width);
            // Adding a constant keeps the relative order of the source: orders 5 and 6 become
            // 10005 and 10006.
            line.SetzBuf(l.UseOrder + 10000);
            line.SetVertexArray(l.Vertices);
            // Takes the checked flag, not CLOSE itself, so a line whose ends do not meet is stored
            // as open.
            line.SetIsPolygon(closed);
            // The first failed save ends the step; lines saved before it are not taken back.
            if (!line.SaveToBase(true))
                return false;
            ++saved;
            // Sent after each saved line, as a long transfer consists of many small saves.
            DM->AppServer(QStringLiteral("IamLive"));
        }
        return true;
    });
}

void TImportMarvostForm::TextsBtnClick()
{
    int inc = 0;
    if (!Increment(inc))
        return;
    TSchemObjectsArr *arr = ObjTypes()[obTxt].ObjectsArr.get();
    RunStep(QStringLiteral("Перенос надписей завершен. Перенесено надписей: %1"), [&](int &saved) -> bool {
        TWaitScope wait;
        std::vector<TMarvostText> texts;
        ReadRows(3, [&](TClientDataSet &Rows) { texts = ReadMarvostTexts(Rows, inc); });
        SetWaitProgressMax(int(texts.size()));
        for (const TMarvostText &t : texts) {
            SetWaitProgress(saved);
            TTextObject text(arr);
            text.SetCaption(t.Text);
            text.SetIdNetwork(0);
            text.SetIdLayer(t.Layer);
            // The source has one text colour, which serves as background, border and font colour.
            text.SetColBgnd(t.Color);
            text.SetColBorder(t.Color);
            text.SetFontColor(t.Color);
            text.SetFontHeight(6);
            text.SetPosition(t.Position);
            // The angle is computed from the base line, while the position comes from the centre
            // fields.
            text.SetAngle(MarvostTextAngle(t.From, t.To));
            if (!text.SaveToBase(true))
                return false;
            ++saved;
            DM->AppServer(QStringLiteral("IamLive"));
        }
        return true;
    });
}
