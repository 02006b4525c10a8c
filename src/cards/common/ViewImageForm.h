#pragma once
// "Просмотр изображения": a stored document's picture, fitted to the window or at its own size.
#include <QDialog>
#include <QImage>

class QLabel;
class QScrollArea;

class TViewImageForm : public QDialog
{
public:
    explicit TViewImageForm(QWidget *Owner);
    // Reads the document's file (Images 1) and shows its picture fitted; an undecodable picture
    // gives "Не удалось прочитать изображение".
    void LoadImage();
    void FitPageBtnClick();
    void ShowFullImageBtnClick();

    int Id = 0;
    int aWidth = 0, aHeight = 0;
    QImage Picture;
    QScrollArea *ViewScrollBox;
    QLabel *ViewImage;
    int ViewTag = 0;   // 0 fitted, 1 natural size

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    void ShowScaled(const QSize &Size);
};
