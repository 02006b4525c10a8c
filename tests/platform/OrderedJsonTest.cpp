/*
 * Builds objects and arrays with TOrderedJson and checks the text they print: members in the order
 * they were added, no spaces, and scalars as JSON spells them. The first two tests compare exact
 * strings, one for a nested tree and one value by value through ValueText. The last pipes the text
 * into python3, so an independent parser judges order and values; it is skipped where python3 is
 * not found.
 */
#include "platform/core/OrderedJson.h"
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <limits>

TEST(OrderedJson, KeysKeepTheirOrderAndTextIsCompact)
{
    TOrderedJson inner = TOrderedJson::Array();
    inner.Append(1).Append(TOrderedJson::Object().Add(QStringLiteral("b"), true).Add(QStringLiteral("a"), QJsonValue()));
    TOrderedJson o = TOrderedJson::Object();
    o.Add(QStringLiteral("Zeta"), 1).Add(QStringLiteral("Alpha"), -1).Add(QStringLiteral("Mid"), QStringLiteral("Камера \"1\"\n"))
        .Add(QStringLiteral("List"), inner).Add(QStringLiteral("Empty"), TOrderedJson::Array());
    EXPECT_EQ(o.ToText(), QStringLiteral("{\"Zeta\":1,\"Alpha\":-1,\"Mid\":\"Камера \\\"1\\\"\\n\",\"List\":[1,{\"b\":true,\"a\":null}],\"Empty\":[]}"));
    EXPECT_EQ(o.Count(), 5);
}

TEST(OrderedJson, ValuesAsATable)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that integers are not
    // printed through one; infinity has no JSON form and becomes null.
    const struct { QJsonValue value; const char *text; } rows[] = {
        {QJsonValue(0), "0"},
        {QJsonValue(qint64(9007199254740993LL)), "9007199254740993"},
        {QJsonValue(0.29), "0.29"},
        {QJsonValue(46371.5), "46371.5"},
        {QJsonValue(2.0), "2"},
        {QJsonValue(-1e-7), "-1e-07"},
        {QJsonValue(std::numeric_limits<double>::infinity()), "null"},
        {QJsonValue(false), "false"},
        {QJsonValue(QStringLiteral("a\\b\t\x01")), "\"a\\\\b\\t\\u0001\""},
        {QJsonValue(QJsonArray{1, QStringLiteral("x")}), "[1,\"x\"]"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(TOrderedJson::ValueText(r.value), QString::fromUtf8(r.text));
    }
}

TEST(OrderedJson, PythonReadsTheOrderAndTheValues)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    TOrderedJson o = TOrderedJson::Object();
    o.Add(QStringLiteral("IdArm"), 5).Add(QStringLiteral("DateFact"), 46371.25).Add(QStringLiteral("FIOFact"), QStringLiteral("Иванов"))
        .Add(QStringLiteral("Old"), 0.29).Add(QStringLiteral("InSchem"), false);
    QProcess p;
    // object_pairs_hook keeps each object as a list of pairs, which makes member order visible in
    // the output.
    p.start(python, {QStringLiteral("-c"), QStringLiteral(
        "import sys, json\n"
        "pairs = json.loads(sys.stdin.buffer.read().decode('utf-8'), object_pairs_hook=lambda p: p)\n"
        "print(json.dumps(pairs, ensure_ascii=True))\n")});
    p.write(o.ToText().toUtf8());
    // The script reads to the end of its input, so without this close it would never answer.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("[[\"IdArm\", 5], [\"DateFact\", 46371.25], [\"FIOFact\", \"\\u0418\\u0432\\u0430\\u043d\\u043e\\u0432\"], "
                             "[\"Old\", 0.29], [\"InSchem\", false]]"));
}
