#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace tools {

// What a generated register holds besides ordinary lines.
struct RegisterShape {
  std::uint64_t seed = 1;
  std::size_t lines = 1000;
  // Share of lines, from 0 to 1, that are hostile: stray CRs, Ctrl-Z, NUL and other
  // control bytes, missing TABs, over-long fields, names of many words, quotes and SQL
  // text in register numbers, empty lines.
  double hostileShare = 0.0;
  // Pads every line with a long tail of further columns.
  bool longLines = false;
};

// Makes council registers in Windows-1252 bytes, always the same for the same shape.
class RegisterGenerator {
 public:
  explicit RegisterGenerator(const RegisterShape& shape);

  // The whole register, lines ended by CR LF (hostile ones may end otherwise).
  std::string Register();
  // One ordinary line without its line break.
  std::string OrdinaryLine();
  // One hostile line without its line break.
  std::string HostileLine();

 private:
  std::size_t Pick(std::size_t count);
  bool Chance(double probability);
  std::string Name();
  std::string RegisterNumber();

  RegisterShape shape_;
  std::mt19937_64 random_;
  std::size_t nextNumber_ = 10000;
};

}  // namespace tools
