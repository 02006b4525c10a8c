#include "platform/core/IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &fileName) : fFileName(fileName)
{
    QFile f(fileName);
    if (f.open(QIODevice::ReadOnly))
        Parse(DecodeText(f.readAll()));
}

QString TIniFile::DecodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Saved as "Unicode" by a Windows editor.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid())
        return cp1251.decode(bytes);
    return QString::fromLatin1(bytes);
}

void TIniFile::Parse(const QString &text)
{
    Section *current = nullptr;
    const auto lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype close = line.startsWith(QLatin1Char('[')) ? line.lastIndexOf(QLatin1Char(']')) : -1;
        if (close > 0) {
            // Text after the closing bracket (a comment) is not part of the name.
            const QString name = line.mid(1, close - 1).trimmed();
            current = const_cast<Section *>(FindSection(name));
            if (!current) {
                fSections.push_back({name, {}});
                current = &fSections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || !current)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated key (also from a repeated section) does not override the first one.
        bool repeated = false;
        for (const auto &e : current->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) { repeated = true; break; }
        if (!repeated)
            current->entries.push_back({key, value});
    }
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    for (const auto &s : fSections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

const TIniFile::Entry *TIniFile::Find(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    if (!s)
        return nullptr;
    for (const auto &e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = Find(section, key);
    return e ? e->value : def;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const Entry *e = Find(section, key);
    if (!e)
        return def;
    bool ok = false;
    QString v = e->value.trimmed();
    int r;
    if (v.startsWith(QLatin1Char('$')))
        r = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        r = v.mid(2).toInt(&ok, 16);
    else
        r = v.toInt(&ok);
    return ok ? r : def;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    const Entry *e = Find(section, key);
    if (!e)
        return def;
    bool ok = false;
    QString v = e->value.trimmed();
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    const double r = v.toDouble(&ok);
    return ok ? r : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }
bool TIniFile::ValueExists(const QString &section, const QString &key) const { return Find(section, key) != nullptr; }

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = FindSection(section))
        for (const auto &e : s->entries)
            keys << e.key;
    return keys;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = const_cast<Section *>(FindSection(section));
    if (!s) {
        fSections.push_back({section, {}});
        s = &fSections.back();
    }
    fDirty = true;
    for (auto &e : s->entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) { e.value = value; return; }
    s->entries.push_back({key, value});
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::UpdateFile()
{
    if (!fDirty)
        return true;
    QString text;
    for (const auto &s : fSections) {
        text += QLatin1Char('[') + s.name + QLatin1String("]\n");
        for (const auto &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    QSaveFile f(fFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    if (!f.commit())
        return false;
    fDirty = false;
    return true;
}
