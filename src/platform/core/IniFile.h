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
    // Writes the file (UTF-8) through a temporary file; false when it cannot be written.
    bool UpdateFile();

    static QString DecodeText(const QByteArray &bytes);

private:
    struct Entry { QString key, value; };
    struct Section { QString name; std::vector<Entry> entries; };
    const Section *FindSection(const QString &name) const;
    const Entry *Find(const QString &section, const QString &key) const;
    void Parse(const QString &text);

    QString fFileName;
    std::vector<Section> fSections;
    bool fDirty = false;
};
