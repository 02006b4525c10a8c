#pragma once
// "Паспорт: Электролиния": the modal card of one electric line. "Готово" stores the line's own
// attributes (a new line through ElectroLines 21, only the changed fields of a stored one); the
// tabs list what the server knows of the line (poles, spans, couplings, ducts) and its five
// journals, whose records are stored at once through their dialogs.
#include <QDialog>
#include <QVariantMap>
#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TElJournalGrid;
class TReportShablon;
class TElRowsGrid;
class TTreeGrid;

class TEditLineSprForm : public QDialog
{
public:
    explicit TEditLineSprForm(QWidget *Owner);
    ~TEditLineSprForm() override;

    int Id = 0; // 0: a new line; the stored id after a save

    QTabWidget *PageControl;
    QLineEdit *CaptionEdit, *InvNumberEdit, *YearEdit, *DlinaEdit, *DateRemEdit, *PodvCapEdit, *PodvOwnerEdit;
    QComboBox *ClassesCB, *TypesCBox, *PrinCBox;
    QPushButton *PrinBtn;
    QPlainTextEdit *PodvProletsMemo, *DopInfoMemo;
    QListWidget *OporsLB, *MuftuLB, *TrubuLB;
    QPushButton *OporaInfoBtn, *MuftaInfoBtn, *TrubaInfoBtn, *ProletInfoBtn;
    TTreeGrid *ProletsVST;
    TElJournalGrid *RemontGrid, *DefectsGrid, *SwitchesGrid, *DamagesGrid, *TestsGrid;
    QPushButton *OkBtn, *CancelBtn, *PrintBtn;

    const TElRowsGrid &Prolets() const { return *fProlets; }
    // Fills the organisations, the one of that id chosen (none when not listed).
    void FillPrin(int Wanted);
    void OkBtnClick();
    void PrinBtnClick();
    void ProletInfoBtnClick();
    void PrintBtnClick();
    // The card's printout: the template "TEditLineSprForm" with the controls' texts and the nine
    // lists; raises when no template is found.
    std::unique_ptr<TReportShablon> Report() const;
    // The texts and feeds of the printout (the controls' texts, the lists' rows).
    QMap<QString, QString> PrintTexts() const;
    QList<QStringList> PrintRows(int Band) const;

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void LoadLine();
    void LoadElements(QListWidget *List, int Mode);
    void LoadProlets();
    void OpenElement(QListWidget *List, int ObjType);
    void SetOwnerOfJournals();
    // The values of the controls as they would be written, by field.
    QVariantMap Values(QString *Error, QWidget **ErrorControl) const;
    bool fShown = false;
    QVariantMap fLoaded;
    TElRowsGrid *fProlets;
};
