/*
 * Builds one passport card for three kinds of waste facility, with the kind fixed at construction
 * and consulted again wherever the cards differ. The constructor creates the controls and binds
 * them to fields of the Info data; the waste list stays outside those bindings and is pointed at
 * the element in LoadOwn. ApplyAccessOwn sets access levels under keys that start with KeyPrefix,
 * and Report reads the controls directly, so it prints the card as it stands on screen. The
 * controls that belong to placement alone are null for the other kinds, so code touching them has
 * to test the kind or the pointer first.
 */
#include "cards/waste/FacilityDat.h"
#include "cards/common/CardPrint.h"
#include "cards/common/WasteList.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/access/AccRules.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

TTKO_FacilityDatForm::TTKO_FacilityDatForm(QWidget *Owner, TKind Kind) : TElemCardForm(Owner), fKind(Kind)
{
    const bool keeper = Kind == TKind::Keeper;
    // One row per TKind, in the order of the enumerators, because the row is picked by int(Kind):
    // Utiler is 2 and takes the third row. A new kind needs an entry at the same position here and
    // in the array of KeyPrefix.
    const struct
    {
        const char *cls, *title;
        TObjType type;
    } kinds[] = {{"TTKO_KeeperDatForm", "Паспорт: Размещение отходов", obTKOKeeper},
                 {"TTKO_NeutralizerDatForm", "Паспорт: Обезвреживание отходов", obTKONeutralizer},
                 {"TTKO_UtilerDatForm", "Паспорт: Утилизация отходов", obTKOUtiler}};
    const auto &k = kinds[int(Kind)];
    // InstallWasteCards registers each kind under this same string, and Report hands the object
    // name to CardReport, so a renamed card has to be changed in both places.
    setObjectName(QString::fromLatin1(k.cls));
    ObjType = k.type;
    setWindowTitle(QString::fromUtf8(k.title));
    resize(560, 640);
    PageControl->setTabText(PageControl->indexOf(MainPage), QStringLiteral("Параметры"));
    Options.Messages = TCardMessageSet::C;
    Options.NotFoundSchemaText = QStringLiteral("Не удалось найти данные (Схема)");
    Options.NotFoundInfoText = QStringLiteral("Не удалось найти данные (Инфо)");
    Options.ApplySchemaText = QStringLiteral("Ошибка записи данных (Схема)");
    Options.ApplyInfoText = QStringLiteral("Ошибка записи данных (Инфо)");
    // KeyPrefix reads fKind, which the initialiser list has already set. ApplyAccessOwn builds the
    // same "_Main" key for the main controls.
    Options.AccessKey = KeyPrefix() + QStringLiteral("_Main");
    Options.HasAddress = true;
    IstBtn->hide();
    using K = TCardFieldKind;

    DBEdit1 = new QLineEdit(MainPage);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    MainLayout->addRow(QStringLiteral("Расположение"), DBEdit1);
    SposobCBox = new QComboBox(MainPage);
    SposobCBox->setObjectName(QStringLiteral("SposobCBox"));
    // The position in the list is the item's code, so one Sposob value reads differently by kind:
    // 1 is "закрытый" for a placement and "захоронение" for the other two. Inserting an entry in
    // the middle would change what the stored codes mean; a new one belongs at the end.
    const QStringList methods = keeper ? QStringList{QStringLiteral("не указан"), QStringLiteral("закрытый"), QStringLiteral("открытый")}
                                       : QStringList{QStringLiteral("не указан"), QStringLiteral("захоронение"), QStringLiteral("переработка"),
                                                     QStringLiteral("термическая"), QStringLiteral("брикетирование"), QStringLiteral("компостирование")};
    for (int i = 0; i < methods.size(); ++i)
        SposobCBox->addItem(methods[i], i);
    MainLayout->addRow(keeper ? QStringLiteral("Тип") : QStringLiteral("Способ"), SposobCBox);
    Bind(DBEdit1, TCardData::Info, QStringLiteral("Place"), K::Text, QStringLiteral("Расположение"));
    Bind(SposobCBox, TCardData::Info, QStringLiteral("Sposob"), K::List, keeper ? QStringLiteral("Тип") : QStringLiteral("Способ"));
    // The area and the years exist for a placement only; for the other kinds the three pointers
    // keep the nullptr given in the header.
    if (keeper) {
        DBEdit2 = new QLineEdit(MainPage);
        FloatField(DBEdit2);
        DBEdit3 = new QLineEdit(MainPage);
        DigitsField(DBEdit3);
        DBEdit4 = new QLineEdit(MainPage);
        DigitsField(DBEdit4);
        // The tuples copy the pointers, so the three edits must be created before this table. The
        // label serves twice, as the row's caption and as the field's caption in Bind.
        const std::tuple<QLineEdit *, const char *, const char *, K> rows[] = {{DBEdit2, "Площадь, м2", "Area", K::Float},
                                                                                {DBEdit3, "Год начала эксплуатации", "YearB", K::Integer},
                                                                                {DBEdit4, "Год окончания эксплуатации", "YearE", K::Integer}};
        for (const auto &[edit, label, field, kind] : rows) {
            MainLayout->addRow(QString::fromUtf8(label), edit);
            Bind(edit, TCardData::Info, QString::fromLatin1(field), kind, QString::fromUtf8(label));
        }
    }
    TrashGB = new TWasteListGroup(MainPage, TWasteListGroup::TKind::Trash, QStringLiteral("Объем, м3"));
    TrashGB->NewTrashBtn->setToolTip(QStringLiteral("Добавить новый тип контейнера"));
    TrashGB->DelTrashBtn->setToolTip(QStringLiteral("Удалить выбранный тип контейнеров"));
    MainLayout->addRow(TrashGB);
    DBMemo1 = new QPlainTextEdit(MainPage);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    MainLayout->addRow(QStringLiteral("Дополнительная информация"), DBMemo1);
    Bind(DBMemo1, TCardData::Info, QStringLiteral("DopInfo"), K::Text, QStringLiteral("Дополнительная информация"));

    if (keeper) {
        DopPage = new QWidget(PageControl);
        auto *form = new QFormLayout(DopPage);
        // Here the tuples hold the addresses of the members, not their values, because the memos
        // are created inside the loop and stored through these pointers. The order of the entries
        // is the order on the page, which puts DBMemo5 before DBMemo4.
        const std::tuple<QPlainTextEdit **, const char *, const char *> texts[] = {
            {&DBMemo2, "Сведения об отводе земельного участка", "DocsInfo"},
            {&DBMemo3, "Сведения об объектах", "ObjectsInfo"},
            {&DBMemo5, "Системы мониторинга на объекте", "MonitorInfo"},
            {&DBMemo4, "Характеристика подъездных путей, инженерное обеспечение", "Haracteristika"}};
        for (const auto &[memo, label, field] : texts) {
            *memo = new QPlainTextEdit(DopPage);
            form->addRow(new QLabel(QString::fromUtf8(label), DopPage));
            form->addRow(*memo);
            Bind(*memo, TCardData::Info, QString::fromLatin1(field), K::Text, QString::fromUtf8(label));
        }
        // The index is taken from MainPage at run time, so the page lands right after the main one
        // whatever other tabs there are.
        PageControl->insertTab(PageControl->indexOf(MainPage) + 1, DopPage, QStringLiteral("Доп. сведения"));
    }
}

