// The dialog "Добавить элемент НУР".
#include "analysis/energy/AddNURObjectForm.h"
#include "analysis/energy/IstokNURData.h"
#include "analysis/energy/NURPeriodForm.h"
#include "platform/ClientDataSet.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAddNURObjectForm::TAddNURObjectForm(QWidget *Parent, int IdIstok) : QDialog(Parent), IdIstok(IdIstok)
{
    setWindowTitle(QStringLiteral("Добавить элемент НУР"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("Элемент"), this));
    ElementsCB = new QComboBox(this);
    main->addWidget(ElementsCB);
    main->addStretch();
    main->addLayout(NURDialogButtons(this, OkBtn, CancelBtn));
    resize(360, 120);
    // Accepts only with an item selected, so after an accept IdElement has a real row to read;
    // with an empty list the button does nothing.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (ElementsCB->currentIndex() >= 0)
            accept();
    });
}

// Can be called again for another kind: the old items and the open dataset go first. For an
// unknown kind it returns before the server call, leaving the list empty.
void TAddNURObjectForm::SetElementType(int ET)
{
    ElementsCB->clear();
    TClientDataSet &ds = DM->cdsSpisok;
    ds.Close();
    int mode = -1;
    switch (ET) {
    case netKotel: mode = 0; break;
    case netMazProv: mode = 40; break;
    case netBak: mode = 20; break;
    case netTankStor: mode = 30; break;
    default: return;
    }
    TCloseOnExit close{ds};
    // Locals, because the call takes references; IdIstok itself stays untouched.
    int object = TIstokNURData::ObjectId(), istok = IdIstok;
    DM->AppServer(QStringLiteral("IstOborud"), {VarRef(object), VarRef(istok), 0, mode});
    ds.Open();
    // Boilers are listed by StanNum, the other kinds by Name.
    const char *text = ET == netKotel ? "StanNum" : "Name";
    // The id travels as item data, so IdElement does not depend on the text or the row order.
    for (ds.First(); !ds.Eof(); ds.Next())
        ElementsCB->addItem(ds.FieldByName(text).AsString(), ds.FieldByName("Id").AsInteger());
    if (ElementsCB->count() > 0)
        ElementsCB->setCurrentIndex(0);
}

int TAddNURObjectForm::IdElement() const
{
    return ElementsCB->currentIndex() >= 0 ? ElementsCB->currentData().toInt() : 0;
}
