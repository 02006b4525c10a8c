/*
 * Fetches the tips with a server call and pages through them in a small tool window. ReadTips
 * fills a TTipsArr and turns an ETextError into plain data, so reading and showing can happen at
 * different times; ShowTips then reports the failure, does nothing for an empty list or opens a
 * TTipsForm. The form pages through its own copy of the list, whose Curr is the position shared by
 * the paging methods and the counter label.
 */
#include "shell/dialogs/TipsForm.h"
#include "shell/server/ClientDataModul.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "platform/WindowPlace.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

void TTipsArr::FillNewTips(const TWaitHooks &Wait)
{
    Curr = 0;
    Tips.clear();
    TClientDataSet &ds = DM->cdsDop;
    if (Wait.Show)
        Wait.Show();
    // Closes the dataset and the wait window however the reading ends.
    struct Finish
    {
        // Held by reference: both outlive this guard, which is destroyed when FillNewTips returns
        // or throws.
        TClientDataSet &ds;
        const TWaitHooks &Wait;
        ~Finish()
        {
            ds.Close();
            if (Wait.Hide)
                Wait.Hide();
        }
    } finish{ds, Wait};
    // cdsDop is shared, so rows of an earlier use are closed first. The call has to come before
    // Open, which fetches the rows it prepared.
    ds.Close();
    DM->AppServer(QStringLiteral("TipsInfo"), {0, 0});
    ds.Open();
    Tips.reserve(ds.RecordCount());
    // Looked up once before the loop; each field gives the value of the record the dataset
    // currently stands on.
    TField &id = ds.FieldByName(QStringLiteral("Id"));
    TField &info = ds.FieldByName(QStringLiteral("TipInfo"));
    for (ds.First(); !ds.Eof(); ds.Next())
        Tips.push_back({id.AsInteger(), info.AsString()});
}

TTip TTipsArr::At(int i) const
{
    // The range check also covers the empty list, where Curr is 0 and no element exists.
    return i >= 0 && i < Tips.size() ? Tips[i] : TTip{};
}

TTip TTipsArr::getFirst()
{
    if (Tips.isEmpty())
        return {};
    Curr = 0;
    return Tips.first();
}

TTip TTipsArr::getNext()
{
    // With three tips Curr stops at 2, and a further call returns the last tip again.
    if (!Tips.isEmpty() && Curr < Count() - 1)
        ++Curr;
    return At(Curr);
}

TTip TTipsArr::getPrevious()
{
    if (!Tips.isEmpty() && Curr > 0)
        --Curr;
    return At(Curr);
}

TTipsForm::TTipsForm(const TTipsArr &tips, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), Tips(tips)
{
    setObjectName(QStringLiteral("TipsForm"));
    setWindowTitle(QStringLiteral("Подсказки"));
    // Closing deletes the form, so it must be created with new, and a pointer kept from ShowTips
    // is stale afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    TipsMemo = new QPlainTextEdit(this);
    TipsMemo->setObjectName(QStringLiteral("TipsMemo"));
    TipsMemo->setReadOnly(true);
    TipsMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto *panel = new QWidget(this);
    panel->setFixedHeight(41);
    PreviousBtn = new QToolButton(panel);
    PreviousBtn->setObjectName(QStringLiteral("PreviousBtn"));
    PreviousBtn->setAutoRaise(true);
    PreviousBtn->setArrowType(Qt::LeftArrow);
    PreviousBtn->setToolTip(QStringLiteral("Предыдущая подсказка"));
    NextBtn = new QToolButton(panel);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setAutoRaise(true);
    NextBtn->setArrowType(Qt::RightArrow);
    NextBtn->setToolTip(QStringLiteral("Следующая подсказка"));
    PosLab = new QLabel(QStringLiteral("0/0"), panel);
    PosLab->setObjectName(QStringLiteral("PosLab"));
    PosLab->setAlignment(Qt::AlignCenter);

    auto *bottom = new QHBoxLayout(panel);
    bottom->setContentsMargins(6, 4, 6, 4);
    bottom->addWidget(PreviousBtn);
    bottom->addWidget(PosLab, 1);
    bottom->addWidget(NextBtn);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(TipsMemo, 1);
    main->addWidget(panel);
    resize(372, 153);
    CenterOnScreen(this);

    connect(NextBtn, &QToolButton::clicked, this, &TTipsForm::NextBtnClick);
    connect(PreviousBtn, &QToolButton::clicked, this, &TTipsForm::PreviousBtnClick);
}

void TTipsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; reacting to them would throw the reader back to the first tip.
    if (!e->spontaneous())
        FormShow();
}

void TTipsForm::FormShow()
{
    Display(Tips.getFirst());
}

void TTipsForm::NextBtnClick()
{
    Display(Tips.getNext());
}

void TTipsForm::PreviousBtnClick()
{
    Display(Tips.getPrevious());
}

void TTipsForm::Display(const TTip &tip)
{
    TipsMemo->setPlainText(tip.Info);
    // Curr counts from zero, the label from one: the first of three tips reads 1/3, an empty list
    // 0/0. The caller has already moved Curr to the tip passed in.
    const int count = Tips.Count();
    PosLab->setText(QStringLiteral("%1/%2").arg(count ? Tips.Pos() + 1 : 0).arg(count));
}

TReadTips ReadTips(const TWaitHooks &Wait)
{
    TReadTips read;
    try {
        read.Tips.FillNewTips(Wait);
    } catch (const ETextError &e) {
        // Drops tips read before the failure, so a failed result has none. Exceptions of other
        // types pass through to the caller.
        read.Tips = TTipsArr{};
        read.Failed = true;
        read.Error = e.Text();
    }
    return read;
}

TTipsForm *ShowTips(const TReadTips &Read, QWidget *owner)
{
    // Checked before the count, because a failed read has no tips either and would otherwise end
    // without a message.
    if (Read.Failed) {
        ShowMessage(QStringLiteral("Не удалось получить подсказки с сервера:\n%1").arg(Read.Error));
        return nullptr;
    }
    if (Read.Tips.Count() == 0)
        return nullptr;
    auto *form = new TTipsForm(Read.Tips, owner);
    form->show();
    return form;
}

TTipsForm *ShowTips(const TWaitHooks &Wait, QWidget *owner)
{
    return ShowTips(ReadTips(Wait), owner);
}
