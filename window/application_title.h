#pragma once

// The title of the program's message boxes, formed once from its executable's file
// name as the desktop forms it: the folder part removed, the name cut at its first
// full stop, every character after the first lower-cased
// ("C:\Drovante\MigrarMedicos.exe" gives "Migrarmedicos"). Each face passes the name in
// its toolkit's characters, with the toolkit's own lower-casing.
namespace window {

template <typename Text, typename LowerCase>
Text ApplicationTitle(const Text& executablePath, LowerCase lowerCase) {
  using Char = typename Text::value_type;
  const Char separators[] = {Char('/'), Char('\\'), Char(0)};
  const auto folderEnd = executablePath.find_last_of(separators);
  Text name = folderEnd == Text::npos ? executablePath : executablePath.substr(folderEnd + 1);
  if (const auto stop = name.find(Char('.')); stop != Text::npos) name.resize(stop);
  if (name.size() > 1) name = name.substr(0, 1) + lowerCase(name.substr(1));
  return name;
}

}  // namespace window
