/*
 * Keeps a settings file in memory as an ordered list of sections and lines, so that writing it
 * back preserves comments, blank lines and the spacing of untouched keys. The constructor decodes
 * and parses the file; reads search the list without regard to case and fall back to the caller's
 * default. Writes change only the list and set fDirty, and nothing reaches the disk until
 * UpdateFile. A line that is no key is an entry with an empty key, which lookups skip.
 */
#include "platform/core/IniFile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &fileName) : fFileName(fileName)
{
    // The nameless section holds what precedes the first header. It must exist before Parse, which
    // appends to the last section; with no file it stays the only one.
    fSections.push_back({});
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
    // Stateless, so that a sequence cut off at the end counts as an error. One invalid sequence,
    // such as the byte E9 before a space, sends the whole text to the single-byte encodings below.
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
    // One CR LF anywhere makes UpdateFile end every line that way.
    fCrLf = text.contains(QLatin1String("\r\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast(); // the end of the last line
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        Section &current = fSections.back();
        const QString line = raw.trimmed();
        const qsizetype close = line.startsWith(QLatin1Char('[')) ? line.lastIndexOf(QLatin1Char(']')) : -1;
        if (close > 0) {
            // Text after the closing bracket (a comment) is not part of the name.
            fSections.push_back({line.mid(1, close - 1).trimmed(), raw, true, {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Kept as text only: blank lines, comments, lines without a key before the sign ("=5") and
        // all that stands above the first header.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')) || eq <= 0
            || !current.named) {
            current.entries.push_back({QString(), QString(), raw});
            continue;
        }
        // Split at the first sign: "Path = a=b" gives the key "Path" and the value "a=b". The raw
        // line is kept for writing back.
        current.entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), raw});
    }
}

bool TIniFile::IsSection(const Section &s, const QString &name) const
{
    // Without the named test, a lookup of an empty name would match the leading section.
    return s.named && s.name.compare(name, Qt::CaseInsensitive) == 0;
}

const TIniFile::Section *TIniFile::FindSection(const QString &name) const
{
    for (const auto &s : fSections)
        if (IsSection(s, name))
            return &s;
    return nullptr;
}

// The first of repeated keys wins, also over a repeated section.
const TIniFile::Entry *TIniFile::Find(const QString &section, const QString &key) const
{
    for (const auto &s : fSections)
        if (IsSection(s, section))
            for (const auto &e : s.entries)
                if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0)
                    return &e;
    return nullptr;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Entry *e = Find(section, key);
    return e ? e->value : def;
}

// "$1F" and "0x1F" both give 31; an empty value, "12abc" or a number beyond int gives the default.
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
    // Either decimal sign is read: "3,14" gives 3.14, while "1,234.5" ends up with two points and
    // gives the default.
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    const double r = v.toDouble(&ok);
    return ok ? r : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Any number but 0 is true; text that is no number gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString &section) const { return FindSection(section) != nullptr; }
bool TIniFile::ValueExists(const QString &section, const QString &key) const { return Find(section, key) != nullptr; }

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    for (const auto &s : fSections)
        if (IsSection(s, section))
            for (const auto &e : s.entries)
                if (!e.key.isEmpty() && !keys.contains(e.key, Qt::CaseInsensitive))
                    keys << e.key;
    return keys;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    if (auto *e = const_cast<Entry *>(Find(section, key))) {
        // Compared as text, so writing 31 over "$1F" is a change. Clearing the line makes
        // UpdateFile compose it anew as key=value; an equal value leaves the line as it was.
        if (e->value != value) {
            e->value = value;
            e->line.clear();
            fDirty = true;
        }
        return;
    }
    fDirty = true;
    auto *s = const_cast<Section *>(FindSection(section));
    if (!s) {
        // A new section goes to the end, after a blank line.
        Section &last = fSections.back();
        const bool empty = fSections.size() == 1 && last.entries.empty();
        // No blank line is added when the last section already ends with one, or when the file is
        // empty.
        if (!empty && (last.entries.empty() || !last.entries.back().key.isEmpty() || !last.entries.back().line.trimmed().isEmpty()))
            last.entries.push_back({});
        fSections.push_back({section, QString(), true, {}});
        // Taken after the push_back, which may move the sections.
        s = &fSections.back();
    }
    // After the section's last key, so that comments before the next header stay there.
    size_t at = 0;
    // With the entries A, B and a comment, the new key goes to position 2, before the comment; a
    // section without keys takes it right below its header.
    for (size_t i = 0; i < s->entries.size(); ++i)
        if (!s->entries[i].key.isEmpty())
            at = i + 1;
    s->entries.insert(s->entries.begin() + qsizetype(at), {key, value, QString()});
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
    const QString eol = fCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const auto &s : fSections) {
        if (s.named)
            text += (s.header.isEmpty() ? QLatin1Char('[') + s.name + QLatin1Char(']') : s.header) + eol;
        for (const auto &e : s.entries)
            text += (e.key.isEmpty() || !e.line.isEmpty() ? e.line : e.key + QLatin1Char('=') + e.value) + eol;
    }
    // The old file is replaced only at commit, which also fails if a write did. On failure fDirty
    // stays set, so a later call tries again.
    QSaveFile f(fFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // UTF-8 without a mark, whatever the encoding read; DecodeText recognises it next time.
    f.write(text.toUtf8());
    if (!f.commit())
        return false;
    fDirty = false;
    return true;
}
