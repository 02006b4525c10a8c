/*
 * Builds the pressure regulator's card, with a head for the supply and the return pipe and a page
 * of equipment data for each. Typing in the geodesy or a head goes through EditChanged() to
 * Heads(), which shows the absolute head as their sum. fLoading holds this back from the
 * constructor until LoadOwn() has computed both sums. Before a save CheckCard() puts the two heads
 * through HeadsRefusal(), and RefreshOwn() recolours the element on the scheme by whether a head
 * is given.
 */
#include "cards/heat/RegulDat.h"
#include "model/SchemObjects.h"
#include "model/elements/ElemSupport.h"
#include "platform/MessageBox.h"
#include "shell/access/AccRules.h"
#include "viewmodes/EquipmentStates.h"
#include "viewmodes/ViewModes.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <cmath>

namespace {

// A head text as a number: "" is 0; false for a text that is no number.
bool HeadValue(const QString &Text, double &Value)
{
    const QString t = Text.trimmed();
    if (t.isEmpty()) {
        Value = 0;
        return true;
    }
    bool ok = false;
    Value = QLocale().toDouble(t, &ok);
    return ok && std::isfinite(Value);
}

} // namespace

TRegulDatForm::TRegulDatForm(QWidget *Owner) : TPipeEquipCard(Owner, obRegul)
{
    resize(560, 640);
    auto *heads = new QGroupBox(QStringLiteral(" Задание регулятора "), MainPage);
    auto *grid = new QGridLayout(heads);
    auto edit = [&](const QString &Name) {
        auto *e = new QLineEdit(heads);
        e->setObjectName(Name);
        return e;
    };
    DBEdit3 = edit(QStringLiteral("DBEdit3"));
    DBEdit4 = edit(QStringLiteral("DBEdit4"));
    NaporPIzbEdit = edit(QStringLiteral("NaporPIzbEdit"));
    NaporOIzbEdit = edit(QStringLiteral("NaporOIzbEdit"));
    for (QLineEdit *e : {DBEdit3, DBEdit4})
        FloatField(e);
    // The absolute heads are computed, not bound to any data, so they are read-only and start at
    // the same "0" that AbsHead() gives when it has no sum.
    for (QLineEdit *e : {NaporPIzbEdit, NaporOIzbEdit}) {
        e->setReadOnly(true);
        e->setText(QStringLiteral("0"));
    }
    DBCheckBox1 = new QCheckBox(QStringLiteral("До себя (подающая)"), heads);
    DBCheckBox2 = new QCheckBox(QStringLiteral("До себя (обратная)"), heads);
    grid->addWidget(new QLabel(QStringLiteral("Напор в подающей изб., м"), heads), 0, 0);
    grid->addWidget(DBEdit3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("абс., м"), heads), 0, 2);
    grid->addWidget(NaporPIzbEdit, 0, 3);
    grid->addWidget(DBCheckBox1, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Напор в обратной изб., м "), heads), 2, 0);
    grid->addWidget(DBEdit4, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("абс., м"), heads), 2, 2);
    grid->addWidget(NaporOIzbEdit, 2, 3);
    grid->addWidget(DBCheckBox2, 3, 0, 1, 4);
    MainLayout->addRow(heads);
    auto *sides = new QTabWidget(MainPage);
    // Each entry holds the addresses of the card's own pointers, so the loop creates the widgets
    // straight into the members and both sides share one layout.
    struct Side
    {
        QLineEdit **Diam, **Marka, **Data, **DataRem;
        QPlainTextEdit **Memo;
        const char *Caption, *X;
    } list[] = {{&DiamPEdit, &MarkaPEdit, &DataPEdit, &DataRemPEdit, &DopInfoPMemo, "Подающая", "P"},
                {&DiamOEdit, &MarkaOEdit, &DataOEdit, &DataRemOEdit, &DopInfoOMemo, "Обратная", "O"}};
    for (const Side &s : list) {
        auto *page = new QWidget(sides);
        auto *form = new QFormLayout(page);
        // The letter ends the field names, so "Diam" becomes "DiamP" or "DiamO". The captions are
        // Cyrillic and must be read as UTF-8; in lower case they tell the sides apart, as in
        // "Диаметр, мм (подающая)".
        const QString x = QString::fromLatin1(s.X), side = QString::fromUtf8(s.Caption).toLower();
        *s.Diam = new QLineEdit(page);
        FloatField(*s.Diam);
        *s.Marka = new QLineEdit(page);
        *s.Data = new QLineEdit(page);
        *s.DataRem = new QLineEdit(page);
        CardDateEdit(*s.Data);
        CardDateEdit(*s.DataRem);
        *s.Memo = new QPlainTextEdit(page);
        form->addRow(QStringLiteral("Диаметр, мм"), *s.Diam);
        form->addRow(QStringLiteral("Марка"), *s.Marka);
        form->addRow(QStringLiteral("Дата установки"), *s.Data);
        form->addRow(QStringLiteral("Дата посл. ремонта"), *s.DataRem);
        form->addRow(QStringLiteral("Дополнительная информация"), *s.Memo);
        sides->addTab(page, QString::fromUtf8(s.Caption));
        Bind(*s.Diam, TCardData::Info, QStringLiteral("Diam") + x, TCardFieldKind::Float, QStringLiteral("Диаметр, мм (%1)").arg(side));
        Bind(*s.Marka, TCardData::Info, QStringLiteral("Marka") + x, TCardFieldKind::Text, QStringLiteral("Марка"));
        Bind(*s.Data, TCardData::Info, QStringLiteral("Data") + x, TCardFieldKind::Date, QStringLiteral("Дата установки (%1)").arg(side));
        Bind(*s.DataRem, TCardData::Info, QStringLiteral("DataRem") + x, TCardFieldKind::Date, QStringLiteral("Дата посл. ремонта (%1)").arg(side));
        Bind(*s.Memo, TCardData::Info, QStringLiteral("DopInfo") + x, TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    }
    MainLayout->addRow(sides);
    Bind(DBEdit3, TCardData::Info, QStringLiteral("FixNaporP"), TCardFieldKind::Float, QStringLiteral("Напор в подающей изб., м"));
    Bind(DBCheckBox1, TCardData::Info, QStringLiteral("IsBeforeP"), TCardFieldKind::Check, QStringLiteral("До себя (подающая)"));
    Bind(DBEdit4, TCardData::Info, QStringLiteral("FixNaporO"), TCardFieldKind::Float, QStringLiteral("Напор в обратной изб., м"));
    Bind(DBCheckBox2, TCardData::Info, QStringLiteral("IsBeforeO"), TCardFieldKind::Check, QStringLiteral("До себя (обратная)"));
    connect(GeoEdit, &QLineEdit::textChanged, this, [this] { DBEdit11Change(); });
    connect(DBEdit3, &QLineEdit::textChanged, this, [this] { DBEdit3Change(); });
    connect(DBEdit4, &QLineEdit::textChanged, this, [this] { DBEdit4Change(); });
    // Stays set until LoadOwn() clears it, so the handlers connected above ignore changes until
    // then.
    fLoading = true;
}

