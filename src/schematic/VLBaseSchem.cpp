#include "schematic/VLBaseSchem.h"
#include "platform/MessageBox.h"
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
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

TVLBaseSchemForm::~TVLBaseSchemForm() = default;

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
    fPending = QRegion(bufBMP.rect());
    DrawArea()->update();
}

void TVLBaseSchemForm::ResizeBuffer(const QSize &Size)
{
    const QSize s(qMax(Size.width(), 1), qMax(Size.height(), 1));
    if (bufBMP.size() == s)
        return;
    bufBMP = QImage(s, QImage::Format_RGB32);
    bufBMP.fill(Qt::white);
    fPending = QRegion(bufBMP.rect());
}

void TVLBaseSchemForm::RenderPending(const QRect &Area)
{
    const QRegion todo = fPending.intersected(Area);
    if (todo.isEmpty())
        return;
    const QRect r = todo.boundingRect();
    fPending -= r;
    ++RenderCount;
    QPainter p(&bufBMP);
    fViewParams.ClipR = TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    fViewParams.Cnv = &p;
    DrawContent(fViewParams, p, fViewParams.ClipR, 0);
    fViewParams.Cnv = nullptr;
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
