#pragma once

#include <QString>

namespace window {

// The title of the program's message boxes, formed from its executable's file name:
// the folder part removed, the name cut at its first full stop, every character after
// the first lower-cased ("/opt/bin/MigrarMedicos.exe" gives "Migrarmedicos").
QString ApplicationTitle(const QString& executablePath);

}  // namespace window
