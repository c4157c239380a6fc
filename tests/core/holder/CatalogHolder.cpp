// core_catalog_holder LOAD TAG
// Initialises an engine with Init(LOAD != 0) on the catalog named by the
// settings file of the inherited environment, writes the result code as a
// decimal line to TAG.txt beside the settings file, then holds the catalog
// until a line (or the end) arrives on standard input.

#include <cstdio>
#include <string>

#include "core/EngineCore.h"
#include "platform/Paths.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  quorvan::EngineCore core;
  const quorvan::Result result = core.Init(argv[1][0] != '0');

  std::string report = core.settingsPath();
  report.erase(report.find_last_of('\\') + 1);
  report += std::string(argv[2]) + ".txt";
  std::FILE* file = quorvan::platform::OpenFile(report, "wb");
  if (file == nullptr) return 3;
  std::fprintf(file, "%ld\n", static_cast<long>(result));
  std::fclose(file);

  char line[16];
  (void)std::fgets(line, sizeof line, stdin);
  return 0;
}
