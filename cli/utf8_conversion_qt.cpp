// Windows-1252 to UTF-8 through Qt's converters.
#include <QByteArray>
#include <QStringDecoder>

#include "utf8_output.h"

namespace cli {

std::string Utf8FromWindows1252(std::string_view windows1252) {
  QStringDecoder decoder("windows-1252");
  const QString text = decoder.decode(QByteArrayView(windows1252.data(), static_cast<qsizetype>(windows1252.size())));
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace cli
