#pragma once
// "Документ": a new document of an element (its file chosen, sent to the server, its preview
// made) or an existing one's name and note.
#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TNewPassImageForm : public QDialog
{
public:
    explicit TNewPassImageForm(QWidget *Owner);
    ~TNewPassImageForm() override;

    // Fills the dialog (new: today's date; existing: the stored row and its picture).
    void FormShow();
    // Picks the file: a PDF shows the stock picture, an unsupported kind gives "Данный формат не
    // поддерживается!" and no file, a file over the transfer limit is refused before it is read.
    void OpenFileBtnClick();
    // Stores; true when the dialog may end as accepted (messages shown otherwise).
    bool OkBtnClick();

    bool isNew = true;
    int id2d = 0;     // the element
    int IdFrom = 0;   // the category of a new document
    int fId = 0;      // the document edited

    QWidget *CapPanel;
    QLineEdit *FilePathEdit;
    QPushButton *OpenFileBtn;
    QLabel *ImageBox;
    QLineEdit *CaptionEdit;
    QLineEdit *DateEdit;
    QPlainTextEdit *DopInfoMemo;
    QPushButton *OkBtn, *CancelBtn;

private:
    void ShowPicture(const QImage &Img);
    QString fPath, fExt;
};
