// A library opened on first use: found and complete, missing, or lacking a function.
#include "platform/core/LateLibrary.h"
#include <gtest/gtest.h>

namespace {

using TZlibVersion = const char *(*)();
// Filled by TakeZlibVersion through Take and read after the loop; it stays null unless a row
// really resolved the function, which the last assertion checks before the call.
TZlibVersion ZlibVersionFn = nullptr;

bool TakeZlibVersion(TLateLibrary &l)
{
    return l.Take(ZlibVersionFn, "zlibVersion");
}

bool TakeMissingFunction(TLateLibrary &l)
{
    TZlibVersion none = nullptr;
    return l.Take(none, "no_such_function_here");
}

} // namespace

TEST(LateLibrary, OpensOnceAndTellsInRussianWhyItCannot)
{
    struct TCase
    {
        const char *soName;
        bool (*resolve)(TLateLibrary &);
        bool loaded;
        // Only the beginning is compared, so whatever follows it in the message is free; null in
        // the row that loads, whose branch does not read it.
        const char *errorStart;
    };
    const TCase cases[] = {
        {"libz.so.1", TakeZlibVersion, true, nullptr},
        {"libvelmor_no_such_library.so.7", TakeZlibVersion, false, "Не удалось загрузить библиотеку Проба (libvelmor_no_such_library.so.7)"},
        {"libz.so.1", TakeMissingFunction, false, "Библиотека Проба (libz.so.1) не подходит к программе"},
    };
    // Each row gets its own library object. In the third row the second Load is handed a resolver
    // that works on libz.so.1, so false there shows that the first answer is kept.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.soName);
        TLateLibrary lib(c.soName, "Проба");
        EXPECT_EQ(lib.Load(c.resolve), c.loaded);
        if (c.loaded)
            EXPECT_TRUE(lib.Error().isEmpty()) << lib.Error().toStdString();
        else
            EXPECT_TRUE(lib.Error().startsWith(QString::fromUtf8(c.errorStart))) << lib.Error().toStdString();
        // A second call answers the same without trying again.
        EXPECT_EQ(lib.Load(TakeZlibVersion), c.loaded);
    }
    ASSERT_NE(ZlibVersionFn, nullptr);
    EXPECT_STRNE(ZlibVersionFn(), "");
}
