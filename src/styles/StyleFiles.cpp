/*
 * Builds file names from captions, reads and writes whole files, and converts JSON objects to and
 * from bytes. Failures are raised as ETextError with a text for the user, while the technical
 * cause of a file or parse error goes to the lcStyles log. For output, AsciiJson walks the object
 * recursively through WriteObject and WriteValue, which append to one shared byte array. For
 * input, ParseJsonObject gives the object whose integer members callers fetch with JsonInt.
 */
#include "styles/StyleFiles.h"
#include "geo/VLGeometry.h"
#include "platform/core/TextError.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

Q_LOGGING_CATEGORY(lcStyles, "velmor.styles", QtWarningMsg)

QString ExchangeFilePath(const QString &Folder, const QString &Caption, const QString &Ext)
{
    static const QString forbidden = QStringLiteral("/\\<>:\"|?*");
    QString name = Caption;
    // Replacement is one for one, so the length stays: "A/B:1" becomes "A_B_1". Different captions
    // can therefore give the same name.
    for (QChar &c : name)
        if (c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c))
            c = QLatin1Char('_');
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw ETextError(QStringLiteral("Наименование \"%1\" не годится для имени файла").arg(Caption));
    return QDir(Folder).filePath(name + Ext);
}

void WriteWholeFile(const QString &FileName, const QByteArray &Data)
{
    QSaveFile f(FileName);
    // The order matters: commit puts the temporary file in place of the target, and it is reached
    // only after all bytes were accepted. Until then an existing file keeps its old content.
    if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size() || !f.commit()) {
        qCWarning(lcStyles) << "write" << FileName << f.errorString();
        f.cancelWriting();
        throw ETextError(QStringLiteral("Не удалось записать файл \"%1\"").arg(QDir::toNativeSeparators(FileName)));
    }
}

QByteArray ReadWholeFile(const QString &FileName)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcStyles) << "read" << FileName << f.errorString();
        throw ETextError(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(QDir::toNativeSeparators(FileName)));
    }
    return f.readAll();
}

namespace {

void WriteString(QByteArray &out, const QString &s, bool escapeSolidus)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (QChar ch : s) {
        const ushort c = ch.unicode();
        switch (c) {
        case '"': out += "\\\""; continue;
        case '\\': out += "\\\\"; continue;
        case '\b': out += "\\b"; continue;
        case '\t': out += "\\t"; continue;
        case '\n': out += "\\n"; continue;
        case '\f': out += "\\f"; continue;
        case '\r': out += "\\r"; continue;
        case '/':
            out += escapeSolidus ? "\\/" : "/";
            continue;
        default:
            break;
        }
        if (c < 32 || c > 127) {
            out += "\\u";
            out += hex[(c >> 12) & 0xF];
            out += hex[(c >> 8) & 0xF];
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void WriteNumber(QByteArray &out, double v)
{
    // JSON has no spelling for NaN or infinity; the null written instead is read back by JsonInt
    // as 0.
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // Below 2^53 a whole double converts to qint64 exactly. This branch writes a million as
    // 1000000, where the general format would give 1e+06.
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        out += QByteArray::number(qint64(v));
    else
        out += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

// Declared ahead because objects and values call each other.
void WriteValue(QByteArray &out, const QJsonValue &v, bool escapeSolidus);

void WriteObject(QByteArray &out, const QJsonObject &o, bool escapeSolidus)
{
    out += '{';
    bool first = true;
    // QJsonObject iterates in key order, so the same content gives the same bytes whatever the
    // order of insertion.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!first)
            out += ',';
        first = false;
        WriteString(out, it.key(), escapeSolidus);
        out += ':';
        WriteValue(out, it.value(), escapeSolidus);
    }
    out += '}';
}

void WriteValue(QByteArray &out, const QJsonValue &v, bool escapeSolidus)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        out += v.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        WriteNumber(out, v.toDouble());
        break;
    case QJsonValue::String:
        WriteString(out, v.toString(), escapeSolidus);
        break;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i > 0)
                out += ',';
            WriteValue(out, a.at(i), escapeSolidus);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object:
        WriteObject(out, v.toObject(), escapeSolidus);
        break;
    default:
        out += "null";
        break;
    }
}

} // namespace

QByteArray AsciiJson(const QJsonObject &o, bool EscapeSolidus)
{
    QByteArray out;
    WriteObject(out, o, EscapeSolidus);
    return out;
}

int JsonInt(const QJsonObject &o, const char *key)
{
    return RoundToInt(o.value(QLatin1String(key)).toDouble());
}

QJsonObject ParseJsonObject(const QByteArray &Utf8, const QString &FileName)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(Utf8, &err);
    // A valid array parses without error but is still refused, hence the second test; the log then
    // reports no parse error.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        qCWarning(lcStyles) << FileName << err.errorString() << err.offset;
        throw ETextError(QStringLiteral("Файл \"%1\" не является описанием в формате JSON").arg(QDir::toNativeSeparators(FileName)));
    }
    return doc.object();
}

QJsonObject ParseJsonObject(const QString &Text, const QString &FileName)
{
    // The parser sees UTF-8, so the logged offset counts bytes, not characters of Text.
    return ParseJsonObject(Text.toUtf8(), FileName);
}
