// A few keys sorted as std::sort sorts them, ranked eight at once and by insertion alike, and
// written as the numbers' own texts joined by commas.
#include "geo/FewKeys.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <vector>

// Every count up to beyond std::sort's turn: keys spread wide, keys of a few values (many equal),
// ascending, descending, and the ends of the range.
TEST(FewKeys, SortedAsStdSortBothWays)
{
    QRandomGenerator rnd(81550);
    enum TKind { Wide, FewValues, Ascending, Descending, Ends };
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "ranked eight at once" : "by insertion");
        const bool was = SetWideKeySort(wide);
        for (std::size_t count = 0; count <= 40; ++count)
            for (TKind kind : {Wide, FewValues, Ascending, Descending, Ends})
                for (int round = 0; round < 5; ++round) {
                    std::vector<int> keys(count);
                    for (std::size_t i = 0; i < count; ++i) {
                        const int r = int(rnd.generate());
                        keys[i] = kind == Wide         ? r
                                  : kind == FewValues  ? r % 3
                                  : kind == Ascending  ? int(i) * 7 - 50
                                  : kind == Descending ? 50 - int(i) * 7
                                                       : (r & 1 ? INT_MAX : INT_MIN) + (r & 2 ? 0 : (r & 1 ? -1 : 1));
                    }
                    std::vector<int> want = keys;
                    std::sort(want.begin(), want.end());
                    SortFewKeys(keys.data(), keys.size());
                    ASSERT_EQ(keys, want) << count << " keys of kind " << int(kind);
                }
        SetWideKeySort(was);
    }
}

// The text of each key as QString::number writes it, joined by commas: none, one, digit counts
// at each power of ten, negative ones and the ends of the range, and more than the stack holds.
TEST(FewKeys, JoinedAsTheNumbersTexts)
{
    const auto joined = [](const std::vector<int> &keys) {
        QStringList parts;
        for (int k : keys)
            parts << QString::number(k);
        return parts.join(QLatin1Char(','));
    };
    std::vector<int> powers;
    for (long long p = 1; p <= INT_MAX; p *= 10)
        for (long long k : {p - 1, p, p + 1})
            if (k <= INT_MAX)
                powers.push_back(int(k));
    std::vector<int> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(i * 104729 - 5000000);
    const std::vector<std::vector<int>> cases = {{}, {0}, {7}, {-1, 7}, {INT_MIN}, {INT_MAX, INT_MIN, 0}, {81550, 81551, 81599}, powers, many};
    for (const auto &keys : cases)
        EXPECT_EQ(JoinedKeys(keys.data(), keys.size()), joined(keys)) << keys.size();
    EXPECT_TRUE(JoinedKeys(nullptr, 0).isEmpty());
}
