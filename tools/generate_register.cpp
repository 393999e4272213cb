// generate-register: writes a made-up council register to standard output.
// Usage: generate-register [--lines N] [--seed S] [--hostile SHARE] [--long-lines]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/register_generator.h"

int main(int argc, char** argv) {
  tools::RegisterShape shape;
  for (int i = 1; i < argc; ++i) {
    // A value option that stands last has no value to read, so it falls through to the usage
    // message and exit code 2.
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--lines" && hasValue) {
      // Stepping i inside the call consumes the value, so the loop doesn't take it for an option.
      // Text that doesn't begin with a number reads as 0.
      shape.lines = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--seed" && hasValue) {
      shape.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (argument == "--hostile" && hasValue) {
      shape.hostileShare = std::strtod(argv[++i], nullptr);
    } else if (argument == "--long-lines") {
      shape.longLines = true;
    } else {
      std::fprintf(stderr, "usage: generate-register [--lines N] [--seed S] [--hostile SHARE] [--long-lines]\n");
      return 2;
    }
  }
  tools::RegisterGenerator generator(shape);
  const std::string text = generator.Register();
  // Written by length, since hostile lines may hold NUL bytes.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
