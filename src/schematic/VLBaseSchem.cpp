#include "schematic/VLBaseSchem.h"
#include "platform/BandPaint.h"
#include "platform/MessageBox.h"
#include "platform/RasterLines.h"
#include "platform/core/RenderGate.h"
#include "schematic/FrameProgress.h"
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QPainter>
#include <QStandardPaths>

TVLBaseSchemForm::TVLBaseSchemForm(QWidget *AOwner) : TSchemFormBase(AOwner)
{
    GetSaveFileName = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Снимок экрана"),
                                            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                            QStringLiteral("BMP (*.bmp)"));
    };
}

bool TVLBaseSchemForm::RenderOnWorker = false;

TVLBaseSchemForm::~TVLBaseSchemForm()
{
    // a cancelled render may still be unwinding through this window's drawing
    CancelRender();
    TRenderGate::Instance().StopRenders();
}

void TVLBaseSchemForm::CalcViewScale(int) {}

void TVLBaseSchemForm::SetScale(int Value)
{
    if (!isVisible() || Value < MIN_SCALE || Value > MAX_SCALE)
        return;
    const bool couldPaint = fCanPaint;
    fCanPaint = false;
    const QPoint c = DrawArea()->mapFromGlobal(QCursor::pos());
    const TPoint P{c.x(), c.y()};
    const TSchemViewParams old = fViewParams;
    const TRealPoint W0 = fViewParams.ScreenToLocal(P);
    fViewParams.iScale = Value;
    CalcViewScale(Value);
    const TRealPoint W1 = fViewParams.ScreenToLocal(P);
    int dx = 0, dy = 0;
    if (!TryRoundToInt(fViewParams.DeltaX - RoundHalfEven((W1.X - W0.X) * fViewParams.dScale), dx)
        || !TryRoundToInt(fViewParams.DeltaY - RoundHalfEven((W1.Y - W0.Y) * fViewParams.dScale), dy)) {
        // the offsets would leave their range: the view stays as it was
        fViewParams = old;
        fCanPaint = couldPaint;
        return;
    }
    fViewParams.DeltaX = dx;
    fViewParams.DeltaY = dy;
    if (couldPaint) {
        fCanPaint = true;
        Repaint();
    }
}

void TVLBaseSchemForm::MakeScreen()
{
    QString name = GetSaveFileName ? GetSaveFileName() : QString();
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".bmp");
    const QImage shot = bufBMP.copy(0, 0, bufBMP.width(), bufBMP.height());
    if (shot.isNull() || !shot.save(name, "BMP"))
        ShowMessage(QStringLiteral("Не удалось записать файл \"%1\".").arg(name));
}

void TVLBaseSchemForm::DrawOnView(const TRect &R, const TViewPainter &Draw)
{
    if (bufBMP.isNull() || !Draw)
        return;
    // a picture swapped in later would take what is drawn now away
    CancelRender();
    {
        QPainter p(&bufBMP);
        Draw(p);
    }
    if (R.Right > R.Left && R.Bottom > R.Top)
        DrawArea()->update(QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top));
}

void TVLBaseSchemForm::InvalidateScreenRect(const TRect &R)
{
    if (R.Right <= R.Left || R.Bottom <= R.Top)
        return;
    const QRect r = QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top).intersected(bufBMP.rect());
    if (r.isEmpty())
        return;
    fPending += r;
    DrawArea()->update(r);
}

void TVLBaseSchemForm::InvalidateAll()
{
    CancelRender();
    fPending = QRegion(bufBMP.rect());
    DrawArea()->update();
}

void TVLBaseSchemForm::ScrollPicture(int DX, int DY, const QColor &Fill)
{
    CancelRender();
    if (!bufBMP.isNull() && (DX != 0 || DY != 0)) {
        const QImage last = bufBMP.copy();
        bufBMP.fill(Fill);
        QPainter p(&bufBMP);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(-DX, -DY), last);
    }
    InvalidateAll();
}

// The pixels of a paint buffer, kept by its window while a buffer or a copy sharing them lives.
struct TVLBaseSchemForm::TBufferStore
{
    explicit TBufferStore(qsizetype Bytes) : bytes(Bytes), data(new uchar[size_t(Bytes)]) {}
    qsizetype bytes;
    std::unique_ptr<uchar[]> data;
};

void TVLBaseSchemForm::ResizeBuffer(const QSize &Size)
{
    const QSize s(qMax(Size.width(), 1), qMax(Size.height(), 1));
    if (bufBMP.size() == s)
        return;
    CancelRender();
    bufBMP = QImage();
    // A buffer no larger than the last takes its pixels again, already in memory, when no image
    // shares them any more (the layout after the first show shrinks the buffer of the window made
    // during it).
    const qsizetype bpl = qsizetype(s.width()) * 4;
    if (!fStore || fStore.use_count() > 1 || fStore->bytes < bpl * s.height())
        fStore = std::make_shared<TBufferStore>(bpl * s.height());
    bufBMP = QImage(fStore->data.get(), s.width(), s.height(), bpl, QImage::Format_RGB32,
                    [](void *Held) { delete static_cast<std::shared_ptr<TBufferStore> *>(Held); },
                    new std::shared_ptr<TBufferStore>(fStore));
    // white (a new store's pages fault in on the parts' threads)
    FillRowsInBands(reinterpret_cast<quint32 *>(fStore->data.get()), s.width(), s.height(), 0xFFFFFFFFu, PaintBandsFor(s.height()));
    fPending = QRegion(bufBMP.rect());
}

