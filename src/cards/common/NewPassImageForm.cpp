/*
 * Runs one dialog in two modes chosen by isNew. The caller sets isNew and the ids, calls FormShow,
 * then exec. For a new document OpenFileBtnClick settles fPath and fExt, and OkBtnClick uploads
 * the file and then fills in the row the server made for it. For an existing one FormShow leaves
 * its row open for editing in DM->cdsDop until OkBtnClick or the destructor closes it, so nothing
 * else may use that dataset while the dialog lives.
 */
#include "cards/common/NewPassImageForm.h"
#include "cards/common/DocPictures.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/server/ClientDataModul.h"
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNewPassImageForm::TNewPassImageForm(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Документ"));
    auto *layout = new QVBoxLayout(this);
    CapPanel = new QWidget(this);
    auto *cap = new QHBoxLayout(CapPanel);
    cap->setContentsMargins(0, 0, 0, 0);
    FilePathEdit = new QLineEdit(CapPanel);
    FilePathEdit->setReadOnly(true);
    OpenFileBtn = new QPushButton(QStringLiteral("Файл"), CapPanel);
    // An auto-default button in a QDialog reacts to Enter pressed in a line edit; switching it off
    // here and on the two buttons below keeps Enter from opening the file picker or ending the
    // dialog.
    OpenFileBtn->setAutoDefault(false);
    cap->addWidget(FilePathEdit, 1);
    cap->addWidget(OpenFileBtn);
    layout->addWidget(CapPanel);
    ImageBox = new QLabel(this);
    ImageBox->setAlignment(Qt::AlignCenter);
    ImageBox->setMinimumSize(200, 160);
    layout->addWidget(ImageBox, 1);
    auto *form = new QFormLayout;
    CaptionEdit = new QLineEdit(this);
    DateEdit = new QLineEdit(this);
    DateEdit->setReadOnly(true);
    DopInfoMemo = new QPlainTextEdit(this);
    form->addRow(QStringLiteral("Название"), CaptionEdit);
    form->addRow(QStringLiteral("Дата создания"), DateEdit);
    form->addRow(QStringLiteral("Дополнительная информация"), DopInfoMemo);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OpenFileBtn, &QPushButton::clicked, this, [this] { OpenFileBtnClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // The dialog closes only when OkBtnClick returns true, so after a refusal the user's input
        // is still there.
        if (OkBtnClick())
            accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, 520);
}

// After a cancelled edit the row FormShow opened is still open, and this is where it gets closed.
// A new document closes the dataset itself in OkBtnClick.
TNewPassImageForm::~TNewPassImageForm()
{
    if (!isNew && DM)
        DM->cdsDop.Close();
}

