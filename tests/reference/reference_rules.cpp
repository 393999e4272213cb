/*
 * Works out in plain passes what a run should write and show. Lines first cuts the content into
 * whole lines, FindTab and Field then cut each line by positions, and a record whose status is
 * exactly ATIVO has its name normalised and formatted before it adds one progress line and one
 * Insert. The only state is local to each call, so equal content gives equal results.
 */
#include "tests/reference/reference_rules.h"

namespace reference {

namespace {

// Bytes 0 to 32 are blank, NUL and control bytes included. Without the cast an accented byte would
// be negative where char is signed, and would be trimmed as well.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string AsciiLower(std::string word) {
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

std::string AsciiUpper(std::string word) {
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word;
}

bool IsIn(const std::string& word, std::initializer_list<const char*> set) {
  for (const char* member : set) {
    if (word == member) return true;
  }
  return false;
}

// Ctrl-Z at a line's start ends the content; inside a line it ends that line, and the bytes up to
// the next LF are skipped. A final break adds no empty line: "A\n\n" gives "A" and "".
std::vector<std::string> Lines(std::string_view content) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  const std::size_t size = content.size();
  while (at < size && content[at] != '\x1A') {
    std::string line;
    while (at < size) {
      const char c = content[at];
      if (c == '\n') {
        ++at;
        break;
      }
      if (c == '\r') {
        if (at + 1 < size && content[at + 1] == '\n') {
          at += 2;
          break;
        }
        ++at;  // a CR alone is dropped
        continue;
      }
      if (c == '\x1A') {
        // Stops on a second Ctrl-Z without stepping over it, so that the outer loop finds it at a
        // line's start and ends there.
        for (++at; at < size && content[at] != '\x1A';) {
          if (content[at++] == '\n') break;
        }
        break;
      }
      line += c;
      ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

// Positions count from 1, as the rules count them. Where no TAB follows, the field runs
// to the line's end: its last byte too.
std::size_t FindTab(const std::string& line, std::size_t p) {
  while (p <= line.size() && line[p - 1] != '\t') ++p;
  // With no TAB this is one past the last byte, or p unchanged when it began further out: for
  // "301", t1 is 4, s2 is 6 and t2 stays 6.
  return p;
}

// Both ends are inclusive, so an empty field comes with `to` one below `from`.
std::string Field(const std::string& line, std::size_t from, std::size_t to) {
  if (from > to || from > line.size()) return {};
  return line.substr(from - 1, to - from + 1).substr(0, 200);
}

std::string SqlLiteralContent(const std::string& value) {
  std::string content;
  for (const char c : value) {
    if (c == '\'') content += "''";
    else if (c != '\0') content += c;
  }
  return content;
}

}  // namespace

std::string ReferenceFormatDoctorName(std::string_view name) {
  std::string text = Trim(name);
  // Each search starts again from the front, so a run of any length shrinks to one space and the
  // split below meets no empty word.
  for (std::size_t at = text.find("  "); at != std::string::npos; at = text.find("  ")) text.erase(at + 1, 1);
  if (text.empty()) return {};
  std::vector<std::string> words;
  for (std::size_t from = 0;;) {
    const std::size_t space = text.find(' ', from);
    words.push_back(text.substr(from, space - from));
    if (space == std::string::npos) break;
    from = space + 1;
  }
  const std::size_t n = words.size();
  bool secondIsParticle = false;
  for (std::size_t k = 0; k < n; ++k) {
    const std::string lower = AsciiLower(words[k]);
    if (IsIn(lower, {"de", "da", "do", "das", "dos"})) {
      words[k] = lower;
      if (k == 1) secondIsParticle = true;
    } else {
      words[k] = AsciiUpper(words[k].substr(0, 1)) + AsciiLower(words[k].substr(1));
    }
  }
  // The first two words and the last are never shortened. "JOSE CARLOS DA SILVA SANTOS" becomes
  // "Jose Carlos S. Santos", while in "JOSE DA SILVA SANTOS" the particle in second place keeps
  // "Silva" whole.
  for (std::size_t k = 2; n > 2 && k + 1 < n; ++k) {
    if (IsIn(AsciiUpper(words[k]), {"DE", "DA", "DAS", "DO", "DOS"})) {
      words[k].clear();
    } else if (k == 2 && secondIsParticle) {
      // stays whole
    } else if (words[k].size() >= 2) {
      words[k] = words[k].substr(0, 1) + ".";
    }
  }
  std::string joined;
  for (const std::string& word : words) {
    if (!word.empty()) joined += Trim(word) + " ";
  }
  return Trim(joined);
}

std::string ReferenceNormaliseDoctorName(std::string_view name) {
  std::string text(name);
  // Each title is tried once, in this order: "DR. DRA. ANA" loses both, but "DRA. DR. ANA" keeps
  // "DR.".
  for (const char* title : {"DR. ", "DRA. ", "RA. "}) {
    if (text.rfind(title, 0) == 0) text.erase(0, std::string_view(title).size());
  }
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\'') c = '`';
    else if (b >= 0xC0 && b <= 0xC3) c = 'A';
    else if (b == 0xC7) c = 'C';
    else if (b == 0xC9 || b == 0xCA) c = 'E';
    else if (b == 0xCD) c = 'I';
    else if (b >= 0xD3 && b <= 0xD5) c = 'O';
    else if (b == 0xDA || b == 0xDC) c = 'U';
  }
  // The cut comes before the formatting, so the last word left within 200 bytes is the one that
  // stays whole.
  return ReferenceFormatDoctorName(text.substr(0, 200)).substr(0, 200);
}

std::vector<ReferenceRecord> ReferenceRecords(std::string_view content) {
  std::vector<ReferenceRecord> records;
  for (const std::string& line : Lines(content)) {
    const std::size_t t1 = FindTab(line, 1);
    // One byte after the first TAB is skipped, whatever it is: in "123\tJOSE\tATIVO\t", t1 is 4
    // and s2 is 6, so the name is "OSE".
    const std::size_t s2 = t1 + 2;
    const std::size_t t2 = FindTab(line, s2);
    const std::size_t s3 = t2 + 1;
    const std::size_t t3 = FindTab(line, s3);
    records.push_back({Field(line, 1, t1 - 1), Field(line, s2, t2 - 1), Field(line, s3, t3 - 1)});
  }
  return records;
}

ReferenceRun ReferenceMigration(std::string_view content) {
  ReferenceRun run;
  for (const ReferenceRecord& record : ReferenceRecords(content)) {
    if (record.status != "ATIVO") continue;
    const std::string name = ReferenceNormaliseDoctorName(record.name);
    // Numbers count the active doctors, not the lines read; five digits is a minimum width.
    std::string number = std::to_string(run.progressLines.size() + 1);
    if (number.size() < 5) number.insert(0, 5 - number.size(), '0');
    run.progressLines.push_back(number + " -> CRM: " + record.crm + "   Nome: " + name);
    run.script += "Insert into MEDICOS (CRM, NOME, ESPECIALIDADE) values ('" + SqlLiteralContent(record.crm) + "','" +
                  SqlLiteralContent(name) + "','Medicina');\r\n";
  }
  run.script += "Commit work;\r\n";
  return run;
}

}  // namespace reference
