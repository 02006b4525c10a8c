/*
 * Serves two kinds of drainage object with one card class, driven by a table of their differences.
 * DrainDepthMembers holds the table, DrainDepthMember finds a row by form name, and the
 * constructor turns that row into captions, visible buttons, access keys and coupling behaviour.
 * Loading attaches the depth coupling and then marks the edits. InstallDrainDepthCards registers
 * both rows by form name, so a new row gets its window without further code there.
 */
#include "cards/drainage/DrainDepthCard.h"
#include "cards/common/CardPrint.h"
#include "cards/common/CardRegistry.h"
#include "cards/common/ElemDopParamsFrame.h"
#include "print/report/VLReportShablon.h"
#include "shell/access/AccRules.h"
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

const QVector<TDrainDepthMember> &DrainDepthMembers()
{
    // The table is built on the first call and stays constant afterwards, so references and
    // pointers to its rows remain valid for the rest of the program.
    static const QVector<TDrainDepthMember> members = [] {
        // The size is fixed here, so a third row needs a 3. Flags not assigned below keep the
        // defaults of the structure.
        QVector<TDrainDepthMember> m(2);
        m[0].Kind = obDrClear;
        m[0].FormName = QStringLiteral("TClearDatForm");
        m[0].Caption = QStringLiteral("Паспорт: Очистное сооружение");
        m[0].DepthLabel = QStringLiteral("Глубина выпуска, м");
        m[0].CapKey = QStringLiteral("Dat_DrainClear_Cap");
        m[0].DopInfoKey = QStringLiteral("Dat_DrainClear_DopInfo");
        m[0].ParamsKey = QStringLiteral("Dat_DrainClear_Params");
        m[0].HasAddress = true;
        m[0].HasPrint = true;
        m[1].Kind = obUsel;
        m[1].FormName = QStringLiteral("TUselDrainDatForm");
        m[1].Caption = QStringLiteral("Паспорт: Узел");
        m[1].DepthLabel = QStringLiteral("Глубина заложения, м");
        m[1].CapKey = QStringLiteral("Dat_TK_Cap");
        m[1].DopInfoKey = QStringLiteral("Dat_TK_DopInfo");
        m[1].ParamsKey = QStringLiteral("Dat_TK_Params");
        m[1].HasIstok = true;
        m[1].FocusName = true;
        // The node leaves an emptied edit empty.
        m[1].Coupling.EmptyBecomesZero = false;
        return m;
    }();
    return members;
}

const TDrainDepthMember *DrainDepthMember(const QString &FormName)
{
    // The loop variable must stay a reference: the function returns its address, and a copy would
    // be gone on return. The comparison is case-sensitive, and an unknown name gives null.
    for (const TDrainDepthMember &m : DrainDepthMembers())
        if (m.FormName == FormName)
            return &m;
    return nullptr;
}

// FormName must be a name from the table, because the row found is dereferenced at once. The
// registrations at the end of the file pass such names.
TDrainDepthCard::TDrainDepthCard(QWidget *Owner, const QString &FormName) : TElemCardForm(Owner), Member(*DrainDepthMember(FormName))
{
    setObjectName(Member.FormName);
    ObjType = Member.Kind;
    setWindowTitle(Member.Caption);
    resize(500, 420);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    Options.Messages = TCardMessageSet::C;
    Options.InfoInUchInfo = true;
    Options.OutletRow = true;
    Options.NotFoundEdgeText = QStringLiteral("Не удалось найти данные (Глубины)");
    // Matches the bindings below: ground level in the schema, notes in the info data, depth in the
    // edge.
    Options.ApplyOrder = {TCardData::Schema, TCardData::Info, TCardData::Edge};
    Options.HasAddress = Member.HasAddress;
    Options.FocusName = Member.FocusName;
    PrintBtn->setVisible(Member.HasPrint);
    IstBtn->setVisible(Member.HasIstok);

    GeoDBEdit = new QLineEdit(MainPage);
    GeoDBEdit->setObjectName(QStringLiteral("GeoDBEdit"));
    FloatField(GeoDBEdit);
    MainLayout->addRow(QStringLiteral("Геодезия, м"), GeoDBEdit);
    // Creates both depth edits and sets their pointers. The label is made separately so that the
    // form keeps it in GlubinaLabel with the row's own wording.
    QWidget *row = NewDepthRow(MainPage, GlubinaEdit, GlubinaAbsEdit);
    GlubinaLabel = new QLabel(Member.DepthLabel, MainPage);
    MainLayout->addRow(GlubinaLabel, row);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);

    Bind(GeoDBEdit, TCardData::Schema, QStringLiteral("Geo"), TCardFieldKind::Float, QStringLiteral("Геодезия, м"));
    Bind(GlubinaEdit, TCardData::Edge, QStringLiteral("GlubinaIn"), TCardFieldKind::Float, Member.DepthLabel);
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), TCardFieldKind::Text, QStringLiteral("Дополнительная информация"));
    Depths = new TDepthCoupling(GeoDBEdit, GlubinaEdit, GlubinaAbsEdit, Member.Coupling, this);
}

