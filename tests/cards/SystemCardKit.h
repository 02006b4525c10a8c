#pragma once
// The consumer's system cards against the stand-in server: a fixture over the demo network, a
// user's typing, the grey of access, and the every-edit table from the stored value to the shown
// text and back under both load units.
#include "CardKit.h"
#include "TypeText.h"
#include "cards/consumer/PotrForm.h"
#include "cards/consumer/SystemCardForm.h"
#include "shell/settings/VLSettings.h"
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <functional>
#include <memory>

inline const QColor kSysGrey(235, 235, 235);

// The system cards' fixture: the consumer cards installed, the rows of a system made as the
// consumer card makes them, a card opened on them, the access level of a card's keys.
struct SystemCardFixture : CardFixture
{
    void SetUp() override
    {
        CardFixture::SetUp();
        InstallHeatConsumerCards();
    }
    void TearDown() override
    {
        ParamSet.Tables = TTables();
        CardFixture::TearDown();
    }
    void Exec(const QString &Sql, const QVariantList &Params = {}) { srv.Exec(Sql, Params); }
    QVariant Stored(const QString &Sql, const QVariantList &Params = {}) { return Scalar(Sql, Params); }
    // A system row of the table with its inlet section, as the consumer card makes them.
    void MakeSystem(const char *Table, const char *Type, int Id)
    {
        Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id, Cod) VALUES (1, ?1, ?2 || '_' || ?1)").arg(QString::fromLatin1(Table)),
             {Id, QString::fromLatin1(Type)});
        Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod) SELECT 1, IFNULL((SELECT MAX(Id) FROM PipesIn WHERE IdObject = 1), 0) + 1, ?1, ?2 "
                            "WHERE NOT EXISTS (SELECT 1 FROM PipesIn WHERE IdObject = 1 AND ParentId = ?1 AND Cod = ?2)"),
             {Id, QString::fromLatin1(Type)});
    }
    template <class T>
    std::unique_ptr<T> Open(int Id)
    {
        auto card = std::make_unique<T>(nullptr);
        card->Assign(Id, 1, 1, obPotr, 1);
        card->ApplyAccessRules();
        EXPECT_TRUE(card->LoadSystem());
        return card;
    }
    void SetLevel(const char *Prefix, int Level)
    {
        Exec(QStringLiteral("UPDATE AccRules SET AccessType = ? WHERE IdRole = 1 AND ObjName LIKE ?"), {Level, QStringLiteral("Dat_Potr_%1_%").arg(QString::fromLatin1(Prefix))});
        LoadAccRules();
    }
};

inline QString SysText(double V)
{
    return QLocale().toString(V, 'g', 15);
}

// Types Text into an edit as a user does: focus, everything selected, the keys.
inline void SysTypeIn(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Backspace);
    else
        TypeText(Edit, Text);
}

// The control's fill as painted: the palette's base and a pixel inside it.
inline bool SysPaintedGrey(QWidget *W)
{
    if (W->palette().color(QPalette::Base) != kSysGrey)
        return false;
    const QImage img = W->grab().toImage();
    return img.pixelColor(img.width() - 4, img.height() / 2) == kSysGrey;
}

// An edit's row of the every-control tables: the field, the edit, the stored value, the value
// typed (in the user's unit for a load) and whether it is a load.
template <class T>
struct SysEditRow
{
    const char *field;
    std::function<QLineEdit *(T &)> edit;
    double stored, typed;
    bool load;
    bool inlet = false;
};

// Stores the rows' values, opens the card, checks the shown texts, types, saves and checks the
// stored values, under both load units.
template <class T>
void SysCheckEveryEdit(SystemCardFixture &F, const char *Table, const char *Type, int Id, const QVector<SysEditRow<T>> &Rows, const QString &Before = {})
{
    const auto where = [&](bool Inlet) {
        return Inlet ? QStringLiteral("PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = '%1'").arg(QString::fromLatin1(Type))
                     : QStringLiteral("%1 WHERE IdObject = 1 AND Id = ?").arg(QString::fromLatin1(Table));
    };
    for (const auto &[unit, k] : {std::pair{0, 1.0}, std::pair{1, 0.001}}) {
        SCOPED_TRACE(unit);
        ParamSet.Tables.EdIzm = quint8(unit);
        if (!Before.isEmpty())
            F.Exec(Before, {Id});
        for (const auto &r : Rows) {
            const QString w = where(r.inlet);
            const QString table = w.section(QLatin1Char(' '), 0, 0), cond = w.mid(table.size());
            F.Exec(QStringLiteral("UPDATE %1 SET %2 = ?%3").arg(table, QString::fromLatin1(r.field), cond), {r.stored, Id});
        }
        auto card = F.template Open<T>(Id);
        for (const auto &r : Rows) {
            SCOPED_TRACE(r.field);
            EXPECT_EQ(r.edit(*card)->text(), SysText(r.load ? r.stored * k : r.stored));
            SysTypeIn(r.edit(*card), SysText(r.typed));
        }
        ASSERT_TRUE(card->SaveSystem());
        for (const auto &r : Rows) {
            SCOPED_TRACE(r.field);
            EXPECT_NEAR(F.Stored(QStringLiteral("SELECT %1 FROM %2").arg(QString::fromLatin1(r.field), where(r.inlet)), {Id}).toDouble(),
                        r.load ? r.typed / k : r.typed, 1e-9 * std::max(1.0, r.typed / k));
        }
    }
}
