#pragma once
// A shared library opened when it is first needed instead of at the program's start (the dynamic
// loader maps and relocates every linked library, and theirs, before main): the program builds
// against the library's headers and takes its functions by name once opened. Opening happens once,
// from any thread.
#include <QString>
#include <functional>
#include <mutex>

class TLateLibrary
{
public:
    // SoName: the library's run-time name ("libproj.so.25"); Caption: what the user knows it as.
    TLateLibrary(const char *SoName, const char *Caption);
    TLateLibrary(const TLateLibrary &) = delete;
    TLateLibrary &operator=(const TLateLibrary &) = delete;

    // Opens the library and runs Resolve with it on the first call; false (Error() says why, in
    // Russian, the loader's own text logged) when it cannot be opened or Resolve returns false.
    bool Load(const std::function<bool(TLateLibrary &)> &Resolve);
    // The function of that name typed as F; nullptr when the library has none.
    template <typename F>
    bool Take(F &Into, const char *Name)
    {
        Into = reinterpret_cast<F>(Symbol(Name));
        return Into != nullptr;
    }
    const QString &Error() const { return fError; }

private:
    void *Symbol(const char *Name);

    const char *fSoName;
    const char *fCaption;
    std::once_flag fOnce;
    void *fHandle = nullptr;
    bool fLoaded = false;
    QString fError;
};

// A library's table of functions (a struct of function pointers), filled when first asked for.
template <typename Api>
class TLateApi
{
public:
    using TResolve = bool (*)(TLateLibrary &, Api &);
    TLateApi(const char *SoName, const char *Caption, TResolve Resolve) : fLibrary(SoName, Caption), fResolve(Resolve) {}

    // The functions; nullptr when the library cannot be opened (Error() says why).
    const Api *Get()
    {
        return fLibrary.Load([this](TLateLibrary &l) { return fResolve(l, fApi); }) ? &fApi : nullptr;
    }
    const QString &Error() const { return fLibrary.Error(); }

private:
    TLateLibrary fLibrary;
    TResolve fResolve;
    Api fApi{};
};
