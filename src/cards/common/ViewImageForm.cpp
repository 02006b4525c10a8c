/*
 * Shows one stored picture in a scroll area, fitted to the window or at its own size. Id must be
 * set before LoadImage, which fetches the bytes and extension, decodes them and keeps the unscaled
 * result in Picture. The buttons and resizeEvent all scale again from that kept picture through
 * ShowScaled, so repeated resizing doesn't add up losses; ViewTag remembers the mode.
 */
#include "cards/common/ViewImageForm.h"
#include "cards/common/DocPictures.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TViewImageForm::TViewImageForm(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Просмотр изображения"));
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *fit = new QPushButton(QStringLiteral("По размеру окна"), this);
    fit->setToolTip(QStringLiteral("Подогнать изображение под размер текущей области"));
    auto *full = new QPushButton(QStringLiteral("Исходный размер"), this);
    full->setToolTip(QStringLiteral("Показать изображение в исходных размерах"));
    tools->addWidget(fit);
    tools->addWidget(full);
    tools->addStretch();
    layout->addLayout(tools);
    ViewScrollBox = new QScrollArea(this);
    ViewImage = new QLabel(ViewScrollBox);
    ViewImage->setAlignment(Qt::AlignCenter);
    ViewScrollBox->setWidget(ViewImage);
    ViewScrollBox->setAlignment(Qt::AlignCenter);
    layout->addWidget(ViewScrollBox, 1);
    connect(fit, &QPushButton::clicked, this, [this] { FitPageBtnClick(); });
    connect(full, &QPushButton::clicked, this, [this] { ShowFullImageBtnClick(); });
    resize(640, 480);
}

void TViewImageForm::LoadImage()
{
    QVariant data = 0;
    QString ext;
    DM->AppServer(QStringLiteral("Images"), {VarRef(Id), 0, VarRef(data), VarRef(ext), 1});
    // An empty extension means there is no picture to show: the window stays blank and no message
    // appears.
    if (ext.isEmpty())
        return;
    QByteArray bytes = data.toByteArray();
    bytes.chop(1);
    bool read = false;
    Picture = DocPicture(bytes, ext, QSize(1200, 900), read);
    if (!read) {
        ShowMessage(QStringLiteral("Не удалось прочитать изображение"));
        return;
    }
    aWidth = Picture.width();
    aHeight = Picture.height();
    FitPageBtnClick();
}

void TViewImageForm::ShowScaled(const QSize &Size)
{
    if (Picture.isNull())
        return;
    // Proportions are kept: 1200 by 800 in a 600 by 600 viewport becomes 600 by 400, centred in a
    // label as large as the viewport. The lower bound of 1 by 1 keeps a collapsed viewport from
    // giving an empty target size.
    ViewImage->setPixmap(QPixmap::fromImage(Picture.scaled(Size.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    ViewImage->resize(Size);
}

void TViewImageForm::FitPageBtnClick()
{
    ViewTag = 0;
    ShowScaled(ViewScrollBox->viewport()->size());
}

void TViewImageForm::ShowFullImageBtnClick()
{
    ViewTag = 1;
    ShowScaled(QSize(aWidth, aHeight));
}

void TViewImageForm::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // At natural size the picture doesn't depend on the window, so only the fitted mode is scaled
    // again.
    if (ViewTag == 0)
        FitPageBtnClick();
}
