/*
 * Lets the user edit one fill style in the working copy FillStyle and stores it on request.
 * FormShow reads the row when Id is 1 or more and copies it into the widgets; after that the
 * picture, flag and colour handlers write straight into FillStyle and ask for a repaint, so the
 * preview shows unsaved edits. The caption is the exception: it stays in its edit until
 * OkBtnClick. Cancelling needs no undo, because the stored row and FillStylesManadger are changed
 * only by OkBtnClick.
 */
#include "styles/forms/EditFillStyle.h"
#include "styles/StyleLibrary.h"
#include "styles/forms/ColorSwatch.h"
#include "schemcore/VLColors.h"
#include "platform/MessageBox.h"
#include "platform/ColorPick.h"
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TEditFillStyleForm::TEditFillStyleForm(QWidget *parent) : TStyleDialog(parent)
{
    setObjectName(QStringLiteral("EditFillStyleForm"));
    setWindowTitle(QStringLiteral("Стиль заливки"));
    setToolTip(QStringLiteral("Стиль заливки"));
    auto *picGB = new QGroupBox(QStringLiteral("Изображение"), this);
    PicImage = new QLabel(picGB);
    PicImage->setObjectName(QStringLiteral("PicImage"));
    PicImage->setFixedSize(85, 85);
    PicImage->setAlignment(Qt::AlignCenter);
    FileBroseSB = new QToolButton(picGB);
    FileBroseSB->setObjectName(QStringLiteral("FileBroseSB"));
    FileBroseSB->setText(QStringLiteral("..."));
    FileBroseSB->setToolTip(QStringLiteral("Выбрать файл с диска"));
    auto *picLay = new QVBoxLayout(picGB);
    picLay->addWidget(PicImage);
    picLay->addWidget(FileBroseSB, 0, Qt::AlignRight);

    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    IsTransparentCB = new QCheckBox(QStringLiteral("Прозрачный цвет"), this);
    IsTransparentCB->setObjectName(QStringLiteral("IsTransparentCB"));
    Layer_Color_Shape = new TColorSwatch(this);
    Layer_Color_Shape->setObjectName(QStringLiteral("Layer_Color_Shape"));
    UseFonCB = new QCheckBox(QStringLiteral("Фон объекта"), this);
    UseFonCB->setObjectName(QStringLiteral("UseFonCB"));
    auto *previewGB = new QGroupBox(QStringLiteral("Предпросмотр"), this);
    PreviewPB = new QWidget(previewGB);
    PreviewPB->setObjectName(QStringLiteral("PreviewPB"));
    PreviewPB->setMinimumSize(120, 70);
    // PreviewPB is a plain QWidget; its drawing is done from eventFilter instead of a subclass.
    PreviewPB->installEventFilter(this);
    auto *previewLay = new QVBoxLayout(previewGB);
    previewLay->addWidget(PreviewPB);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));

    auto *transpRow = new QHBoxLayout;
    transpRow->addWidget(IsTransparentCB);
    transpRow->addWidget(Layer_Color_Shape);
    transpRow->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    right->addWidget(CaptionEdit);
    right->addLayout(transpRow);
    right->addWidget(UseFonCB);
    right->addWidget(previewGB, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(picGB);
    top->addLayout(right, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CancelBtn);
    bottom->addWidget(OkBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top, 1);
    lay->addLayout(bottom);
    // At least 327 x 225, and more when the fonts or captions need the room.
    setFixedSize(std::max(327, sizeHint().width()), std::max(225, sizeHint().height()));

    // The handlers test both functions before calling them, so an unset one acts like a cancelled
    // dialog.
    ChooseBitmap = [this] { return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Bitmap (*.bmp)")); };
    PickColor = [this](int &Color) { return PickColorDialog(Color, this); };
    connect(FileBroseSB, &QToolButton::clicked, this, [this] { FileBroseSBClick(); });
    // setChecked does not emit clicked, so ShowStyle can set the boxes without running these
    // handlers.
    connect(IsTransparentCB, &QCheckBox::clicked, this, [this] { IsTransparentCBClick(); });
    connect(UseFonCB, &QCheckBox::clicked, this, [this] { UseFonCBClick(); });
    connect(Layer_Color_Shape, &TColorSwatch::MouseDown, this, [this] { Layer_Color_ShapeMouseDown(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}


bool TEditFillStyleForm::eventFilter(QObject *watched, QEvent *event)
{
    // A widget may be painted only while its paint event is being delivered, so the preview is
    // drawn here; returning true keeps the widget's own handler from running afterwards.
    if (watched == PreviewPB && event->type() == QEvent::Paint) {
        PreviewPBPaint();
        return true;
    }
    return TStyleDialog::eventFilter(watched, event);
}

void TEditFillStyleForm::FormShow()
{
    // Remembered here because OkBtnClick overwrites Id before it has to choose between adding and
    // updating.
    fWasNew = Id < 1;
    if (!fWasNew) {
        const bool read = StyleGuarded([this] {
            TWaitScope wait;
            // TFillStyle::OneMode makes this a read of a fill style in spite of the function's
            // name. The closer ends the dataset on the throw below as well.
            TClientDataSet &ds = OpenLineStylesRows(Id, TFillStyle::OneMode);
            TCloseOnExit closer{ds};
            ds.First();
            // An empty result becomes an exception, so a style that no longer exists takes the
            // same path as a failed read.
            if (ds.Eof())
                throw EDatabaseError(QStringLiteral("Стиль заливки %1 не найден").arg(Id));
            FillStyle.LoadFromBase(ds);
        });
        // nothing to edit: the editor closes without storing anything
        if (!read) {
            // Posted to the event loop, so the dialog is rejected after FormShow has returned and
            // not in the middle of it.
            QTimer::singleShot(0, this, &QDialog::reject);
            return;
        }
    }
    ShowStyle();
    RepaintPreview();
}

void TEditFillStyleForm::ShowPicture()
{
    // The picture is fitted into the 85 x 85 label with its proportions kept: 170 x 34 becomes 85
    // x 17, and 8 x 8 grows to 85 x 85.
    PicImage->setPixmap(FillStyle.Image.isNull() ? QPixmap()
                                                 : QPixmap::fromImage(FillStyle.Image.scaled(PicImage->size(), Qt::KeepAspectRatio)));
}

void TEditFillStyleForm::ShowStyle()
{
    CaptionEdit->setText(FillStyle.Caption);
    IsTransparentCB->setChecked(FillStyle.IsTransp);
    Layer_Color_Shape->SetColor(FillStyle.TranspColor);
    UseFonCB->setChecked(FillStyle.UseFon);
    ShowPicture();
}

void TEditFillStyleForm::FileBroseSBClick()
{
    const QString file = ChooseBitmap ? ChooseBitmap() : QString();
    if (!file.isEmpty()) {
        QImage img;
        if (img.load(file) && !img.isNull()) {
            // This format has no alpha channel, so transparency stored in the file itself is
            // dropped.
            FillStyle.Image = img.convertToFormat(QImage::Format_RGB32);
            ShowPicture();
        } else {
            ShowMessage(QStringLiteral("Не удалось прочитать рисунок из файла \"%1\"").arg(QDir::toNativeSeparators(file)));
        }
    }
    RepaintPreview();
}

void TEditFillStyleForm::IsTransparentCBClick()
{
    FillStyle.IsTransp = IsTransparentCB->isChecked();
    RepaintPreview();
}

void TEditFillStyleForm::UseFonCBClick()
{
    FillStyle.UseFon = UseFonCB->isChecked();
    RepaintPreview();
}

void TEditFillStyleForm::Layer_Color_ShapeMouseDown()
{
    // The dialog works on a copy, so cancelling leaves both the swatch and the style as they were.
    int c = FillStyle.TranspColor;
    if (!PickColor || !PickColor(c))
        return;
    Layer_Color_Shape->SetColor(c);
    FillStyle.TranspColor = c;
    RepaintPreview();
}

void TEditFillStyleForm::RepaintPreview()
{
    PreviewPB->update();
}

void TEditFillStyleForm::PreviewPBPaint()
{
    QPainter p(PreviewPB);
    const int w = PreviewPB->width(), h = PreviewPB->height();
    p.fillRect(0, 0, w, h, Qt::white);
    // At the minimum size of 120 x 70 this is the rectangle from (10, 10) to (115, 60). The first
    // point is repeated because drawPolyline does not close the outline.
    const TPointsArr pts{{10, 10}, {w - 5, 10}, {w - 5, h - 10}, {10, h - 10}, {10, 10}};
    p.setPen(Qt::NoPen);
    // The fill comes before the outline so that the black line stays on top of it.
    FillStyle.Paint(&p, pts, 16046269);
    p.setPen(QPen(Qt::black, 1));
    QPolygon outline;
    for (const TPoint &pt : pts)
        outline << pt.toQPoint();
    p.drawPolyline(outline);
}

void TEditFillStyleForm::OkBtnClick()
{
    bool saved = false;
    StyleGuarded([this, &saved] {
        TWaitScope wait;
        // The caption has no handler of its own, so this is where typed text reaches the style.
        FillStyle.Caption = CaptionEdit->text();
        saved = FillStyle.SaveToBase();
        Id = FillStyle.Id;
        if (!saved)
            return;
        // Reached only once the row is stored, so the library never hears of a style whose save
        // was refused.
        if (fWasNew)
            FillStylesManadger.AddStyle(Id);
        else
            FillStylesManadger.UpdateStyle(Id);
    });
    // A refused save keeps the editor open with the user's edits.
    if (saved)
        accept();
}

void TEditFillStyleForm::CancelBtnClick()
{
    reject();
}
