/*
 * Builds and runs the dialog that edits one supply radius record of a heat chamber. FormShow loads
 * the four server lists, then copies the record in Node, if there is one, over the defaults set by
 * the constructor. On OK, CheckValues parses the edits into fYear, fQ, fTP and fGP, and SaveRadius
 * writes those members, so it must run after a successful check. The lists and the record pass
 * through the shared datasets DM->cdsDop and DM->cdsSpisok, which are closed before each new
 * request.
 */
#include "cards/heat/EditTKRadius.h"
#include "cards/common/ElemCardForm.h"
#include "cards/common/VLPassportForm.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The position is the stored ProklType less 1, and the combo box is filled in the same order, so
// moving an entry would change the meaning of saved records.
const char *const kRadiusProkl[] = {"Канальная", "Воздушная", "Бесканальная", "В подвале/тоннеле", "В помещении"};

// Fills a list from the rows of Ds (Method with Args) choosing the item of id Wanted, the first
// when there is none.
void FillRadiusList(QComboBox *List, TClientDataSet &Ds, const QString &Method, const QVector<TServerArg> &Args, const char *CapField, int Wanted)
{
    Ds.Close();
    DM->AppServer(Method, Args);
    Ds.Open();
    TCloseOnExit closer{Ds};
    FillIdList(List, Ds, QString::fromLatin1(CapField), QString(), Wanted);
    // A wanted id that is not in the list, such as the -1 of a new record, ends on the first item.
    // An empty list stays without a choice, which CheckValues refuses.
    if (List->currentIndex() < 0 && List->count() > 0)
        List->setCurrentIndex(0);
}

// Formats with the default locale, the one CheckValues parses with. A value of up to 15
// significant digits, such as 12.5, comes back from the edit as the same double, so SaveRadius
// sees it as unchanged.
QString RadiusNumberText(double V)
{
    return QLocale().toString(V, 'g', 15);
}

int ListId(const QComboBox *List)
{
    return List->currentIndex() >= 0 ? List->currentData().toInt() : 0;
}

} // namespace

TEditTKRadiusForm::TEditTKRadiusForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("EditTKRadiusForm"));
    setWindowTitle(QStringLiteral("Радиус ТК"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(272, 291);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto edit = [this](const char *Name, const char *Text, bool Digits) {
        auto *e = new QLineEdit(QString::fromLatin1(Text), this);
        e->setObjectName(QString::fromLatin1(Name));
        if (Digits)
            TVLPassportForm::DigitsField(e);
        else
            TVLPassportForm::FloatField(e);
        return e;
    };
    auto list = [this](const char *Name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(Name));
        return c;
    };
    // The texts given here are the defaults a new record keeps, since FormShow sets the edits only
    // when there is a Node.
    YearEdit = edit("YearEdit", "2000", true);
    IstokCBox = list("IstokCBox");
    PricesCBox = list("PricesCBox");
    ProklTypesCB = list("ProklTypesCB");
    for (const char *p : kRadiusProkl)
        ProklTypesCB->addItem(QString::fromUtf8(p));
    ProklTypesCB->setCurrentIndex(0);
    MaterialsCB = list("MaterialsCB");
    NagrEdit = edit("NagrEdit", "0", false);
    DopTPEdit = edit("DopTPEdit", "0", false);
    DopGPEdit = edit("DopGPEdit", "0", false);
    PeriodCB = list("PeriodCB");
    ColShape = new QFrame(this);
    ColShape->setObjectName(QStringLiteral("ColShape"));
    ColShape->setFixedSize(60, 20);
    ColShape->setFrameShape(QFrame::Box);
    ColShape->setAutoFillBackground(true);
    // A QFrame has no click signal, so eventFilter turns a mouse release on it into ColShapeClick.
    ColShape->installEventFilter(this);
    SetShapeColor(fColor);
    form->addRow(QStringLiteral("Год"), YearEdit);
    form->addRow(QStringLiteral("Источник"), IstokCBox);
    form->addRow(QStringLiteral("Стоимости"), PricesCBox);
    form->addRow(QStringLiteral("Способ прокладки"), ProklTypesCB);
    form->addRow(QStringLiteral("Материал труб"), MaterialsCB);
    form->addRow(QStringLiteral("Нагрузка, ГКал"), NagrEdit);
    form->addRow(QStringLiteral("Допустимые теплопотери, %"), DopTPEdit);
    form->addRow(QStringLiteral("Допустимые гидр. потери, мм/м"), DopGPEdit);
    form->addRow(QStringLiteral("Период"), PeriodCB);
    form->addRow(QStringLiteral("Цвет"), ColShape);
    top->addLayout(form);
    OkBtn = btnOk;
    CancelBtn = btnCancel;
    top->addLayout(ButtonRow());
}