void TVLBaseSchemForm::RenderPending(const QRect &Area)
{
    const QRegion todo = fPending.intersected(Area);
    if (todo.isEmpty())
        return;
    CancelRender();
    StopRendersForGuiDrawing();
    const QRect r = fPending.intersected(Area).boundingRect();
    fPending -= r;
    ++RenderCount;
    QPainter p(&bufBMP);
    fViewParams.ClipR = TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    fViewParams.Cnv = &p;
    DrawContent(fViewParams, p, fViewParams.ClipR, 0);
    fViewParams.Cnv = nullptr;
}

void TVLBaseSchemForm::RenderAllNow()
{
    RenderPending(bufBMP.rect());
}

void TVLBaseSchemForm::RenderForPaint(const QRect &Area)
{
    // The first picture is rendered in the paint that shows the window, which appears with it:
    // the window's activation after its first show would cancel a worker's render.
    if (!RenderOnWorker || !CanRenderOnWorker() || RenderCount == 0) {
        RenderPending(Area);
        return;
    }
    if (!fJob && !fPending.isEmpty())
        StartRender();
}

void TVLBaseSchemForm::StartRender()
{
    const QRect r = fPending.boundingRect().intersected(bufBMP.rect());
    fPending -= r;
    if (r.isEmpty())
        return;
    fJob = std::make_shared<TRenderJob>();
    fJobRect = r;
    fJobView = fViewParams;
    fJobView.ClipR = TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    fJobView.Cnv = nullptr;
    // Rendered into a picture of the buffer's size, clipped to the area as a render into the
    // buffer is, so that the area's pixels are the same.
    fJobImage = std::make_shared<QImage>(bufBMP.size(), QImage::Format_RGB32);
    const std::shared_ptr<TRenderJob> job = fJob;
    const std::shared_ptr<QImage> image = fJobImage;
    const TSchemViewParams view = fJobView;
    const QPointer<QObject> self(this);
    // The large texts the frame leaves to the painter at first sight get their runs after the
    // frame is handed in, so that the next frame at this scale (a move, an edit) draws from them.
    TRenderGate::Instance().StartRender(
        job,
        [this, image, view, job, self] {
            struct TNoting
            {
                TNoting() { NoteFirstSightTexts(true); }
                ~TNoting() { NoteFirstSightTexts(false); }
                TNoting(const TNoting &) = delete;
                TNoting &operator=(const TNoting &) = delete;
            } noting;
            // a long step of the frame shows its picture so far
            const TFrameProgress progress(image.get(), [this, job, self](const QImage &Part) {
                TRenderGate::Instance().HandIn(self, [this, job, Part] { ShowFramePart(job, Part); });
            });
            QPainter p(image.get());
            DrawContent(view, p, view.ClipR, 0);
        },
        this, [this, job](bool Ok) { RenderDone(job, Ok); },
        // each band's thread takes the runs of the texts it noted
        [] { RunInBands(BandThreads(), [](int) { TakeNotedTextRuns(); }); });
}

void TVLBaseSchemForm::RenderDone(const std::shared_ptr<TRenderJob> &Job, bool Ok)
{
    if (Job != fJob)
        return; // cancelled here: its area waits already
    const QRect r = fJobRect;
    const std::shared_ptr<QImage> image = std::move(fJobImage);
    fJob.reset();
    const bool sameView = fJobView.iScale == fViewParams.iScale && fJobView.dScale == fViewParams.dScale
                          && fJobView.DeltaX == fViewParams.DeltaX && fJobView.DeltaY == fViewParams.DeltaY
                          && image && image->size() == bufBMP.size();
    if (Ok && sameView) {
        {
            QPainter p(&bufBMP);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(r.topLeft(), *image, r);
        }
        ++RenderCount;
        ++WorkerRenderCount;
    } else {
        fPending += r;
        ++WorkerRenderCancels;
    }
    DrawArea()->update(r);
}

void TVLBaseSchemForm::ShowFramePart(const std::shared_ptr<TRenderJob> &Job, const QImage &Part)
{
    if (Job != fJob || Job->Cancelled() || Part.size() != bufBMP.size())
        return;
    {
        QPainter p(&bufBMP);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(fJobRect.topLeft(), Part, fJobRect);
    }
    ++WorkerFrameParts;
    DrawArea()->update(fJobRect);
}

void TVLBaseSchemForm::CancelRender()
{
    if (!fJob)
        return;
    TRenderGate::Instance().Cancel(fJob);
    ++WorkerRenderCancels;
    fJob.reset();
    fJobImage.reset();
    fPending += fJobRect;
}

void TVLBaseSchemForm::CopyBuffer(QPainter &Screen, const QRect &Area) const
{
    Screen.setCompositionMode(QPainter::CompositionMode_Source);
    Screen.drawImage(Area.topLeft(), bufBMP, Area);
}

void TVLBaseSchemForm::SetDelta(int DeltaX, int DeltaY)
{
    fViewParams.DeltaX = DeltaX;
    fViewParams.DeltaY = DeltaY;
    InvalidateAll();
}
