#pragma once
// The data cards of the smaller electric scheme elements: "Предохранитель", "Трансформатор тока",
// "Прибор учета" and "Маршрутизатор" (its symbol follows "Включен" at once after a save). They
// apply with "Применить", refuse an apostrophe in the name with their own text and name the
// owner organisation, and the meter its type and place, through reference lists.
#include "internal_schemes/cards/BasePassports.h"
#include "internal_schemes/cards/ElRefList.h"
#include <memory>

class QCheckBox;
class QTabWidget;
class TElJournalGrid;
enum class TElJournal;

// What every electric card shares: its caption, the apply caption, the apostrophe text and no
// note panel.
void SetUpElectricCard(TGostBasePassportForm &Card, const QString &Caption);

// The rows of the electric cards, added to Layout: a text, a number, a whole number, a date, a
// memo, a reference list (a part of Card) and the owner organisation's list.
QLineEdit *ElTextRow(QFormLayout *Layout, const char *Label);
QLineEdit *ElNumberRow(QFormLayout *Layout, const char *Label);
QLineEdit *ElDigitsRow(QFormLayout *Layout, const char *Label);
QLineEdit *ElDateRow(QFormLayout *Layout, const char *Label);
QPlainTextEdit *ElMemoRow(QFormLayout *Layout, const char *Label);
std::unique_ptr<TElRefList> ElListRow(TGostBasePassportForm &Card, QFormLayout *Layout, const char *Label, const QString &Book, const char *Field);
std::unique_ptr<TElRefList> ElPrinRow(TGostBasePassportForm &Card, QFormLayout *Layout);

// The tabs of a card with journals, below the name; a page of fields; a page of one journal.
QTabWidget *ElCardTabs(TGostBasePassportForm &Card);
QFormLayout *ElCardPage(QTabWidget *Tabs, const QString &Caption);
TElJournalGrid *ElJournalPage(QTabWidget *Tabs, const QString &Caption, TElJournal Journal, const char *Name);
// Reads the journals of the card's link target; a list that fails keeps its grid and the first
// failure is told once.
void ElLoadJournals(const TGostBasePassportForm &Card, std::initializer_list<TElJournalGrid *> Grids);
// The element re-reads the kind row still open after a save (its symbol codes follow it).
void ElReReadKindRow(const TGostBasePassportForm &Card);

class TEl_Predohranitel_PasspForm : public TGostBasePassportForm
{
public:
    TEl_Predohranitel_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4;   // "Марка", "Uн", "Iн", "Дата установки"
    std::unique_ptr<TElRefList> Prin;                   // "Принадлежность"
    QPlainTextEdit *DBMemo1;                            // "Примечание"
};

class TEl_TransfI_PasspForm : public TGostBasePassportForm
{
public:
    TEl_TransfI_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    // "Марка", "Iвн, A", "Iнн, A", "Uн, кВ", "Дата установки", "Дата поверки",
    // "Дата следующей поверки", "Исполнитель".
    QLineEdit *DBEdit1, *DBEdit2, *DBEdit5, *DBEdit3, *DBEdit4, *DBEdit6, *DBEdit7, *DBEdit8;
    std::unique_ptr<TElRefList> Prin;
    QPlainTextEdit *DBMemo1;
};

class TEl_PriborUchet_PasspForm : public TGostBasePassportForm
{
public:
    TEl_PriborUchet_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    std::unique_ptr<TElRefList> Tip;                    // "Тип прибора"
    QCheckBox *IsASCUEDBCB;                             // "Подключен в АСКУЭ"
    QLineEdit *UselDateSetupDBEdit, *UselDateLastPoverkaEdit, *UselDateNextPoverkaEdit;
    std::unique_ptr<TElRefList> Place;                  // "Место установки"
    QLineEdit *UselExecutorEdit;                        // "Исполнитель"
    std::unique_ptr<TElRefList> Prin;
    QPlainTextEdit *DBMemo1;
};

class TEl_Marshrutizator_PasspForm : public TGostBasePassportForm
{
public:
    TEl_Marshrutizator_PasspForm(QWidget *Owner, TGostPassportsManager *AParent, bool _ViewMode);
    QLineEdit *DBEdit1;                                 // "Тип"
    QCheckBox *DBCheckBox1;                             // "Включен"
    QLineEdit *DBEdit2, *DBEdit4;                       // "Место установки", "Дата установки"
    std::unique_ptr<TElRefList> Prin;
    QLineEdit *DBEdit3;                                 // "Исполнитель"
    QPlainTextEdit *DBMemo1;

protected:
    // The element re-reads its kind row: its symbol shows "On" or "Off".
    void UpdateElement() override;
};
