/*
 * Takes what follows the last slash or backslash, or the whole path when both searches give -1,
 * and cuts and re-cases it into a title.
 */
#include "application_title.h"

namespace window {

QString ApplicationTitle(const QString& executablePath) {
  const qsizetype folderEnd = std::max(executablePath.lastIndexOf(QLatin1Char('/')),
                                       executablePath.lastIndexOf(QLatin1Char('\\')));
  QString name = executablePath.mid(folderEnd + 1);
  if (const qsizetype stop = name.indexOf(QLatin1Char('.')); stop >= 0) name.truncate(stop);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

}  // namespace window