// Adds the geodesy and the head: "120" and "35" give "155". If either text is empty or no number
// the result is "0", unlike in HeadValue(), where an empty text is a valid zero. Testing the sum
// for finiteness covers both operands and an overflow.
QString TRegulDatForm::AbsHead(const QString &Geo, const QString &Head)
{
    bool okG = false, okH = false;
    const double g = QLocale().toDouble(Geo.trimmed(), &okG), h = QLocale().toDouble(Head.trimmed(), &okH);
    if (!okG || !okH || !std::isfinite(g + h))
        return QStringLiteral("0");
    // Fifteen significant digits hide binary rounding, so 0.1 and 0.2 add up to 0.3 and not to
    // 0.30000000000000004.
    return QLocale().toString(g + h, 'g', 15);
}

void TRegulDatForm::Heads(bool Supply, bool Return)
{
    if (Supply)
        NaporPIzbEdit->setText(AbsHead(GeoEdit->text(), DBEdit3->text()));
    if (Return)
        NaporOIzbEdit->setText(AbsHead(GeoEdit->text(), DBEdit4->text()));
}

// The common path of the three handlers; the flags say which absolute heads depend on the edit.
void TRegulDatForm::EditChanged(QLineEdit *Edit, bool Supply, bool Return)
{
    if (fLoading)
        return;
    // An emptied edit reads "0" (and comes here again).
    if (Edit->text().isEmpty()) {
        // setText() emits textChanged, so this method runs again with "0" and that inner call
        // updates the heads. Returning afterwards avoids doing it twice.
        Edit->setText(QStringLiteral("0"));
        return;
    }
    Heads(Supply, Return);
}

// Handles the geodesy edit, GeoEdit. Both absolute heads contain the geodesy, so both are
// recomputed.
void TRegulDatForm::DBEdit11Change()
{
    EditChanged(GeoEdit, true, true);
}

void TRegulDatForm::DBEdit3Change()
{
    EditChanged(DBEdit3, true, false);
}

void TRegulDatForm::DBEdit4Change()
{
    EditChanged(DBEdit4, false, true);
}

// Only the absolute heads are written here, so a head loaded as empty stays empty, with "0" beside
// it, until the user edits it.
void TRegulDatForm::LoadOwn()
{
    // The bound fields were filled with the handlers detached; the heads are computed once.
    Heads(true, true);
    fLoading = false;
}

