#pragma once
// JSON object or array whose members keep the order they were added in (QJsonObject sorts its
// keys). Text is compact, non-ASCII characters stay unescaped; a number that is not finite is
// written as null.
#include <QJsonValue>
#include <QString>
#include <memory>
#include <vector>

class TOrderedJson
{
public:
    static TOrderedJson Object();
    static TOrderedJson Array();

    bool IsArray() const { return fIsArray; }
    // Members (object) or items (array) added so far; 0 when empty.
    int Count() const { return int(fItems.size()); }

    // An object's member; on an array the key is dropped.
    TOrderedJson &Add(const QString &key, const QJsonValue &value);
    TOrderedJson &Add(const QString &key, const TOrderedJson &nested);
    // An array's item; on an object the member gets an empty key.
    TOrderedJson &Append(const QJsonValue &value);
    TOrderedJson &Append(const TOrderedJson &nested);

    QString ToText() const;

    // The text of one value as this writer writes it (objects inside a QJsonValue come sorted).
    static QString ValueText(const QJsonValue &value);
    static QString StringText(const QString &s);
    // Whole numbers without a fraction, others in their shortest exact form; null when not finite.
    static QString NumberText(double d);

private:
    struct TItem
    {
        QString Key;
        QJsonValue Value;
        std::shared_ptr<TOrderedJson> Nested;  // set for a nested ordered value
    };
    explicit TOrderedJson(bool isArray) : fIsArray(isArray) {}
    void AppendText(QString &out) const;

    bool fIsArray = false;
    std::vector<TItem> fItems;
};
