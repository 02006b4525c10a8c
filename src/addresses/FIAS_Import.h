#pragma once
// The dialog "Импорт таблиц ФИАС": a dBase table of the national address database (address
// objects or houses) chosen by the user is sent into the address register in batches of upserts
// through ClientQuery. While the import runs the controls are disabled and the dialog does not
// close.
#include <QDialog>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

class TFIAS_ImportForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFIAS_ImportForm(QWidget *parent = nullptr);

    const QString &FileName() const { return fFileName; }
    void SetFileName(const QString &Value);

    QToolButton *OpenFileBtn;
    QLabel *FileNameLab;
    QProgressBar *ProgressBar;
    QLabel *ProcLab;
    QButtonGroup *TableTypeRG;   // 0 "Адреса", 1 "Дома"
    QWidget *RegionPanel;
    QComboBox *RegionsCB;
    QPushButton *ImportDBFBtn;

    void OpenFileBtnClick();
    void ImportDBFBtnClick();
    void TableTypeRGClick();
    bool Running() const { return fRunning; }

    // The open dialog of a table (tests replace it); empty when cancelled.
    static std::function<QString(QWidget *Owner)> ChooseTable;

    // Closes unless an import runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void SetControlsEnabled(bool On);
    QString fFileName;
    bool fRunning = false;
};
