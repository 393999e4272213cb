// Windows-1252 and file names to UTF-8 through Qt's converters.
#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

#include "utf8_output.h"

namespace cli {

std::string Utf8FromWindows1252(std::string_view windows1252) {
  QStringDecoder decoder("windows-1252");
  // The length is passed explicitly because a string_view need not end in a null byte.
  const QString text = decoder.decode(QByteArrayView(windows1252.data(), static_cast<qsizetype>(windows1252.size())));
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::string Utf8FromFileName(std::string_view fileName) {
  // QFile::decodeName applies Qt's own file-name decoding, the inverse of encodeName, so names are
  // not read as Windows-1252 like the register's text.
  const QByteArray utf8 = QFile::decodeName(QByteArray(fileName.data(), static_cast<qsizetype>(fileName.size()))).toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace cli