// Takes table entry ProklType - 1, so 2 gives "Воздушная"; a number outside 1 to 5 gives an empty
// string instead of reading past the table.
QString TEditTKRadiusForm::ProklName(int ProklType, bool Short)
{
    if (ProklType == 4 && Short)
        return QStringLiteral("В подвале");
    return ProklType >= 1 && ProklType <= 5 ? QString::fromUtf8(kRadiusProkl[ProklType - 1]) : QString();
}

void TEditTKRadiusForm::SetShapeColor(int Color)
{
    fColor = Color;
    QPalette p = ColShape->palette();
    p.setColor(QPalette::Window, ColorToQColor(Color));
    ColShape->setPalette(p);
}

bool TEditTKRadiusForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == ColShape && Event->type() == QEvent::MouseButtonRelease) {
        ColShapeClick();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TEditTKRadiusForm::ColShapeClick()
{
    // The colour dialog works on a copy, so fColor and the shape keep the old colour when it is
    // cancelled.
    int c = fColor;
    if (PickColorDialog(c, this))
        SetShapeColor(c);
}

void TEditTKRadiusForm::FormShow()
{
    try {
        // The lists are loaded one after another, so an error in one skips those after it. The
        // dialog still opens with the record's own values, and CheckValues refuses a list left
        // empty.
        FillLists();
    } catch (const ETextError &e) {
        ShowMessage(e.Text());
    }
    if (!Node)
        return;
    // A stored type outside 1 to 5 leaves nothing chosen, so the user must pick a laying before
    // the record can be saved.
    ProklTypesCB->setCurrentIndex(Node->ProklType >= 1 && Node->ProklType <= 5 ? Node->ProklType - 1 : -1);
    YearEdit->setText(QString::number(Node->aYear));
    NagrEdit->setText(RadiusNumberText(Node->Q));
    DopTPEdit->setText(RadiusNumberText(Node->DopuskTP));
    DopGPEdit->setText(RadiusNumberText(Node->DopuskGP));
    SetShapeColor(Node->aColor);
}

void TEditTKRadiusForm::FillLists()
{
    TWaitScope wait;
    int istok = -1, material = -1, price = -1, period = -1;
    if (Node) {
        istok = Node->IdIstok;
        material = Node->IdMaterial;
        price = Node->IdPrice;
        period = Node->IdPeriod;
    }
    FillRadiusList(IstokCBox, DM->cdsDop, QStringLiteral("TKRadiuses"), {0, IdTK, IdNetwork, 0, 4}, "Cod", istok);
    FillRadiusList(MaterialsCB, DM->cdsSpisok, QStringLiteral("UchDiametrs"), {0, 0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 1}, "Caption",
                   material);
    FillRadiusList(PeriodCB, DM->cdsSpisok, QStringLiteral("NormTempers"),
                   {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 31}, "Caption", period);
    FillRadiusList(PricesCBox, DM->cdsDop, QStringLiteral("Prices"), {0, 0, 0, 0, 0}, "Cap", price);
}

bool TEditTKRadiusForm::CheckValues()
{
    const std::pair<QComboBox *, const char *> lists[] = {{IstokCBox, "Не указан источник!"},
                                                          {PricesCBox, "Не указан справочник стоимостей!"},
                                                          {MaterialsCB, "Не указан материал!"},
                                                          {ProklTypesCB, "Не указана прокладка!"},
                                                          {PeriodCB, "Не указан период!"}};
    for (const auto &[list, text] : lists)
        if (list->currentIndex() < 0) {
            ShowMessage(QString::fromUtf8(text));
            return false;
        }
    bool ok = false;
    // The year must be a whole number, so 2000.5 is refused. The first pass of the loop below uses
    // this ok, which is why YearEdit has to stay first in the array.
    fYear = YearEdit->text().trimmed().toInt(&ok);
    const std::pair<QLineEdit *, double *> numbers[] = {{YearEdit, &fYear}, {NagrEdit, &fQ}, {DopTPEdit, &fTP}, {DopGPEdit, &fGP}};
    for (const auto &[e, value] : numbers) {
        if (e != YearEdit) {
            *value = QLocale().toDouble(e->text().trimmed(), &ok);
            ok = ok && std::isfinite(*value);
        }
        if (!ok) {
            ShowMessage(QStringLiteral("Неверное значение параметра!"));
            e->setFocus();
            return false;
        }
    }
    return true;
}

bool TEditTKRadiusForm::SaveRadius()
{
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    TCloseOnExit closer{ds};
    // A Node whose Id is 0 or below is written as a new record, just as when there is no Node.
    const bool isNew = !Node || Node->Id <= 0;
    if (isNew)
        DM->AppServer(QStringLiteral("TKRadiuses"), {0, IdTK, IdNetwork, 0, 1});
    else
        DM->AppServer(QStringLiteral("TKRadiuses"), {Node->Id, IdTK, IdNetwork, 0, 2});
    ds.Open();
    // A new record needs a row of its own, while an existing one must have come back from the
    // server. If it did not, the error ends the save before anything is posted.
    if (isNew)
        ds.Append();
    else if (ds.IsEmpty())
        throw ETextError(QStringLiteral("Запись по радиусу не найдена"));
    else
        ds.Edit();
    const TRadiusNode old = isNew ? TRadiusNode{} : *Node;
    // An existing record has a field assigned only when it differs from Node. An id that the lists
    // did not offer was replaced by the first item on loading, so it counts as changed here.
    auto setInt = [&](const char *Field, int Value, int Old) {
        if (isNew || Value != Old)
            ds.FieldByName(Field).SetAsInteger(Value);
    };
    auto setFloat = [&](const char *Field, double Value, double Old) {
        if (isNew || Value != Old)
            ds.FieldByName(Field).SetAsFloat(Value);
    };
    setInt("IdIstok", ListId(IstokCBox), old.IdIstok);
    setInt("IdPrice", ListId(PricesCBox), old.IdPrice);
    setInt("aYear", int(fYear), old.aYear);
    setFloat("Q", fQ, old.Q);
    setInt("IdMaterial", ListId(MaterialsCB), old.IdMaterial);
    // The index counts from 0 and the stored type from 1: "Канальная" at index 0 is saved as 1.
    setInt("ProklType", ProklTypesCB->currentIndex() + 1, old.ProklType);
    setFloat("DopuskTP", fTP, old.DopuskTP);
    setFloat("DopuskGP", fGP, old.DopuskGP);
    setInt("IdPeriod", ListId(PeriodCB), old.IdPeriod);
    setInt("Color", fColor, old.aColor);
    ds.Post();
    return ds.ApplyUpdates(-1) == 0;
}

void TEditTKRadiusForm::btnOkClick()
{
    if (!CheckValues())
        return;
    bool stored = false;
    try {
        stored = SaveRadius();
    } catch (const ETextError &e) {
        // The error's own text goes only to the log; the user gets the general message below and
        // keeps the typed values.
        qWarning("radius record: %s", qUtf8Printable(e.Text()));
    }
    if (stored)
        accept();
    else
        ShowMessage(QStringLiteral("Ошибка сохранения!"));
}
