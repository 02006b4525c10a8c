#pragma once
// The dialog "Открыть" of the report designer: the stored templates by caption; "Открыть" gives
// the chosen one's id, the delete button deletes the chosen one (only the user's own).
#include <QDialog>

class QComboBox;
class QToolButton;

class TsOpenReportShablon : public QDialog
{
    Q_OBJECT
public:
    explicit TsOpenReportShablon(QWidget *AOwner = nullptr);
    // The chosen template after "Открыть"; 0 until then.
    int Id = 0;
    QComboBox *CaptionCB = nullptr;
    QToolButton *OpenBtn = nullptr;
    QToolButton *DelBtn = nullptr;

    // The templates of `ReportShablons` mode 1, the first one chosen.
    void FillShablons();
    void OpenBtnClick();
    // Another user's template is refused with a message, nothing is sent.
    void DelBtnClick();

protected:
    void showEvent(QShowEvent *Event) override;
};
