#pragma once
// Table of text files shared by all threads; each thread works on its own current file.
// Files are text in the 8-bit code page windows-1251 with lines ended by CR LF.
#include <QString>
#include <QStringList>
#include <functional>
#include <cstdint>

namespace formula {

// Open modes of OpenFile.
enum : int32_t {
    fmAppendOrCreate = 0, // append; when that fails create the folder and the file
    fmAppendOnly = 1,     // append to an existing, writable file only
    fmRewrite = 2,        // create the folder and create or replace the file
    fmRead = 3            // read an existing file
};

// Index of the calling thread's current file (-1 when none).
int32_t CurrentFile();
void SetCurrentFile(int32_t Index);

// Takes the first free slot (or appends one) with a new text-file record; returns its index.
int32_t NewFile();
bool OpenFile(const QString &FileName, int32_t Mode);
bool WriteLine(const QString &Text);
// Reads one line (without its line end) from the current file; false at the end or on error.
bool ReadLine(QString &Text);
bool FlushFile();
bool CloseFileAt(int32_t Index);
void CloseAllFiles();
bool IsValidFile(int32_t Index);
bool ForceFilePath(const QString &FileName);

// Whole-file forms in the same code page, outside the table: every line (without its line end)
// goes to OnLine; false when the file does not exist or cannot be read.
bool ReadTextFile(const QString &FileName, const std::function<void(const QString &Line)> &OnLine);
// Writes the lines (folder created when missing) through a temporary file that replaces the old
// one only when everything was written; false on any failure, the old file then unchanged.
bool WriteTextFile(const QString &FileName, const QStringList &Lines);

} // namespace formula