void TDrainDepthCard::LoadOwn()
{
    // The ground level and depth must already be loaded, since the coupling starts from what the
    // edits hold.
    Depths->Attach();
    // What the coupling put into the edits at loading is no change of the user's.
    MarkLoaded(GlubinaEdit);
    MarkLoaded(GeoDBEdit);
}

void TDrainDepthCard::ApplyAccessOwn()
{
    // The keys come from the table row, so the two kinds obey different rights. The dates follow
    // the right for the notes, and the absolute mark follows the same right as the depth it is
    // tied to.
    SetAccess({NameEdit}, GetAccType(Member.CapKey, IdKontur));
    SetAccess({DBMemo1, DateBEdit, DateEEdit}, GetAccType(Member.DopInfoKey, IdKontur));
    SetAccess({GeoDBEdit, GlubinaEdit, GlubinaAbsEdit}, GetAccType(Member.ParamsKey, IdKontur));
}

QString TDrainDepthCard::ApplyTextOf(TCardData Data) const
{
    if (Data == TCardData::Edge)
        return QStringLiteral("Ошибка записи данных (Глубина)");
    return TElemCardForm::ApplyTextOf(Data);
}

std::unique_ptr<TReportShablon> TDrainDepthCard::Report()
{
    const QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()},     {QStringLiteral("Address"), AddressEdit->text()},
                                       {QStringLiteral("GeoMemo"), GeoDBEdit->text()},     {QStringLiteral("GlubMemo"), GlubinaEdit->text()},
                                       {QStringLiteral("AbsMemo"), GlubinaAbsEdit->text()}, {QStringLiteral("DopInfoMemo"), DBMemo1->toPlainText()}};
    // The title names the treatment plant whatever the row is, so the report suits that kind
    // alone. Another printable row would need its title in the table.
    return CardReport(Member.FormName, QStringLiteral("Паспортные данные очистного сооружения"), texts,
                      {{QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1)}});
}

void TDrainDepthCard::PrintBtnClick()
{
    // Repeats the condition that hides the button, so a call from elsewhere prints nothing for the
    // node.
    if (Member.HasPrint)
        Report()->Preview();
}

void InstallDrainDepthCards()
{
    for (const TDrainDepthMember &m : DrainDepthMembers()) {
        // The lambda keeps its own copy of the name, as it runs long after this loop has ended.
        const QString name = m.FormName;
        RegisterCardWindow(name, [name](QWidget *Owner) -> TVLPassport * { return new TDrainDepthCard(Owner, name); });
    }
    // The treatment plant is also entered as the card of its kind. The node's entry in the kind
    // table is not changed here; its card is registered by name.
    ObjTypes()[obDrClear].PassportClass = [](QWidget *Owner) -> TVLPassport * {
        return new TDrainDepthCard(Owner, QStringLiteral("TClearDatForm"));
    };
}
