/*
 * Brings the program file and its type library up to date from an FTP server. Init fills the
 * settings; CheckUpdate opens one FtpSession, compares the remote modification time with that of
 * the local program and, when the remote file is newer, downloads both files beside their targets
 * and swaps them in together. The session keeps a single curl handle whose options persist from
 * request to request, so Stat and Fetch set what they need and undo what would disturb the next
 * one. Connect must succeed first, since the other requests use the handle without testing it.
 */
#include "shell/update/FTPUpdate.h"
#include "shell/update/UpdateFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/LateLibrary.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <mutex>

namespace {
const QString kNoConnection = QStringLiteral("Не удалось подключиться к FTP серверу!");
const QString kUpdating = QStringLiteral("Внимание будет производиться обновление программы!");
const QString kDone = QStringLiteral("Обновление завершено! Необходимо перезапустить программу!");
const QString kUpdateError = QStringLiteral("Ошибка обновления программы!");
const QString kTypeLibrary = QStringLiteral("VLserverN.tlb");

struct RemoteFile
{
    // -1 means not known yet; Stat fills both fields or leaves both alone.
    qint64 size = -1;
    qint64 time = -1; // modification time, seconds since the epoch (UTC)
};

// curl's functions, taken from the library at the first update check: the library and the
// network, TLS and directory libraries it brings stay out of the program's start.
struct TCurlApi
{
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) init;
    decltype(&curl_easy_cleanup) cleanup;
    // setopt and getinfo are variadic, so the compiler does not convert a number to the type an
    // option expects: it has to be passed as long or curl_off_t exactly, hence 1L and the casts at
    // the calls.
    CURLcode (*setopt)(CURL *, CURLoption, ...);
    CURLcode (*getinfo)(CURL *, CURLINFO, ...);
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_strerror) strerror;
};

bool ResolveCurl(TLateLibrary &l, TCurlApi &f)
{
    // The chain ends at the first Take that returns false, so a partly filled table is never
    // reported as resolved.
    return l.Take(f.global_init, "curl_global_init") && l.Take(f.init, "curl_easy_init") && l.Take(f.cleanup, "curl_easy_cleanup")
           && l.Take(f.setopt, "curl_easy_setopt") && l.Take(f.getinfo, "curl_easy_getinfo")
           && l.Take(f.perform, "curl_easy_perform") && l.Take(f.strerror, "curl_easy_strerror");
}

TLateApi<TCurlApi> CurlLibrary(VELMOR_CURL_SONAME, "curl", ResolveCurl);

