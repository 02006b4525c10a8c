#pragma once
// Length-prefixed frames: 4-byte big-endian payload length, then the payload.
#include <QByteArray>
#include <QString>

namespace vlproto {

constexpr quint32 kMaxFrameSize = 64u * 1024u * 1024u;

QByteArray EncodeFrame(const QByteArray &payload);

// Accumulates bytes from a stream and cuts them into payloads.
class FrameDecoder
{
public:
    explicit FrameDecoder(quint32 maxFrame = kMaxFrameSize) : fMaxFrame(maxFrame) {}
    void Append(const QByteArray &bytes) { fBuffer.append(bytes); }
    void SetMaxFrame(quint32 maxFrame) { fMaxFrame = maxFrame; }
    enum class Result { NeedMore, Frame, Error };
    // Takes the next whole payload out of the buffer; Error when the declared size is over the limit.
    Result Next(QByteArray &payload);
    QString ErrorText() const { return fError; }
    qsizetype Buffered() const { return fBuffer.size() - fPos; }

private:
    QByteArray fBuffer;
    qsizetype fPos = 0;
    quint32 fMaxFrame;
    QString fError;
};

} // namespace vlproto
