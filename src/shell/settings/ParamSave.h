#pragma once
// Single user settings stored at once, beside the whole set's save (VLSettings.h).
#include <QString>

// Stores one whole-number setting of the user (section, key) in the user's settings; false when
// the server refused it (told to the user).
bool SaveParamInt(const QString &Section, const QString &Key, qint64 Value);
