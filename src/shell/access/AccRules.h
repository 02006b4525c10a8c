#pragma once
// Access rules of the user's role: 0 no access, 1 read only, 2 full access per key.
#include <QString>
#include <QVector>

struct TAccRules
{
    QString RuleName;       // the key in lower case
    quint8 AccType = 0;
    bool CheckKontur = false;
};

// Sorted by RuleName (ordinal comparison) for bisection.
extern QVector<TAccRules> AccRules;

// The contours the user may only view, sorted ascending.
struct TVeiwKonturs
{
    QVector<qint32> items;
    // Raises ETextError when the server's list holds a part that is no contour id.
    void Load(int FromKont);
    bool Has(int IdKontur) const;
};
extern TVeiwKonturs VeiwKonturs;

// Fetches the rules of the open object from the server.
void LoadAccRules();
// The level for a key, lowered to read-only inside a view-only contour when the id is positive.
int GetAccType(const QString &Key, int IdKontur = 0);
