#pragma once
// The data cards of the power source, pole, coupling, duct and input distribution device: one
// card class over a member table (window, key, size, printout, fields with their control kinds,
// fixed lists and lists of reference books).
#include "cards/common/ElemCardForm.h"
#include <QMap>
#include <QStringList>
#include <memory>

class TReportShablon;
struct TReportRowFeed;

// How a field of a small electric card is edited.
enum class TElFieldKind { Number, Digits, Text, Memo, Check, Date, Fixed, Book };

struct TElField
{
    const char *Label;       // the caption beside the control (and in the printout)
    const char *Field;       // the card row's field (cdsPotrInfo; cdsSchema when Schema)
    TElFieldKind Kind;
    const char *Print;       // the printout's object
    const char *Group = nullptr; // the group box it stands in; none: the page
    QStringList Items = {};  // Fixed: the items, stored by index
    const char *Book = nullptr;     // Book: the reference book of the list and its button
    const char *ButtonHint = nullptr;
    bool Schema = false;
    const char *Page = nullptr;     // the tab it stands on; none: "Параметры"
};

struct TElCardMember
{
    TObjType Kind = obNil;
    const char *FormName;  // "TEL_OporaDatForm"
    const char *Caption;   // "Паспорт: Опора"
    const char *Key;       // "Dat_ELECTRO_Opora"
    int Width, Height;
    const char *Title;     // the printout's title
    const char *NameText;  // the printout's name before the card sets it
    QVector<TElField> Fields;
};

// The members (the five small cards and the switching apparatus); the member of a kind (none for
// another kind).
const QVector<TElCardMember> &ElCardMembers();
const TElCardMember *ElCardMember(TObjType Kind);

class TEL_ElemDatForm : public TElemCardForm
{
public:
    // A card of the member of Kind (one of ElCardMembers()).
    TEL_ElemDatForm(QWidget *Owner, TObjType Kind);

    void PrintBtnClick() override;
    // The printout's template filled from what the card shows.
    std::unique_ptr<TReportShablon> Report();
    // The tab of a member's page (none for another caption).
    QWidget *Page(const QString &Caption) const { return fPages.value(Caption); }
    // The printout's texts by object name (check boxes as "Да"/"Нет", lists by their text, dates
    // as the edit shows them).
    QMap<QString, QString> PrintTexts() const;
    // The control of a field of the member; none for another field.
    QWidget *Control(const QString &Field) const;
    // The list button of a Book field; none for another field.
    QToolButton *ListButton(const QString &Field) const;

    const TElCardMember &Member;

protected:
    void LoadOwn() override;
    void ApplyAccessOwn() override;
    // The printout's list sources (the user parameters as "Параметры").
    virtual QMap<QString, std::shared_ptr<TReportRowFeed>> ReportFeeds();

private:
    // Fills a Book field's list with "Не указано" (id 0) and the book's rows, choosing Wanted.
    void FillBookList(const TElField &F, QComboBox *Combo, int Wanted);
    QMap<QString, QWidget *> fControls;
    QMap<QString, QToolButton *> fButtons;
    QMap<QString, QWidget *> fPages;
    QList<QWidget *> fOwn;
};
