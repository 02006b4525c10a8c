/*
 * Builds controls through free functions, each returning a struct of plain pointers to what it
 * made, while the Qt parents own the widgets. BuildDamageTail runs the page builders and the
 * button builder in turn and copies most pointers into its own members, where a window's code can
 * reach them. The Water flag hides controls instead of leaving them out, so the pointers are valid
 * for both kinds of network.
 */
#include "analysis/damage/DamagePages.h"
#include "platform/NumberFields.h"
#include "shell/settings/VLSettings.h"
#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPushButton *DamageButton(QWidget *Parent, const QString &Text, const QString &Hint)
{
    auto *b = new QPushButton(Text, Parent);
    b->setToolTip(Hint);
    // Inside a QDialog, Enter in a line edit would otherwise click an auto-default button.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *DamageNumberBox(QWidget *Parent, bool ReadOnly, bool Digits)
{
    auto *e = new QLineEdit(Parent);
    e->setReadOnly(ReadOnly);
    // Exactly one of the two formats is applied, to read-only boxes too.
    Digits ? MakeDigitsField(e) : MakeFloatField(e);
    return e;
}

TSlivPage BuildSlivPage(QTabWidget *Pages, bool Water)
{
    TSlivPage p{};
    p.Page = new QWidget(Pages);
    p.Layout = new QVBoxLayout(p.Page);
    auto *arm = new QGroupBox(QStringLiteral("Арматура"), p.Page);
    auto *al = new QHBoxLayout(arm);
    p.UseSlivZadsLBox = new QListWidget(arm);
    al->addWidget(p.UseSlivZadsLBox, 1);
    p.ArmButtons = new QVBoxLayout;
    p.ShowSlivArmBtn = DamageButton(arm, QStringLiteral("показать"), QStringLiteral("Показать выбранную тепловую камеру"));
    p.ArmButtons->addWidget(p.ShowSlivArmBtn);
    // The stretch is the column's last item. A button a caller wants directly under "показать"
    // must be inserted before it; one appended afterwards lands at the bottom.
    p.ArmButtons->addStretch();
    al->addLayout(p.ArmButtons);
    p.Layout->addWidget(arm, 1);
    auto *vol = new QGroupBox(QStringLiteral("Объем сливаемой воды, м3"), p.Page);
    auto *vf = new QFormLayout(vol);
    p.SlivValuePEdit = DamageNumberBox(vol, true);
    p.SlivValueOEdit = DamageNumberBox(vol, true);
    // Water keeps this single row, so there is no supply line to tell from a return line and the
    // label stays empty.
    vf->addRow(Water ? QString() : QStringLiteral("подающий"), p.SlivValuePEdit);
    // The label is made by hand and kept because hiding the row means hiding both the label and
    // the edit.
    p.SlivOLab = new QLabel(QStringLiteral("обратный"), vol);
    vf->addRow(p.SlivOLab, p.SlivValueOEdit);
    p.Layout->addWidget(vol);
    p.PipeTypeRG = new QGroupBox(QStringLiteral("Место повреждения"), p.Page);
    p.PipeTypeGroup = new QButtonGroup(p.PipeTypeRG);
    auto *rl = new QHBoxLayout(p.PipeTypeRG);
    // Ids follow the list order: 0 is the supply line, 1 the return line, 2 both.
    int k = 0;
    for (const QString &t : {QStringLiteral("подающий"), QStringLiteral("обратный"), QStringLiteral("оба")}) {
        auto *r = new QRadioButton(t, p.PipeTypeRG);
        p.PipeTypeGroup->addButton(r, k++);
        rl->addWidget(r);
    }
    // With one button preselected, checkedId() gives 0 rather than -1 before a record is loaded.
    p.PipeTypeGroup->button(0)->setChecked(true);
    p.Layout->addWidget(p.PipeTypeRG);
    for (QWidget *w : {static_cast<QWidget *>(p.SlivOLab), static_cast<QWidget *>(p.SlivValueOEdit), static_cast<QWidget *>(p.PipeTypeRG)})
        w->setVisible(!Water);
    Pages->addTab(p.Page, QStringLiteral("Слив"));
    return p;
}

TMorePage BuildMorePage(QTabWidget *Pages)
{
    auto *more = new QWidget(Pages);
    auto *ml = new QVBoxLayout(more);
    // Stacks a caption and its memo, so the order of the calls below is the order on the page.
    const auto memo = [&](const QString &Label) {
        ml->addWidget(new QLabel(Label, more));
        auto *m = new QPlainTextEdit(more);
        ml->addWidget(m);
        return m;
    };
    TMorePage p{};
    p.AddressMemo = memo(QStringLiteral("Подробный адрес места раскопок, адрес абонента"));
    p.ReasonMemo = memo(QStringLiteral("Причина и характер аварии, способ устранения"));
    p.OpisanieMemo = memo(QStringLiteral("Подробное описание ремонтируемых трубопроводов"));
    p.PrimMemo = memo(QStringLiteral("Примечание"));
    Pages->addTab(more, QStringLiteral("Дополнительная информация"));
    return p;
}

TDamageButtons BuildDamageButtons(QWidget *Parent, bool Water)
{
    TDamageButtons b{};
    // The layout has no parent yet. The caller must add it to one of its own, as BuildDamageTail
    // does with Top, or the buttons are not arranged.
    b.Layout = new QHBoxLayout;
    b.Layout->addStretch();
    b.DoCallBtn = DamageButton(Parent, QStringLiteral("Оповещение"), QStringLiteral("Создать оповещение по текущей аварии"));
    b.OkBtn = DamageButton(Parent, QStringLiteral("Готово"), QStringLiteral("Сохранить данные по аварии на трубопроводе и закрыть форму"));
    b.CancelBtn = DamageButton(Parent, QStringLiteral("Отмена"), QStringLiteral("Отменить изменения и закрыть форму"));
    for (QPushButton *p : {b.DoCallBtn, b.OkBtn, b.CancelBtn})
        b.Layout->addWidget(p);
    // The setting is read once, while the row is built.
    b.DoCallBtn->setVisible(!Water && ParamSet.Disp.NeedCall);
    return b;
}

// Page, Layout, ArmButtons and SlivOLab are not kept as members, so a caller that needs them must
// take them from the returned struct.
TSlivPage TDamageTail::BuildDamageTail(QTabWidget *Pages, QWidget *Owner, QVBoxLayout *Top, bool Water)
{
    const TSlivPage sp = BuildSlivPage(Pages, Water);
    UseSlivZadsLBox = sp.UseSlivZadsLBox;
    ShowSlivArmBtn = sp.ShowSlivArmBtn;
    SlivValuePEdit = sp.SlivValuePEdit;
    SlivValueOEdit = sp.SlivValueOEdit;
    PipeTypeRG = sp.PipeTypeRG;
    PipeTypeGroup = sp.PipeTypeGroup;
    const TMorePage mp = BuildMorePage(Pages);
    AddressMemo = mp.AddressMemo;
    ReasonMemo = mp.ReasonMemo;
    OpisanieMemo = mp.OpisanieMemo;
    PrimMemo = mp.PrimMemo;
    const TDamageButtons db = BuildDamageButtons(Owner, Water);
    DoCallBtn = db.DoCallBtn;
    OkBtn = db.OkBtn;
    CancelBtn = db.CancelBtn;
    Top->addLayout(db.Layout);
    return sp;
}
