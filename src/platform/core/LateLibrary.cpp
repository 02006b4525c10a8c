/*
 * Opens a shared library through dlopen once and remembers the outcome, so a failed load is not
 * tried again and later calls get the same answer and error text. Load hands the object to
 * Resolve, whose look-ups come back through Symbol.
 */
#include "platform/core/LateLibrary.h"
#include <QLoggingCategory>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcLateLibrary, "velmor.library", QtWarningMsg)

TLateLibrary::TLateLibrary(const char *SoName, const char *Caption) : fSoName(SoName), fCaption(Caption) {}

bool TLateLibrary::Load(const std::function<bool(TLateLibrary &)> &Resolve)
{
    // Concurrent callers wait here until the first finishes, so fLoaded is settled when read
    // below. If Resolve throws, the flag stays unset and the next call starts over.
    std::call_once(fOnce, [&] {
        fHandle = dlopen(fSoName, RTLD_NOW | RTLD_LOCAL);
        if (!fHandle) {
            // Read before any other dl call, which could replace or clear the text.
            const char *why = dlerror();
            qCWarning(lcLateLibrary).noquote() << "cannot open" << fSoName << ":" << (why ? why : "");
            fError = QStringLiteral("Не удалось загрузить библиотеку %1 (%2): она не установлена или повреждена.")
                         .arg(QString::fromUtf8(fCaption), QString::fromUtf8(fSoName));
            return;
        }
        if (!Resolve(*this)) {
            qCWarning(lcLateLibrary).noquote() << fSoName << "lacks a function the program needs";
            fError = QStringLiteral("Библиотека %1 (%2) не подходит к программе: в ней нет нужных функций.")
                         .arg(QString::fromUtf8(fCaption), QString::fromUtf8(fSoName));
            return;
        }
        fLoaded = true;
    });
    return fLoaded;
}

void *TLateLibrary::Symbol(const char *Name)
{
    void *p = fHandle ? dlsym(fHandle, Name) : nullptr;
    if (!p)
        qCWarning(lcLateLibrary).noquote() << fSoName << "has no" << Name;
    return p;
}
