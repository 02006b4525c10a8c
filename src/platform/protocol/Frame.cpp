#include "platform/protocol/Frame.h"
#include <QtEndian>

namespace vlproto {

QByteArray EncodeFrame(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(payload.size() + 4);
    char len[4];
    qToBigEndian<quint32>(quint32(payload.size()), len);
    out.append(len, 4);
    out.append(payload);
    return out;
}

void FrameDecoder::Append(const QByteArray &bytes)
{
    if (fLargeSize == 0) {
        fBuffer.append(bytes);
        return;
    }
    const qsizetype take = qMin<qsizetype>(bytes.size(), qsizetype(fLargeSize) - fLarge.size());
    // Grown by doubling, up to the declared size: appending alone would copy the whole payload
    // again for every piece read.
    const qsizetype need = fLarge.size() + take;
    if (need > fLarge.capacity())
        fLarge.reserve(qMin<qsizetype>(fLargeSize, qMax<qsizetype>(need, 2 * fLarge.capacity())));
    fLarge.append(bytes.constData(), take);
    if (take < bytes.size())
        fBuffer.append(bytes.constData() + take, bytes.size() - take);
}

FrameDecoder::Result FrameDecoder::Next(QByteArray &payload)
{
    if (fLargeSize > 0) {
        if (fLarge.size() < qsizetype(fLargeSize))
            return Result::NeedMore;
        payload = std::move(fLarge);
        fLarge = QByteArray();
        fLargeSize = 0;
        return Result::Frame;
    }
    if (fBuffer.size() - fPos < 4)
        return Result::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(fBuffer.constData() + fPos);
    if (len > fMaxFrame) {
        fError = QStringLiteral("получен блок данных размером %1 байт, больше допустимых %2").arg(len).arg(fMaxFrame);
        return Result::Error;
    }
    const qsizetype have = fBuffer.size() - fPos - 4;
    if (quint64(have) < len) {
        if (len > kLargeFrame) {
            // The rest of this frame will go straight into its payload, which grows as the
            // bytes come (a declared size alone takes no memory).
            fLarge.append(fBuffer.constData() + fPos + 4, have);
            fLargeSize = len;
            fBuffer.clear();
            fPos = 0;
        }
        return Result::NeedMore;
    }
    payload = fBuffer.mid(fPos + 4, len);
    fPos += 4 + len;
    // Drop consumed bytes once they dominate the buffer.
    if (fPos == fBuffer.size()) {
        fBuffer.clear();
        fPos = 0;
    } else if (fPos > 65536 && fPos * 2 > fBuffer.size()) {
        fBuffer.remove(0, fPos);
        fPos = 0;
    }
    return Result::Frame;
}

} // namespace vlproto