void TNewPassImageForm::ShowPicture(const QImage &Img)
{
    if (Img.isNull()) {
        ImageBox->clear();
        return;
    }
    // Scaled once to the label's size at this moment; enlarging the dialog later does not rescale
    // the picture.
    ImageBox->setPixmap(QPixmap::fromImage(Img.scaled(ImageBox->size().expandedTo(QSize(70, 70)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TNewPassImageForm::FormShow()
{
    if (isNew) {
        fPath.clear();
        fExt.clear();
        DateEdit->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        return;
    }
    // The file of an existing document cannot be exchanged here, only its name and note, so the
    // file row is hidden.
    CapPanel->hide();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("Images"), {fId, 0, 0, QString(), 2});
    ds.Open();
    if (ds.IsEmpty())
        return;
    // The row goes into edit state now, because OkBtnClick writes its fields and posts without
    // calling Edit itself.
    ds.Edit();
    CaptionEdit->setText(ds.FieldByName("Caption").AsString());
    DateEdit->setText(ds.FieldByName("WhenLoaded").IsNull() ? QString()
                                                            : ds.FieldByName("WhenLoaded").AsDateTime().toString(QStringLiteral("dd.MM.yyyy")));
    DopInfoMemo->setPlainText(ds.FieldByName("DopInfo").AsString());
    fExt = ds.FieldByName("PicExt").AsString().toLower();
    if (DocKindOf(fExt) == TDocKind::Pdf) {
        ShowPicture(StockPdfImage());
    } else if (!fExt.isEmpty()) {
        QVariant data = 0;
        QString ext;
        int id = fId;
        DM->AppServer(QStringLiteral("Images"), {VarRef(id), 0, VarRef(data), VarRef(ext), 1});
        QByteArray bytes = data.toByteArray();
        // Stored documents carry one extra byte at the end, the zero OkBtnClick appends before
        // sending; it is taken off before decoding. An empty array stays empty.
        bytes.chop(1);
        bool read = false;
        const QImage img = DocPicture(bytes, ext, QSize(400, 300), read);
        if (!read)
            ShowMessage(QStringLiteral("Не удалось прочитать изображение"));
        ShowPicture(img);
    }
}

void TNewPassImageForm::OpenFileBtnClick()
{
    const QString path = ChooseFile(this,
                                    QStringLiteral("Все (*.bmp *.jpg *.jpeg *.dxf *.dwg *.pdf);;Bitmaps (*.bmp);;Jpeg (*.jpg *.jpeg);;"
                                                   "AutoCad (*.dxf *.dwg);;PDF (*.pdf)"),
                                    QString(), false);
    // Cancelling the picker keeps the file chosen earlier together with its picture.
    if (path.isEmpty())
        return;
    ImageBox->clear();
    const QFileInfo info(path);
    fPath = path;
    // "Plan.DWG" gives ".dwg", dot included. A name without a suffix gives an empty extension: the
    // file stays chosen but no picture is shown.
    fExt = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix().toLower();
    if (info.size() > MaxDocumentBytes) {
        ShowMessage(DocTooLargeText());
        // Clearing fPath is what refuses a file: OkBtnClick then reports that none is chosen, and
        // the path edit below turns empty.
        fPath.clear();
    } else if (DocKindOf(fExt) == TDocKind::Pdf) {
        ShowPicture(StockPdfImage());
    } else if (!fExt.isEmpty()) {
        if (!DocKindSupported(fExt)) {
            ShowMessage(QStringLiteral("Данный формат не поддерживается!"));
            // CAD kinds get a stock picture, except DXF, HPGL and SVG, which go on to DocPicture
            // with their content like the image files.
            fPath.clear();
        } else if (IsCadKind(DocKindOf(fExt)) && DocKindOf(fExt) != TDocKind::Dxf && DocKindOf(fExt) != TDocKind::Hpgl
                   && DocKindOf(fExt) != TDocKind::Svg) {
            ShowPicture(StockCadImage());
        } else {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) {
                bool read = false;
                ShowPicture(DocPicture(f.readAll(), fExt, QSize(400, 300), read));
            }
        }
    }
    FilePathEdit->setText(fPath);
}

bool TNewPassImageForm::OkBtnClick()
{
    TClientDataSet &ds = DM->cdsDop;
    if (!isNew) {
        if (ds.Active() && !ds.IsEmpty()) {
            if (ds.FieldByName("Caption").AsString() != CaptionEdit->text())
                ds.FieldByName("Caption").SetAsString(CaptionEdit->text());
            if (ds.FieldByName("DopInfo").AsString() != DopInfoMemo->toPlainText())
                ds.FieldByName("DopInfo").SetAsString(DopInfoMemo->toPlainText());
            ds.Post();
            // Only texts that differ were written above; when the post leaves no pending change,
            // nothing is sent and the result counts as success.
            const bool ok = ds.ChangeCount() == 0 || ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении документа!"));
            ds.Close();
            return ok;
        }
        return true;
    }
    if (fPath.isEmpty()) {
        ShowMessage(QStringLiteral("Не выбран файл с изображением!"));
        return false;
    }
    QFile f(fPath);
    // The size is checked again because the file on disk may have grown since it was picked.
    if (f.size() > MaxDocumentBytes) {
        ShowMessage(DocTooLargeText());
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("document file not read: %s", qPrintable(f.errorString()));
        ShowMessage(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(fPath));
        return false;
    }
    QByteArray bytes = f.readAll();
    f.close();
    // The preview is made from the plain file content, so this has to come before the extra zero
    // byte is appended.
    const QByteArray preview = DocPreviewBmp(bytes, fExt);
    // A file of 1000 bytes is sent as 1001; code that fetches it back must chop the last byte.
    bytes.append('\0');
    int elem = id2d;
    QVariant data = bytes;
    QString ext = fExt;
    const int newId = DM->AppServer(QStringLiteral("Images"), {VarRef(elem), IdFrom, VarRef(data), VarRef(ext), 4}).toInt();
    // The upload answers with the new document's id; anything below 1 is a failure, and the dialog
    // stays open.
    if (newId < 1) {
        ShowMessage(QStringLiteral("Документ не сохранен на сервере!"));
        return false;
    }
    // The upload carried only the content and extension. Name, note and preview go into the new
    // row, fetched by its id, in this second step.
    ds.Close();
    DM->AppServer(QStringLiteral("Images"), {newId, 0, 0, QString(), 2});
    ds.Open();
    if (!ds.IsEmpty()) {
        ds.Edit();
        ds.FieldByName("Caption").SetAsString(CaptionEdit->text());
        ds.FieldByName("DopInfo").SetAsString(DopInfoMemo->toPlainText());
        ds.FieldByName("PicExt").SetAsString(fExt);
        ds.FieldByName("PreviewImg").SetAsBytes(preview);
        ds.Post();
        // The document is already on the server here, so a failure is shown but the dialog still
        // ends as accepted; keeping it open would invite a second upload.
        ApplyUpdatesOrShow(ds, QStringLiteral("Проблемы при сохранении документа!"));
    }
    ds.Close();
    return true;
}
