#pragma once
// Settings file in the INI form: sections and keys compared case-insensitively,
// UTF-8 (with or without BOM), UTF-16 with BOM, else windows-1251; values kept raw (no unquoting).
#include <QString>
#include <QStringList>
#include <vector>

class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    QString FileName() const { return fFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSection(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // Writes the file (UTF-8) through a temporary file, keeping comments, the other lines and the
    // line ends as they were; false when it cannot be written.
    bool UpdateFile();

    static QString DecodeText(const QByteArray &bytes);

private:
    // A line of the file: a key and its value, or (empty key) a line kept as written: comment,
    // blank line, text that is no key. line holds the text as read until the value changes.
    struct Entry { QString key, value, line; };
    // The first section (unnamed) holds the lines before any header; a repeated section stays
    // separate so that the file is written back as it was.
    struct Section { QString name, header; bool named = false; std::vector<Entry> entries; };
    bool IsSection(const Section &s, const QString &name) const;
    const Section *FindSection(const QString &name) const;
    const Entry *Find(const QString &section, const QString &key) const;
    void Parse(const QString &text);

    QString fFileName;
    std::vector<Section> fSections;
    bool fDirty = false;
    bool fCrLf = false;
};
