#include "platform/secret_file.h"

#include <string_view>

#include "platform/detail/native_file.h"

namespace platform {

namespace {

// Closes the file quietly however the reading ends.
struct HeldFile {
  native::File file;
  ~HeldFile() { native::CloseQuietly(file); }
};

// Reads into `line` what comes before the first line break of `file`, until the line's
// room is full: each read goes straight into the secret's memory, and whatever a read
// brought past the line break is wiped.
void ReadFirstLine(native::File file, Secret& line) {
  while (line.RoomLeft() != 0) {
    const std::size_t held = line.View().size();
    const std::size_t count = native::Read(file, line.Room(), line.RoomLeft());
    if (count == 0) break;
    line.Extend(count);
    if (const std::size_t lineBreak = line.View().find('\n', held); lineBreak != std::string_view::npos) {
      line.Shorten(lineBreak);
      break;
    }
  }
}

bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

}  // namespace

SecretLine ReadSecretLine(const std::string& path, std::size_t limit) {
  const HeldFile held{native::OpenForReading(path)};
  SecretLine secret;
  secret.othersMayReadOrWrite = native::OthersMayReadOrWrite(held.file);
  // The limit, a CR and one byte more: enough to tell a line too long, and no more read.
  Secret line(limit + 2);
  ReadFirstLine(held.file, line);
  if (const std::string_view read = line.View(); !read.empty() && read.back() == '\r') line.Shorten(read.size() - 1);
  const std::string_view read = line.View();
  if (read.size() > limit) {
    secret.outcome = SecretLine::Outcome::TooLong;
    return secret;
  }
  secret.startsWithByteOrderMark = read.substr(0, 3) == "\xEF\xBB\xBF";
  secret.endsWithBlanks = !read.empty() && IsBlank(read.back());
  secret.line = std::move(line);
  return secret;
}

}  // namespace platform