// Works on the two texts alone and returns an empty string when they are acceptable. SupplyAtFault
// may be null.
QString TRegulDatForm::HeadsRefusal(const QString &Supply, const QString &Return, bool *SupplyAtFault)
{
    double p = 0, o = 0;
    const bool okP = HeadValue(Supply, p), okO = HeadValue(Return, o);
    // False only when the supply head reads well and the return head does not. If both are bad, or
    // both are numbers in the wrong order, the supply is named; it is also true when there is no
    // refusal.
    if (SupplyAtFault)
        *SupplyAtFault = !okP || okO;
    if (!okP || !okO)
        return QStringLiteral("Неверное значение напора!");
    // Zero or empty means the head is not given, so the order matters only when both are set: 50
    // and 50 is refused, 50 and 20 passes, and so does 0 and 20.
    if (p != 0 && o != 0 && p <= o)
        return QStringLiteral("Заданное давление на подающей магистрали должно быть выше, чем на обратной!");
    return QString();
}

// Called from CheckOwn() in the base; returning false stops the save.
bool TRegulDatForm::CheckCard()
{
    bool supply = true;
    const QString refusal = HeadsRefusal(DBEdit3->text(), DBEdit4->text(), &supply);
    if (refusal.isEmpty())
        return true;
    ShowMessage(refusal);
    QLineEdit *at = supply ? DBEdit3 : DBEdit4;
    // A field closed by the access rules cannot take the focus, so the user then gets the message
    // alone. The main page is brought up first because another tab may be open.
    if (at->isEnabled()) {
        PageControl->setCurrentWidget(MainPage);
        at->setFocus();
    }
    return false;
}

// Recolours only a bound element, and only while the current mode rInf is one of RegModes, so the
// colours of other modes are left alone.
void TRegulDatForm::RefreshOwn()
{
    if (!Element || !RegModes.Contains(rInf))
        return;
    Element->SetColBorder(KeyColor(cgReg, "RegBorder"));
    // The rule on the texts of the heads as stored ("0,0" is stored as 0), as the mode reads them.
    auto stored = [](const QLineEdit *Edit) {
        double v = 0;
        // An empty or unreadable text is passed on trimmed. Anything else is rewritten as a plain
        // number, so with a decimal comma "5,50" becomes "5,5".
        return Edit->text().trimmed().isEmpty() || !HeadValue(Edit->text(), v) ? Edit->text().trimmed() : QLocale().toString(v, 'g', 15);
    };
    // One given head, on either pipe, is enough for the "RegBgnd" colour.
    const bool given = RegHeadGiven(stored(DBEdit3)) || RegHeadGiven(stored(DBEdit4));
    Element->SetColBgnd(KeyColor(cgReg, given ? "RegBgnd" : "RegInfo"));
}

// The name, the heads and the remaining fields each follow their own access key. The absolute
// heads are in none of the lists, since they are read-only from the start.
void TRegulDatForm::ApplyAccessOwn()
{
    const int cap = GetAccType(QStringLiteral("Dat_Reg_Cap"), IdKontur);
    const int napor = GetAccType(QStringLiteral("Dat_Reg_Napor"), IdKontur);
    const int dop = GetAccType(QStringLiteral("Dat_Reg_DopInfo"), IdKontur);
    SetAccess({NameEdit}, cap);
    // At level 2 the heads stay as the window made them.
    if (napor < 2) {
        SetAccess({DBEdit3, DBEdit4}, napor);
        SetAccess({DBCheckBox1, DBCheckBox2}, napor);
    }
    SetAccess({GeoEdit, DiamPEdit, DiamOEdit, MarkaPEdit, MarkaOEdit, DataPEdit, DataOEdit, DataRemPEdit, DataRemOEdit, DopInfoPMemo,
               DopInfoOMemo, DateBEdit, DateEEdit, AddressBtn, DelAddressSB},
              dop);
}

// The absolute heads are printed as computed on the card. The suffixes P and O keep the supply and
// return data apart, as in the bound field names.
QMap<QString, QString> TRegulDatForm::PrintTexts() const
{
    return {{QStringLiteral("GeoMemo"), GeoEdit->text()},
            {QStringLiteral("IzbPMemo"), DBEdit3->text()},
            {QStringLiteral("IzbOMemo"), DBEdit4->text()},
            {QStringLiteral("AbsPMemo"), NaporPIzbEdit->text()},
            {QStringLiteral("AbsOMemo"), NaporOIzbEdit->text()},
            {QStringLiteral("Address"), AddressEdit->text()},
            {QStringLiteral("MarkaP"), MarkaPEdit->text()},
            {QStringLiteral("DateSetupP"), DataPEdit->displayText()},
            {QStringLiteral("DateRemP"), DataRemPEdit->displayText()},
            {QStringLiteral("DopInfoP"), DopInfoPMemo->toPlainText()},
            {QStringLiteral("DiamP"), DiamPEdit->text()},
            {QStringLiteral("MarkaO"), MarkaOEdit->text()},
            {QStringLiteral("DateSetupO"), DataOEdit->displayText()},
            {QStringLiteral("DateRemO"), DataRemOEdit->displayText()},
            {QStringLiteral("DopInfoO"), DopInfoOMemo->toPlainText()},
            {QStringLiteral("DiamO"), DiamOEdit->text()}};
}
