#pragma once
// What the address register (src/addresses) offers the windows below it, filled at start-up by
// InstallAddresses; an empty entry does nothing.
#include <QString>
#include <functional>

class QWidget;

struct TAddressLinks
{
    // The frame of the address levels, made inside Parent (the object dialog's address part).
    std::function<QWidget *(QWidget *Parent)> CreateFrame;
    // Fills a frame made above with an address parameters text; its text back.
    std::function<void(QWidget *Frame, const QString &Params)> Fill;
    std::function<QString(QWidget *Frame)> GetParams;
    // The register as a picker over Owner: ItemType 1 a house, 2 a street. ItemId is the current
    // choice on entry; true when one was picked (ItemId and, for a street, ItemCap set).
    std::function<bool(QWidget *Owner, int ItemType, int &ItemId, QString &ItemCap)> Pick;
};

extern TAddressLinks AddressLinks;