// Gives the common start of the card's access keys; for a Keeper the full keys are
// "Dat_TKO_Keeper_Cap", "_Main" and "_DopInfo" on the same prefix. The array follows the order of
// TKind.
QString TTKO_FacilityDatForm::KeyPrefix() const
{
    const char *keys[] = {"Dat_TKO_Keeper", "Dat_TKO_Neutralizer", "Dat_TKO_Utiler"};
    return QString::fromLatin1(keys[int(fKind)]);
}

// The waste list has no Bind entry, so each load has to give it the id of the current element.
void TTKO_FacilityDatForm::LoadOwn()
{
    TrashGB->SetElement(fId);
}

void TTKO_FacilityDatForm::ApplyAccessOwn()
{
    SetAccess({NameEdit}, GetAccType(KeyPrefix() + QStringLiteral("_Cap"), IdKontur));
    const int main = GetAccType(KeyPrefix() + QStringLiteral("_Main"), IdKontur);
    QList<QWidget *> mains{DBEdit1, SposobCBox};
    // Collects the controls only a placement has and skips the null ones, so the same code serves
    // the three kinds. The casts give the braced list a single element type, without which the
    // loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(DBEdit2), static_cast<QWidget *>(DBEdit3), static_cast<QWidget *>(DBEdit4),
                       static_cast<QWidget *>(DBMemo2), static_cast<QWidget *>(DBMemo3), static_cast<QWidget *>(DBMemo4),
                       static_cast<QWidget *>(DBMemo5)})
        if (w)
            mains << w;
    SetAccess(mains, main);
    // The waste list follows the level of the main controls, but receives it through its own
    // SetLevel.
    TrashGB->SetLevel(main);
    SetAccess({DBMemo1}, GetAccType(KeyPrefix() + QStringLiteral("_DopInfo"), IdKontur));
}

std::unique_ptr<TReportShablon> TTKO_FacilityDatForm::Report()
{
    QMap<QString, QString> texts{{QStringLiteral("NameMemo"), NameEdit->text()},
                                 {QStringLiteral("Address"), AddressEdit->text()},
                                 {QStringLiteral("Rasp"), DBEdit1->text()},
                                 {QStringLiteral("DopInfo"), DBMemo1->toPlainText()}};
    // The method box is printed as "Type" for a placement and as "Option" otherwise. The edits and
    // memos read in this branch are null for the other kinds, so they may be used only under this
    // test.
    if (fKind == TKind::Keeper) {
        texts.insert(QStringLiteral("Type"), SposobCBox->currentText());
        texts.insert(QStringLiteral("Area"), DBEdit2->text());
        texts.insert(QStringLiteral("StartDate"), DBEdit3->text());
        texts.insert(QStringLiteral("EndDate"), DBEdit4->text());
        texts.insert(QStringLiteral("Info1"), DBMemo2->toPlainText());
        texts.insert(QStringLiteral("Info2"), DBMemo3->toPlainText());
        // Info3 comes from DBMemo5 and Info4 from DBMemo4: the numbering follows the order on the
        // page, not the names of the members.
        texts.insert(QStringLiteral("Info3"), DBMemo5->toPlainText());
        texts.insert(QStringLiteral("Info4"), DBMemo4->toPlainText());
    } else {
        texts.insert(QStringLiteral("Option"), SposobCBox->currentText());
    }
    QMap<QString, std::shared_ptr<TReportRowFeed>> feeds{{QStringLiteral("Отходы"), TrashGB->Feed()}};
    if (ElemDopParamsFrame1)
        feeds.insert(QStringLiteral("Параметры"), ParamsFeed(ElemDopParamsFrame1));
    return CardReport(objectName(), QStringLiteral("Паспортные данные"), texts, feeds);
}

void TTKO_FacilityDatForm::PrintBtnClick()
{
    // The temporary pointer owns the report until the end of the statement, so the report lives
    // through Preview and is deleted when it returns.
    Report()->Preview();
}
