// Import templates: columns, expressions and literal brackets, and the file names of exported
// types kept inside their folder.
#include "exchange/ExchangeIO.h"
#include "exchange/ImportText.h"

#include <QDir>
#include <QHash>
#include <gtest/gtest.h>

// Columns are filled in first and expressions worked out on the result: "<[#d]/3>" turns into
// "<150/3>" and then 50. For the same reason the value "<2+2>" of calc ends as 4.
TEST(ImportText, ExpandsColumnsThenExpressions)
{
    const QHash<QString, QString> record{{QStringLiteral("name"), QStringLiteral("Школа")},
                                         {QStringLiteral("d"), QStringLiteral("150")},
                                         {QStringLiteral("calc"), QStringLiteral("<2+2>")},
                                         {QStringLiteral("street"), QStringLiteral("ул. О'Нила")}};
    // An unknown column gives an empty string here, which is what the "[#absent]" row relies on.
    const TImportValueGetter getter = [&](const QString &c) { return record.value(c); };
    struct Row
    {
        const char *templ;
        const char *result;
    } const rows[] = {
        {"", ""},
        {"Котельная №1", "Котельная №1"},
        {"[#name]", "Школа"},
        {"D=[#d] мм", "D=150 мм"},
        {"[#absent]", ""},
        {"[name]", "[name]"},                 // no "#": literal
        {"[#name", "[#name"},                 // not closed: literal
        {"[x[#d]", "[x150"},                  // the first "[" literal, the second a column
        {"<2*3>", "6"},
        {"<[#d]/3>", "50"},
        {"<2*>", "!ОШИБКА"},
        {"2 < 3", "2 < 3"},                   // "<" without ">"
        {"[#calc]", "4"},                     // a value's expression is evaluated
        {"'[#street]'", "'ул. О''Нила'"},     // the value's apostrophe doubled, the template's kept
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.templ);
        EXPECT_EQ(ExpandImportText(QString::fromUtf8(r.templ), getter), QString::fromUtf8(r.result));
    }
}

// Characters that can't stand in a file name become underscores, and dots or spaces at the ends
// are cut. "../../etc/passwd" first reads ".._.._etc_passwd", then loses its leading dots; a name
// with nothing left becomes "_".
TEST(ImportText, CaptionsBecomeFileNamesInsideTheFolder)
{
    const QString folder = QStringLiteral("/tmp/out");
    struct Row
    {
        const char *caption;
        const char *file;
    } const rows[] = {
        {"Трубопровод (водоотведение)", "Трубопровод (водоотведение)"},
        {"ВРУ/РУНУ", "ВРУ_РУНУ"},
        {"..", "_"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a\\b:c*?\"<>|", "a_b_c______"},
        {" Линия. ", "Линия"},
        {"", "_"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.caption);
        const QString path = FileInFolder(folder, QString::fromUtf8(r.caption));
        EXPECT_EQ(path, folder + QLatin1Char('/') + QString::fromUtf8(r.file));
        // Going one step up must lead back to the folder, which holds for a single plain name. An
        // unchanged ".." would end at "/" instead.
        EXPECT_EQ(QDir::cleanPath(path + QStringLiteral("/..")), folder);
    }
}
