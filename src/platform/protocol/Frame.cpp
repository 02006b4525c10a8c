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

FrameDecoder::Result FrameDecoder::Next(QByteArray &payload)
{
    if (fBuffer.size() - fPos < 4)
        return Result::NeedMore;
    const quint32 len = qFromBigEndian<quint32>(fBuffer.constData() + fPos);
    if (len > fMaxFrame) {
        fError = QStringLiteral("получен блок данных размером %1 байт, больше допустимых %2").arg(len).arg(fMaxFrame);
        return Result::Error;
    }
    if (quint64(fBuffer.size() - fPos - 4) < len)
        return Result::NeedMore;
    payload = fBuffer.mid(fPos + 4, len);
    fPos += 4 + len;
    // Drop consumed bytes once they dominate the buffer.
    if (fPos > 65536 && fPos * 2 > fBuffer.size()) {
        fBuffer.remove(0, fPos);
        fPos = 0;
    }
    return Result::Frame;
}

} // namespace vlproto
