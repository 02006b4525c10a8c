#pragma once
// The base of every element data card: a non-modal, stay-on-top dialog freed on close that shows
// one element, listed with the objects manager while it lives (one card per element), with the
// name check, the needs-checking mark and the number key filter the cards share.
#include "model/SchemObjectLinks.h"
#include "schemcore/ObjTypeParams.h"
#include <QDialog>

class QLineEdit;
class TSchemObject;

// The ids a card is bound to: the element, its object, network (above 0) and contour, its kind.
struct TCardIds
{
    int Id = 0;
    int IdObject = 0;
    int IdNetwork = 0;
    int IdKontur = 0;
    TObjType ObjType = obNil;
};

// The heat source that feeds the element (Id 0 when none is known).
struct TVLPassportIstok
{
    int Id = 0;
    TObjType ObjType = obNil;
    QString Cap;
};

class TVLPassportForm : public QDialog, public TVLPassport
{
public:
    // Load state 2 until the first load ends, listed with the objects manager, no element.
    explicit TVLPassportForm(QWidget *Owner);
    ~TVLPassportForm() override;
    TVLPassportForm(const TVLPassportForm &) = delete;
    TVLPassportForm &operator=(const TVLPassportForm &) = delete;

    // Binds the card to a loaded element (network 0 or below: the active network's), then runs
    // the show sequence, so that a card whose rows are missing raises EAbort before it is seen.
    void Init(TSchemObject *_Element) override;
    // Binds the card to an element by its ids (Element stays none when it is not loaded), then
    // the show sequence as above.
    void Init(int _Id, int _IdObject, int _IdNetwork, int _IdKontur, TObjType _ObjType);
    int Id() const override { return fId; }
    // The ids Init binds: of a loaded element (its network, else the active one), or given (a
    // network of 0 or below: the active one).
    static TCardIds IdsOf(const TSchemObject &Element);
    static TCardIds IdsOf(int Id, int IdObject, int IdNetwork, int IdKontur, TObjType ObjType);
    TCardIds Ids() const { return {fId, IdObject, IdNetwork, IdKontur, ObjType}; }
    QWidget *Form() override { return this; }

    // The name check before a typed name is saved: a blank name passes without asking the
    // server; an apostrophe is refused; with the user's CheckNames on, a name other elements of
    // the type and network bear is saved only after the user's "Да". False: do not save.
    bool CheckElemName(const QString &Name);
    // Stores the needs-checking mark and its note (modes 11, 12 or 10 of Utochnenie); nothing
    // when the element stays unmarked. False when the server refused the note (told to the user).
    bool SaveNeedCheck(bool NeedCheck, const QString &CheckInfo);
    // The one key filter of number edits.
    static void FloatField(QLineEdit *Edit);
    static void DigitsField(QLineEdit *Edit);

    // 2 until the first load has ended, 1 afterwards.
    int Tag = 2;
    int IdKontur = 0;
    int IdObject = 0;
    int IdNetwork = 0;
    TObjType ObjType = obNil;
    TVLPassportIstok Istok;

protected:
    // The show sequence of the card (frames, load, access); runs once, from Init.
    virtual void FormShow() {}
    // Ends the element's update the card began after a save (Element->BeginUpdate), renews its
    // label and redraws the schematic windows.
    void EndElementRefresh();

    TSchemObject *Element = nullptr;
    bool OldNeedCheck = false;
    QString OldName;
    int NetBase = 0;
    int fId = 0;
};