// One FTP control connection, kept open between requests and closed with the object.
class FtpSession
{
public:
    // Reports no failure itself: a bad host, a library that did not load or a missing handle is
    // remembered and makes Connect return false. env is kept by reference and has to outlive the
    // session.
    FtpSession(const TFTPUpdate &u, const TUpdateEnv &env) : fEnv(env)
    {
        fHostOk = MakeBase(u);
        fApi = CurlLibrary.Get();
        if (!fApi) {
            fLoadError = CurlLibrary.Error();
            return;
        }
        static std::once_flag once;
        // global_init belongs before the first handle and is run once per process, however many
        // sessions follow.
        std::call_once(once, [this] { fApi->global_init(CURL_GLOBAL_DEFAULT); });
        fCurl = fApi->init();
        if (!fCurl)
            return;
        fErr[0] = 0;
        // curl keeps this pointer and writes to it during later requests, so the buffer is a
        // member that lives as long as the handle.
        fApi->setopt(fCurl, CURLOPT_ERRORBUFFER, fErr);
        fApi->setopt(fCurl, CURLOPT_PROTOCOLS_STR, "ftp");
        fApi->setopt(fCurl, CURLOPT_NOSIGNAL, 1L);
        fApi->setopt(fCurl, CURLOPT_FTPPORT, nullptr); // passive mode
        fApi->setopt(fCurl, CURLOPT_FTP_USE_EPSV, 1L);
        // At least 1 second, because curl takes 0 as its own default or as no limit at all.
        fApi->setopt(fCurl, CURLOPT_CONNECTTIMEOUT, long(std::max(1, u.ConnectTimeout)));
        fApi->setopt(fCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(std::max(1, u.StallTimeout)));
        // With the next option this breaks off a transfer that stays below 1 byte per second for
        // StallTimeout seconds. The total time is not limited, so a slow but steady download can
        // finish.
        fApi->setopt(fCurl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        fApi->setopt(fCurl, CURLOPT_LOW_SPEED_TIME, long(std::max(1, u.StallTimeout)));
        fApi->setopt(fCurl, CURLOPT_WRITEFUNCTION, &FtpSession::Discard);
        if (!u.user.isEmpty()) {
            // curl copies string options, so these temporary byte arrays may die with the
            // statement. Without a user both options stay unset and curl logs in anonymously.
            fApi->setopt(fCurl, CURLOPT_USERNAME, u.user.toUtf8().constData());
            fApi->setopt(fCurl, CURLOPT_PASSWORD, u.password.toUtf8().constData());
        }
    }
    ~FtpSession()
    {
        // A handle exists only when fApi does, so this one test is enough.
        if (fCurl)
            fApi->cleanup(fCurl);
    }
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Why the FTP library could not be used; empty when it could.
    const QString &LoadError() const { return fLoadError; }

    // Connects and logs in.
    bool Connect()
    {
        if (!fCurl || !fHostOk)
            return false;
        // Nothing is transferred: reaching the base address proves the connection and the login.
        // The remote folder is not in this URL, so a wrong path shows up only at the first Stat.
        fApi->setopt(fCurl, CURLOPT_NOBODY, 1L);
        return Perform(fBase) == CURLE_OK;
    }

    // Modification time and size of a file of the remote folder.
    bool Stat(const QString &name, RemoteFile &file, QString &error)
    {
        fApi->setopt(fCurl, CURLOPT_NOBODY, 1L);
        fApi->setopt(fCurl, CURLOPT_FILETIME, 1L);
        const CURLcode rc = Perform(Url(name));
        fApi->setopt(fCurl, CURLOPT_FILETIME, 0L);
        // curl gives -1 for a time or size the server did not report, so a request that succeeds
        // without either value still fails the test below.
        curl_off_t time = -1, size = -1;
        if (rc == CURLE_OK) {
            fApi->getinfo(fCurl, CURLINFO_FILETIME_T, &time);
            fApi->getinfo(fCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
        }
        if (rc != CURLE_OK || time < 0 || size < 0) {
            error = Failure(QStringLiteral("не удалось узнать дату и размер файла \"%1\" на FTP сервере").arg(name), rc);
            return false;
        }
        file.time = time;
        file.size = size;
        return true;
    }

    // Downloads a remote file to local, resuming a shorter partial download of the same remote
    // file (it carries the remote modification time); checks the size and gives the file the
    // remote modification time, also when the transfer breaks off.
    bool Fetch(const QString &name, const RemoteFile &remote, const QString &local, QString &error)
    {
        QFile out(local);
        // Example with a remote size of 1000: a part of 400 bytes with the remote time is
        // continued at byte 400; one with another time, or with 1000 bytes or more, is deleted and
        // the download starts at 0.
        qint64 offset = out.exists() ? out.size() : 0;
        const bool samePart = offset > 0 && QFileInfo(local).lastModified().toSecsSinceEpoch() == remote.time;
        if (offset > 0 && (offset >= remote.size || !samePart)) {
            // Longer than the remote file, complete but never put in place, or a part of another
            // upload: fetched again.
            if (!out.remove()) {
                error = QStringLiteral("не удалось удалить файл \"%1\"").arg(QDir::toNativeSeparators(local));
                return false;
            }
            offset = 0;
        }
        // Append puts the received bytes behind the part already there and creates the file when
        // there is none.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = QStringLiteral("не удалось записать файл \"%1\"").arg(QDir::toNativeSeparators(local));
            return false;
        }
        fEnv.ProgressMax(remote.size);
        fEnv.Progress(0);
        fOffset = offset;
        fLastProgress = -1;
        fApi->setopt(fCurl, CURLOPT_NOBODY, 0L);
        fApi->setopt(fCurl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
        fApi->setopt(fCurl, CURLOPT_WRITEFUNCTION, &FtpSession::Write);
        fApi->setopt(fCurl, CURLOPT_WRITEDATA, &out);
        fApi->setopt(fCurl, CURLOPT_XFERINFOFUNCTION, &FtpSession::Progress);
        fApi->setopt(fCurl, CURLOPT_XFERINFODATA, this);
        fApi->setopt(fCurl, CURLOPT_NOPROGRESS, 0L);
        const CURLcode rc = Perform(Url(name));
        // The handle serves further requests, so the transfer options go back to neutral.
        // WRITEDATA in particular must not keep pointing at out, which is gone after the return.
        fApi->setopt(fCurl, CURLOPT_NOPROGRESS, 1L);
        fApi->setopt(fCurl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
        fApi->setopt(fCurl, CURLOPT_WRITEFUNCTION, &FtpSession::Discard);
        fApi->setopt(fCurl, CURLOPT_WRITEDATA, nullptr);
        // Buffered data may fail to reach the disk only now, so the result of the flush counts as
        // part of the download.
        const bool written = out.flush();
        out.close();
        // What arrived is marked as a part of this remote file, so a later start resumes it.
        SetModificationTime(local, QDateTime::fromSecsSinceEpoch(remote.time, Qt::UTC));
        if (rc != CURLE_OK || !written) {
            error = Failure(QStringLiteral("не удалось получить файл \"%1\" с FTP сервера").arg(name), rc);
            return false;
        }
        if (QFileInfo(local).size() != remote.size) {
            error = QStringLiteral("размер полученного файла \"%1\" не совпадает с размером на FTP сервере").arg(name);
            return false;
        }
        fEnv.Progress(remote.size);
        return true;
    }

private:
    bool MakeBase(const TFTPUpdate &u)
    {
        QString host = u.host.trimmed();
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        const bool ipv6 = host.contains(u':');
        // International names become their ASCII form; toAce returns an empty text for an invalid
        // name, which the test for an empty ace rejects.
        const QByteArray ace = ipv6 ? host.toLatin1() : QUrl::toAce(host);
        // Characters such as "/" or "@" would change which part of the URL is the host, so one of
        // them makes the whole host invalid. The uchar cast is needed because isalnum is undefined
        // for negative values.
        for (char c : ace)
            if (!(std::isalnum(uchar(c)) || c == '.' || c == '-' || c == '_' || (ipv6 && c == ':')))
                return false;
        if (ace.isEmpty() || u.port <= 0 || u.port > 65535)
            return false;
        fBase = "ftp://" + (ipv6 ? "[" + ace + "]" : ace) + ':' + QByteArray::number(u.port) + '/';
        // The remote folder, segment by segment; a leading "/" makes it absolute.
        const QString folder = QString(u.path).replace(u'\\', u'/').trimmed();
        QByteArrayList segments;
        for (const QString &seg : folder.split(u'/', Qt::SkipEmptyParts))
            segments << QUrl::toPercentEncoding(seg);
        // "%2F" is an encoded slash, which curl takes as the server's root instead of the login
        // folder. Example: "\pub\new files" becomes "%2Fpub/new%20files/", while "pub" becomes
        // "pub/".
        fFolder = (folder.startsWith(u'/') ? QByteArray("%2F") : QByteArray()) + segments.join('/');
        if (!fFolder.isEmpty())
            fFolder += '/';
        return true;
    }

    QByteArray Url(const QString &name) const { return fBase + fFolder + QUrl::toPercentEncoding(name); }

    CURLcode Perform(const QByteArray &url)
    {
        // Cleared so that Failure cannot show the text of an earlier request.
        fErr[0] = 0;
        fApi->setopt(fCurl, CURLOPT_URL, url.constData());
        return fApi->perform(fCurl);
    }

    QString Failure(const QString &what, CURLcode rc) const
    {
        // curl's own text for the request is more exact; the general text for the code is the
        // fallback. With CURLE_OK the detail is dropped, since the reason then lies outside curl.
        const QString detail = fErr[0] ? QString::fromUtf8(fErr) : QString::fromUtf8(fApi->strerror(rc));
        return rc == CURLE_OK ? what : what + QStringLiteral(" (") + detail + u')';
    }

    static size_t Write(char *data, size_t size, size_t count, void *file)
    {
        const qint64 n = static_cast<QFile *>(file)->write(data, qint64(size * count));
        // Any count other than the one offered makes curl abort the transfer, so a full disk ends
        // the download at once.
        return n < 0 ? 0 : size_t(n);
    }

    // Without a body request curl still writes the file facts as text; they are not needed.
    static size_t Discard(char *, size_t size, size_t count, void *) { return size * count; }

    static int Progress(void *self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto *s = static_cast<FtpSession *>(self);
        // now counts only the bytes of this transfer: after resuming at 400, a value of 150 is
        // shown as 550. Repeated positions are skipped, as curl calls this often even when nothing
        // has moved.
        const qint64 pos = s->fOffset + now;
        if (pos != s->fLastProgress) {
            s->fLastProgress = pos;
            s->fEnv.Progress(pos);
        }
        return 0;
    }

    const TUpdateEnv &fEnv;
    const TCurlApi *fApi = nullptr;
    QString fLoadError;
    CURL *fCurl = nullptr;
    bool fHostOk = false;
    QByteArray fBase, fFolder;
    qint64 fOffset = 0, fLastProgress = -1;
    char fErr[CURL_ERROR_SIZE];
};
}

TFTPUpdate::TFTPUpdate(TUpdateEnv Env) : fEnv(std::move(Env)) {}

void TFTPUpdate::Init(const TIniFile &Ini)
{
    const QString s = QStringLiteral("FTPUpdate");
    path = Ini.ReadString(s, QStringLiteral("path"), QString());
    fileName = Ini.ReadString(s, QStringLiteral("fileName"), QString());
    host = Ini.ReadString(s, QStringLiteral("host"), QString());
    user = Ini.ReadString(s, QStringLiteral("user"), QString());
    password = Ini.ReadString(s, QStringLiteral("password"), QString());
    // Off by default, so a settings file without this section never leads to a connection.
    isNeed = Ini.ReadBool(s, QStringLiteral("DoUpdate"), false);
    port = Ini.ReadInteger(s, QStringLiteral("port"), 21);
}

TUpdateResult TFTPUpdate::CheckUpdate()
{
    if (!Wanted())
        return TUpdateResult::Continue;
    FtpSession ftp(*this, fEnv);
    if (!ftp.Connect()) {
        fEnv.Message(ftp.LoadError().isEmpty() ? kNoConnection : kNoConnection + u'\n' + ftp.LoadError());
        return TUpdateResult::Continue;
    }

    bool waiting = false;
    // Hides the wait window only if it was shown, reports the detail and stops the process. Unlike
    // a failed connection, any error after login ends here.
    auto fail = [&](const QString &detail) {
        if (waiting)
            fEnv.Wait(false);
        fEnv.Message(kUpdateError + u'\n' + detail);
        return fEnv.Stop(0);
    };
    QString error;
    RemoteFile program;
    if (!ftp.Stat(fileName, program, error))
        return fail(error);
    const QFileInfo local(fEnv.ProgramPath);
    // Equal times mean up to date. Fetch gives the download the remote time and renaming keeps it,
    // so the next start does not update again. A missing local program is always fetched.
    if (local.exists() && program.time <= local.lastModified().toSecsSinceEpoch())
        return TUpdateResult::Continue;

    fEnv.Message(kUpdating);
    fEnv.Wait(true);
    waiting = true;
    // Both files are fetched before either is put in place, so they always match.
    const TFileReplacement programFiles = ReplacementOf(fEnv.ProgramPath);
    const TFileReplacement tlbFiles = ReplacementOf(QDir(fEnv.ProgramFolder()).filePath(kTypeLibrary));
    RemoteFile tlb;
    // The type library is not compared by itself; it follows a newer program. Evaluation stops at
    // the first failure, whose text is left in error, and whatever was downloaded stays under the
    // "new" name.
    if (!ftp.Fetch(fileName, program, programFiles.NewFile, error) || !ftp.Stat(kTypeLibrary, tlb, error)
        || !ftp.Fetch(kTypeLibrary, tlb, tlbFiles.NewFile, error))
        return fail(error);
    error = SwapInFiles({programFiles, tlbFiles}, fEnv.RenameFile);
    if (!error.isEmpty())
        return fail(error);
    fEnv.Wait(false);
    fEnv.Message(kDone);
    return fEnv.Stop(0);
}
