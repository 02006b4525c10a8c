#pragma once
// File handling of the self-update: "new" and "old" names beside a file, modification
// time checks and the replacement of files in use that never leaves a target missing.
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// Executable suffix of the platform: ".exe" on Windows, empty elsewhere.
QString ProgramSuffix();

// Name beside Path with Ext in place of its extension (velmor.exe -> velmor.new,
// VLserverN.tlb -> VLserverN.old); appended to a name without one (velmor -> velmor.new).
QString SiblingName(const QString &Path, const QString &Ext);

// True when Source exists and Target is missing or older (whole seconds).
bool IsNewerFile(const QString &Source, const QString &Target);

bool SetModificationTime(const QString &Path, const QDateTime &Time);

struct TFileReplacement
{
    QString NewFile; // the new content, ready beside the target
    QString Target;
    QString OldFile; // where the previous target is kept
};

// NewFile and OldFile are the "new" and "old" names beside Target.
TFileReplacement ReplacementOf(const QString &Target);

using TRenameFn = std::function<bool(const QString &From, const QString &To)>;

// Puts every NewFile in its Target's place and keeps the previous target as OldFile (an
// earlier OldFile is deleted). All or nothing: after a failure every previous target is
// back in place and the new files stay under their own names. Returns an empty text on
// success, otherwise what went wrong (Russian, for the user).
QString SwapInFiles(const std::vector<TFileReplacement> &Files, const TRenameFn &Rename = {});

// Copies Source to the NewFile of R (a stale one is deleted first), keeping Source's
// modification time. Returns an empty text on success, otherwise what went wrong.
QString StageCopy(const QString &Source, const TFileReplacement &R);
