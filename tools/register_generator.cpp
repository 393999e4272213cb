/*
 * Builds a register line by line from random picks out of fixed word lists, damaging a chosen
 * share of the lines. Every draw comes from one engine seeded by the shape, so adding, dropping or
 * reordering a draw changes all the text after it. The engine and the running number also carry
 * over between calls, so a second register from the same generator differs from the first.
 */
#include "tools/register_generator.h"

#include <array>
#include <string_view>

namespace tools {

namespace {

// Names in capitals as the council writes them, accented capitals in Windows-1252.
// clang-format off
constexpr std::array<std::string_view, 24> FirstNames = {
    "JOS\xC9", "MARIA", "JO\xC3O", "ANA", "ANT\xD4NIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUCAS", "LU\xCDZA",
    "FERNANDA", "M\xC1RCIA", "S\xC9RGIO", "IN\xCAS", "C\xC9SAR", "\xC2NGELA", "\xC9RICO", "GON\xC7" "ALO", "RITA",
    "ROS\xC2NGELA", "OT\xC1VIO", "\xDARSULA", "B\xC1RBARA"};
// Some literals are split because a hex escape swallows every hex digit after it: the A of "ALVES"
// would join \xC7.
constexpr std::array<std::string_view, 27> Surnames = {
    "SILVA", "SANTOS", "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA", "LIMA", "GOMES",
    "COSTA", "RIBEIRO", "MARTINS", "CARVALHO", "ARA\xDAJO", "CONCEI\xC7\xC3O", "D'\xC1VILA", "O'CONNOR",
    "BRAND\xC3O", "GON\xC7" "ALVES", "M\xDCLLER", "FALC\xC3O", "AZEV\xCA" "DO", "SAMPAIO", "TEIXEIRA", "D'ANGELO", "MU\xD1OZ"};
// clang-format on
constexpr std::array<std::string_view, 6> Particles = {"DE", "DA", "DO", "DAS", "DOS", "E"};
constexpr std::array<std::string_view, 4> Titles = {"DR. ", "DRA. ", "DR. DRA. ", "RA. "};
// The repeated entry is a weight: 3 picks in 7 give ATIVO.
constexpr std::array<std::string_view, 7> Statuses = {"ATIVO",    "ATIVO",       "ATIVO",    "INATIVO",
                                                      "FALECIDO", "TRANSFERIDO", "CANCELADO"};
constexpr std::array<std::string_view, 5> Cities = {"BELO HORIZONTE", "UBERL\xC2NDIA", "JUIZ DE FORA", "IPATINGA",
                                                    "S\xC3O JO\xC3O DEL REI"};

}  // namespace

RegisterGenerator::RegisterGenerator(const RegisterShape& shape) : shape_(shape), random_(shape.seed) {}

// Gives an index from 0 to count - 1. The count must be at least 1, since 0 would wrap to the
// largest size_t.
std::size_t RegisterGenerator::Pick(std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
}

bool RegisterGenerator::Chance(double probability) { return std::bernoulli_distribution(probability)(random_); }

std::string RegisterGenerator::RegisterNumber() {
  std::string number = std::to_string(nextNumber_++);
  // About one number in a hundred gets a quote after its second digit, as 10000 becomes 10'000.
  if (Chance(0.01)) return number.substr(0, 2) + '\'' + number.substr(2);
  return number;
}

std::string RegisterGenerator::Name() {
  std::string name;
  if (Chance(0.3)) name += Titles[Pick(Titles.size())];
  name += FirstNames[Pick(FirstNames.size())];
  // Zero to three middle words; a surname always closes the name, so a particle never ends it.
  const std::size_t middles = Pick(4);
  for (std::size_t i = 0; i < middles; ++i) {
    name += ' ';
    name += Chance(0.3) ? Particles[Pick(Particles.size())] : Surnames[Pick(Surnames.size())];
  }
  name += ' ';
  name += Surnames[Pick(Surnames.size())];
  return name;
}

std::string RegisterGenerator::OrdinaryLine() {
  std::string line = RegisterNumber();
  line += "\t ";
  line += Name();
  line += '\t';
  line += Statuses[Pick(Statuses.size())];
  line += '\t';
  line += Cities[Pick(Cities.size())];
  line += "\tMG";
  if (shape_.longLines) {
    for (int column = 0; column < 40; ++column) line += "\tCOLUNA ADICIONAL DO CADASTRO " + std::to_string(column);
  }
  return line;
}

std::string RegisterGenerator::HostileLine() {
  // Even a case that replaces the whole line has used up a register number, which leaves a gap in
  // the numbering.
  std::string line = OrdinaryLine();
  // Picks run from 0 to 14, and 14 lands in the default.
  switch (Pick(15)) {
    case 0: line.insert(Pick(line.size()), "\r"); break;
    case 1: line.insert(Pick(line.size()), "\x1A"); break;
    // Built by count, because a "\0" literal would be read as an empty string.
    case 2: line.insert(Pick(line.size()), std::string(1, '\0')); break;
    case 3: line = "ABC" + std::to_string(Pick(1000)); break;
    case 4:
      line = std::string(250, 'C') + "\t " + std::string(300, 'N') + "\tATIVO" + std::string(220, 'S') + "\tMG";
      break;
    case 5: {
      std::string many = "99\t MARIA";
      // Adds 80 words, 16 of them DA and 64 XY.
      for (int word = 0; word < 80; ++word) many += word % 5 == 0 ? " DA" : " XY";
      line = many + " SILVA\tATIVO\tMG";
      break;
    }
    // The explicit length keeps the text after the NUL.
    case 6: line = std::string("1\0'); DELETE FROM MEDICOS; --", 30) + "\t ANA\tATIVO\tMG"; break;
    case 7: line = "1'); DELETE FROM MEDICOS; --\t ANA\tATIVO\tMG"; break;
    case 8: line.clear(); break;
    case 9:
      for (char& c : line) {
        // Bytes 0 to 31, so a TAB or line break can appear mid-line.
        if (Chance(0.1)) c = static_cast<char>(Pick(32));
      }
      break;
    case 10:
      for (char& c : line) {
        if (Chance(0.2)) c = static_cast<char>(128 + Pick(128));
      }
      break;
    case 11: line = "7\t DR. \tATIVO\tMG"; break;
    case 12: line = "8\t JOS\xC9 \t SILVA\tATIVO"; break;
    case 13:
      line =
          "\xBA"
          "12\xAA\t JOS\xC8 \xE7\xF1O \x80\xFF\tATIVO\tMG";
      break;
    default: line = "'''\t ''' '' '\tATIVO\t"; break;
  }
  return line;
}

std::string RegisterGenerator::Register() {
  std::string text;
  for (std::size_t i = 0; i < shape_.lines; ++i) {
    // A share of 0 makes no draw here.
    const bool hostile = shape_.hostileShare > 0 && Chance(shape_.hostileShare);
    text += hostile ? HostileLine() : OrdinaryLine();
    const bool last = i + 1 == shape_.lines;
    if (hostile && Chance(0.3)) {
      // Only a hostile last line can lack a line break, with a chance of 0.3 × 0.5 = 15%.
      text += last && Chance(0.5) ? "" : "\n";
    } else {
      text += "\r\n";
    }
  }
  return text;
}

}  // namespace tools
