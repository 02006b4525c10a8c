/*
 * Fills the MainHooks and AddressLinks entries with lambdas, so callers can open the register,
 * handle the address frame as a plain QWidget or pick an element. InstallAddresses must run before
 * those entries are used.
 */
#include "addresses/AddressesInstall.h"
#include "addresses/AddressesFrameUnit.h"
#include "addresses/spr_Addresses.h"
#include "platform/MessageBox.h"
#include "shell/AddressLinks.h"
#include "shell/MainHooks.h"
#include <QApplication>

void InstallAddresses()
{
    MainHooks.Actions[QStringLiteral("acAddresses")] = [] {
        TNewAddressesForm f(QApplication::activeWindow());
        f.exec();
    };
    AddressLinks.CreateFrame = [](QWidget *Parent) -> QWidget * { return new TAddressesFrame(Parent); };
    AddressLinks.Fill = [](QWidget *Frame, const QString &Params) {
        // A widget of another class gives null: Fill then does nothing, and GetParams returns an
        // empty text.
        if (auto *f = qobject_cast<TAddressesFrame *>(Frame))
            RunShowingErrors([&] { f->Fill(Params); });
    };
    AddressLinks.GetParams = [](QWidget *Frame) {
        auto *f = qobject_cast<TAddressesFrame *>(Frame);
        return f ? f->GetParams() : QString();
    };
    AddressLinks.Pick = [](QWidget *Owner, int ItemType, int &ItemId, QString &ItemCap) {
        TNewAddressesForm f(Owner);
        f.SetGetItemType(ItemType);
        f.ItemID = ItemId;
        // The caller's ItemId and ItemCap change only after a confirmed choice; -1 means that none
        // was made.
        if (f.exec() != TNewAddressesForm::mrYes || f.ItemID == -1)
            return false;
        ItemId = f.ItemID;
        ItemCap = f.ItemCap;
        return true;
    };
}
